/*
 * Describes the camera module's data to a Registry by name: two enums first, then the blend
 * record, then three components. Each Field call ties a text name to a pointer-to-member, so
 * renaming a C++ member leaves the registered name as it was until the string is edited too.
 */
#include "engine/camera/CameraTypes.h"

#include "engine/assets/Registry.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"

namespace engine {

void RegisterCameraTypes(Registry& registry) {
  // The names carry no values, so they are listed in the order the enum declares them; a new mode
  // goes in the same place in both.
  registry.AddEnum<VirtualCamera::BindingMode>(
      "BindingMode", {"WorldSpace", "LockToTarget", "LockToTargetWithWorldUp"});
  registry.AddEnum<CameraBlend::Style>("BlendStyle",
                                       {"Cut", "Linear", "EaseIn", "EaseOut", "EaseInOut"});
  registry.AddRecord<CameraBlend>("CameraBlend")
      .Field("style", &CameraBlend::style)
      .Field("time", &CameraBlend::time);
  registry.AddComponent<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("depth", &Camera::depth)
      .Field("targetSize", &Camera::targetSize);
  // Private state such as _state and _hasState stays out: OnEnable clears the flag, and the next
  // UpdatePose computes the pose without damping.
  registry.AddComponent<VirtualCamera>("VirtualCamera")
      .Field("priority", &VirtualCamera::priority)
      .Field("follow", &VirtualCamera::follow)
      .Field("lookAt", &VirtualCamera::lookAt)
      .Field("fieldOfView", &VirtualCamera::fieldOfView)
      .Field("bindingMode", &VirtualCamera::bindingMode)
      .Field("followOffset", &VirtualCamera::followOffset)
      .Field("positionDamping", &VirtualCamera::positionDamping)
      .Field("trackedObjectOffset", &VirtualCamera::trackedObjectOffset)
      .Field("aimDamping", &VirtualCamera::aimDamping);
  registry.AddComponent<CameraBrain>("CameraBrain")
      .Field("defaultBlend", &CameraBrain::defaultBlend)
      .Field("ignoreTimeScale", &CameraBrain::ignoreTimeScale);
}

}  // namespace engine
