#pragma once
// PostProcessHeightFog: the data side of the height-fog pass. It asks its camera for a depth
// texture, puts its material on the world's full-screen passes while enabled, and keeps
// "_Matrix_Inv_VP" of the fog material up to date each frame, so the shader can rebuild world
// positions from depth; the full-screen draw belongs to the renderer.
#include <cstdint>

#include "engine/assets/Registry.h"
#include "engine/camera/Camera.h"
#include "engine/fx/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace Helpers {

class PostProcessHeightFog : public engine::Component {
 public:
  /// The camera whose matrices are used; unset: the main camera.
  engine::Ref<engine::Camera> camera;
  /// The fog material (shared, not owned).
  engine::Material* material = nullptr;

  /// The camera in use: `camera`, else the world's main camera, else nullptr.
  engine::Camera* ActiveCamera() const;
  /// Writes inverse(GPU projection for a texture target × world-to-camera) into the material.
  /// Without a camera or material it does nothing. Runs in LateUpdate; cameras that brains move
  /// at the render stage are a frame behind there, so the full-screen pass calls it again right
  /// before it draws.
  void UpdateMatrix();

  static void RegisterFields(engine::TypeBuilder<PostProcessHeightFog>& t);

 protected:
  void OnEnable() override;
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  /// Lists the material as a full-screen pass (again if it was swapped), or unlists it.
  void SyncPass();
  void RemovePass();

  engine::Material* _passMaterial = nullptr;
  std::uint32_t _passId = 0;
};

}  // namespace Helpers
