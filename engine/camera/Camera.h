#pragma once
// Camera: a view into the world, and the conversions between world, viewport and screen.
//
// Spaces:
//   camera space: the camera's own frame, +x right, +y up, +z along the view (left-handed like
//                 the world); worldToCameraMatrix() maps into it, ignoring the transform's scale.
//   clip space:   what the GLES renderer takes: x right, y up, w = camera-space z (perspective)
//                 or 1 (orthographic), z / w from -1 at the near plane to +1 at the far plane.
//   viewport:     0..1 from the lower left; z = camera-space z (world units along the view).
//   screen:       pixels, origin at the lower left, y up; z as in the viewport.
//
// GL's normalised device space is itself left-handed (+z into the screen), so a +z-forward camera
// space maps onto it without flipping an axis: the projection is the left-handed one. (A
// right-handed eye space, looking along -z, is where GL code usually negates z; ours never does.)
//
// Lens fields are read at each call. Out-of-range values are reported once (each distinct bad
// set) and replaced by the designer defaults, so a bad scene shows a picture, never NaNs.
#include <glm/glm.hpp>

#include "engine/camera/Ray.h"
#include "engine/scene/Component.h"

namespace engine {

class World;

class Camera : public Component {
 public:
  /// Bits of depthTextureMode: the extra textures the renderer makes for this camera's pass.
  enum DepthTextureMode : unsigned {
    kDepthTextureNone = 0,
    kDepthTextureDepth = 1 << 0,
    kDepthTextureNormals = 1 << 1,
  };

  /// Vertical field of view in degrees, inside (0, 180). Perspective only.
  float fieldOfView = 60.0f;
  /// Distances along the view, world units; 0 < near < far.
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  bool orthographic = false;
  /// Half the view's height in world units, above 0. Orthographic only.
  float orthographicSize = 5.0f;
  /// Draw order for the renderer: lower depths draw first.
  float depth = 0.0f;
  /// Pixel size of the render target this camera draws into; {0, 0}: the screen.
  glm::ivec2 targetSize{0, 0};
  /// DepthTextureMode bits; effects add the ones they need (`|=`) and leave the others.
  unsigned depthTextureMode = kDepthTextureNone;

  /// The main camera of World::Active() (see the overload); nullptr without a world.
  static Camera* main();
  /// The first enabled camera (on an active object) tagged "MainCamera", else the first enabled
  /// camera, in the order they were enabled; nullptr when there is none.
  static Camera* main(const World& world);

  /// The target size, or the screen size (World::settings()) without one; each at least 1.
  int pixelWidth() const;
  int pixelHeight() const;
  /// pixelWidth / pixelHeight.
  float aspect() const;

  /// Camera space to clip space (see the top of this file).
  glm::mat4 projectionMatrix() const;
  /// World to camera space: the inverse of the transform's position and rotation.
  glm::mat4 worldToCameraMatrix() const;
  glm::mat4 cameraToWorldMatrix() const;
  /// The projection as the GLES renderer uploads it. Rendering into a texture flips y (so the
  /// renderer must swap its front-face winding for it); z stays in -1..1 either way.
  glm::mat4 GetGPUProjectionMatrix(bool renderIntoTexture) const;
  /// inverse(GetGPUProjectionMatrix(renderIntoTexture) × worldToCameraMatrix()): clip space back
  /// to world space, for shaders that rebuild world positions from depth.
  glm::mat4 GetInverseViewProjectionMatrix(bool renderIntoTexture) const;

  /// World point to screen pixels; z is the distance along the view (negative behind the camera,
  /// whose x and y then come out mirrored, as the projection gives them).
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  /// World point to viewport (0..1 from the lower left); z as in WorldToScreenPoint.
  glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
  /// Pixels to 0..1 over this camera's pixel size; z passes through.
  glm::vec3 ScreenToViewportPoint(const glm::vec3& screen) const;
  glm::vec3 ViewportToScreenPoint(const glm::vec3& viewport) const;
  /// The world point seen at viewport (x, y) at distance z along the view.
  glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
  /// The world point seen at screen pixel (x, y) at distance z along the view.
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
  /// The ray from the near plane through screen pixel (x, y) (z is ignored), unit direction.
  Ray ScreenPointToRay(const glm::vec3& screen) const;
  Ray ViewportPointToRay(const glm::vec3& viewport) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Lens {
    float fieldOfView;
    float nearClip;
    float farClip;
    float orthographicSize;
    int width;
    int height;
  };
  /// The fields as used: bad ones replaced (and reported once).
  Lens ResolveLens() const;
  glm::mat4 ProjectionOf(const Lens& lens) const;
  /// Half the view's width and height at camera-space depth z.
  glm::vec2 HalfExtentAt(const Lens& lens, float z) const;

  mutable Lens _lastReported{};
  mutable bool _hasReported = false;
};

}  // namespace engine
