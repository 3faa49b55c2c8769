/*
 * Turns a camera's lens fields and transform into matrices, and converts points between world,
 * viewport and screen. The size, projection and conversion methods get their lens from
 * ResolveLens, which reads the fields afresh and swaps bad ones for defaults, so sizes and the
 * near distance are above zero in the maths that follows. Screen conversions go through the
 * viewport ones, and z stays a distance along the view throughout, so a point can be taken out and
 * back. Enabling and disabling keep the camera's entry in CameraSystem, which main() searches.
 */
#include "engine/camera/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/camera/CameraSystem.h"
#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/core/Portability.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

constexpr float kDefaultFieldOfView = 60.0f;
constexpr float kDefaultNearClip = 0.3f;
constexpr float kDefaultFarClip = 1000.0f;
constexpr float kDefaultOrthographicSize = 5.0f;

// Compares bit patterns, not values: a NaN field matches itself here, so a camera with a NaN lens
// is not logged again at each call. With == it would never match. In exchange, 0.0 and -0.0 count
// as different.
bool SameBits(float a, float b) {
  return BitCast<std::uint32_t>(a) == BitCast<std::uint32_t>(b);
}

}  // namespace

Camera* Camera::main() {
  World* world = World::Active();
  return world != nullptr ? main(*world) : nullptr;
}

Camera* Camera::main(const World& world) {
  const CameraSystem* system = world.FindService<CameraSystem>();
  return system != nullptr ? system->mainCamera() : nullptr;
}

void Camera::OnEnable() {
  world().Service<CameraSystem>().Add(*this);
}

void Camera::OnDisable() {
  if (auto* system = world().FindService<CameraSystem>()) system->Remove(*this);
}

Camera::Lens Camera::ResolveLens() const {
  // One nonzero component is enough to mean a render target: {256, 0} does not fall back to the
  // screen but becomes 256x1 below, with a report.
  const bool ownTarget = targetSize.x != 0 || targetSize.y != 0;
  const EngineSettings& settings = world().settings();
  // Stays unchanged while lens is repaired: a repeated problem is recognised by the values that
  // were set, not by the defaults put in their place.
  const Lens raw{fieldOfView,
                 nearClipPlane,
                 farClipPlane,
                 orthographicSize,
                 ownTarget ? targetSize.x : settings.screenWidth,
                 ownTarget ? targetSize.y : settings.screenHeight};
  Lens lens = raw;

  std::string problems;
  auto add = [&problems](const std::string& text) {
    problems += problems.empty() ? text : "; " + text;
  };
  // The negated range also catches NaN, which fails both comparisons. The message has to be built
  // before the field is overwritten, or it would show the default as the bad value.
  if (!(lens.fieldOfView > 0.0f && lens.fieldOfView < 180.0f)) {
    add("field of view " + NumberText(lens.fieldOfView) + " is outside 0..180 degrees, using " +
        NumberText(kDefaultFieldOfView));
    lens.fieldOfView = kDefaultFieldOfView;
  }
  // The planes are replaced as a pair, since a default for one could still clash with the other:
  // near 2000 with an infinite far becomes 0.3..1000, not 2000..1000. Equal planes are refused
  // too, as the projection divides by far - near.
  if (!(lens.nearClip > 0.0f && lens.farClip > lens.nearClip && std::isfinite(lens.farClip))) {
    add("clip planes " + NumberText(lens.nearClip) + ".." + NumberText(lens.farClip) +
        " need 0 < near < far, using " + NumberText(kDefaultNearClip) + ".." +
        NumberText(kDefaultFarClip));
    lens.nearClip = kDefaultNearClip;
    lens.farClip = kDefaultFarClip;
  }
  if (!(lens.orthographicSize > 0.0f && std::isfinite(lens.orthographicSize))) {
    add("orthographic size " + NumberText(lens.orthographicSize) + " must be above 0, using " +
        NumberText(kDefaultOrthographicSize));
    lens.orthographicSize = kDefaultOrthographicSize;
  }
  if (lens.width < 1 || lens.height < 1) {
    add(std::string(ownTarget ? "target" : "screen") + " size " + std::to_string(lens.width) + "x" +
        std::to_string(lens.height) + " has no area, using at least 1x1");
    lens.width = std::max(lens.width, 1);
    lens.height = std::max(lens.height, 1);
  }

  // Once per distinct bad set: these fields are read many times a frame.
  const Lens& last = _lastReported;
  // The size is part of the set, so while some field is bad, a change of the size in use is logged
  // again.
  const bool reported = _hasReported && SameBits(raw.fieldOfView, last.fieldOfView) &&
                        SameBits(raw.nearClip, last.nearClip) &&
                        SameBits(raw.farClip, last.farClip) &&
                        SameBits(raw.orthographicSize, last.orthographicSize) &&
                        raw.width == last.width && raw.height == last.height;
  if (!problems.empty() && !reported) {
    Log::Error("Camera '" + name() + "': " + problems);
    _lastReported = raw;
    _hasReported = true;
  }
  return lens;
}

int Camera::pixelWidth() const {
  return ResolveLens().width;
}

int Camera::pixelHeight() const {
  return ResolveLens().height;
}

float Camera::aspect() const {
  const Lens lens = ResolveLens();
  return static_cast<float>(lens.width) / static_cast<float>(lens.height);
}

glm::mat4 Camera::ProjectionOf(const Lens& lens) const {
  const float aspectRatio = static_cast<float>(lens.width) / static_cast<float>(lens.height);
  if (orthographic) {
    const float h = lens.orthographicSize;
    // Half extents: size 5 on a 1920x1080 target spans -8.89..8.89 across and -5..5 up.
    const float w = h * aspectRatio;
    return glm::orthoLH_NO(-w, w, -h, h, lens.nearClip, lens.farClip);
  }
  return glm::perspectiveLH_NO(glm::radians(lens.fieldOfView), aspectRatio, lens.nearClip,
                               lens.farClip);
}

// Has to agree with ProjectionOf, or viewport points would not map back to the world point they
// came from. In perspective the extent grows with z: at 60 degrees and z = 10 the half height is
// 10 * tan(30 degrees) = 5.77, and the half width twice that at 2:1. In orthographic z plays no
// part.
glm::vec2 Camera::HalfExtentAt(const Lens& lens, float z) const {
  const float aspectRatio = static_cast<float>(lens.width) / static_cast<float>(lens.height);
  const float halfHeight =
      orthographic ? lens.orthographicSize : z * std::tan(glm::radians(lens.fieldOfView) * 0.5f);
  return {halfHeight * aspectRatio, halfHeight};
}

glm::mat4 Camera::projectionMatrix() const {
  return ProjectionOf(ResolveLens());
}

glm::mat4 Camera::worldToCameraMatrix() const {
  const Transform& t = transform();
  // The conjugate equals the inverse only for a unit quaternion, so this relies on a normalised
  // rotation.
  const glm::mat4 inverseRotation = glm::mat4_cast(glm::conjugate(t.rotation()));
  // glm::translate multiplies on the right, so a point is first moved by -position and then
  // unrotated.
  return glm::translate(inverseRotation, -t.position());
}

glm::mat4 Camera::cameraToWorldMatrix() const {
  const Transform& t = transform();
  return glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
}

glm::mat4 Camera::GetGPUProjectionMatrix(bool renderIntoTexture) const {
  glm::mat4 projection = projectionMatrix();
  if (renderIntoTexture) {
    // Negate clip y: the second row of the matrix (glm is column-major: m[column][row]).
    for (int column = 0; column < 4; ++column)
      projection[column][1] = -projection[column][1];
  }
  return projection;
}

// The flag must match the one the pass was drawn with; the other value gives positions mirrored
// vertically in the view.
glm::mat4 Camera::GetInverseViewProjectionMatrix(bool renderIntoTexture) const {
  return glm::inverse(GetGPUProjectionMatrix(renderIntoTexture) * worldToCameraMatrix());
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
  const Lens lens = ResolveLens();
  const glm::vec4 view = worldToCameraMatrix() * glm::vec4(world, 1.0f);
  const glm::vec4 clip = ProjectionOf(lens) * view;
  // On the camera's own plane there is no projection; the tiniest w keeps the sign and stays
  // finite in the division (the result is huge, as the limit is).
  float w = clip.w;
  if (w == 0.0f) w = std::numeric_limits<float>::min();
  // Maps -1..1 to 0..1, so clip.x / w = 0.5 gives 0.75. view.z is returned in place of the clip
  // depth because ViewportToWorldPoint needs the distance to go back.
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

glm::vec3 Camera::ScreenToViewportPoint(const glm::vec3& screen) const {
  const Lens lens = ResolveLens();
  return {screen.x / static_cast<float>(lens.width), screen.y / static_cast<float>(lens.height),
          screen.z};
}

glm::vec3 Camera::ViewportToScreenPoint(const glm::vec3& viewport) const {
  const Lens lens = ResolveLens();
  return {viewport.x * static_cast<float>(lens.width), viewport.y * static_cast<float>(lens.height),
          viewport.z};
}

// Undoes WorldToViewportPoint without inverting a matrix: x = 0.75 becomes 0.5, then half of the
// half width at depth z, and cameraToWorldMatrix places that offset in the world. At z = 0 in
// perspective the extent is zero, so the result is the camera's position whatever x and y are.
glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
  const Lens lens = ResolveLens();
  const glm::vec2 ndc(viewport.x * 2.0f - 1.0f, viewport.y * 2.0f - 1.0f);
  const glm::vec2 half = HalfExtentAt(lens, viewport.z);
  const glm::vec3 local(ndc * half, viewport.z);
  return glm::vec3(cameraToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const glm::vec3& viewport) const {
  const Lens lens = ResolveLens();
  const glm::vec3 origin = ViewportToWorldPoint({viewport.x, viewport.y, lens.nearClip});
  if (orthographic) return {origin, transform().forward()};
  // Perspective rays spread from the camera's position. The resolved near distance is above 0,
  // which keeps origin off that position and gives normalize a length to divide by.
  return {origin, glm::normalize(origin - transform().position())};
}

Ray Camera::ScreenPointToRay(const glm::vec3& screen) const {
  return ViewportPointToRay(ScreenToViewportPoint(screen));
}

}  // namespace engine
