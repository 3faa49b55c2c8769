/*
 * Fills the type registry with what the engine itself provides, adding the touch component
 * directly and handing the same registry to each subsystem in turn, so that physics, cameras,
 * rendering, effects, UI and audio add their own.
 */
#include "engine/EngineTypes.h"

#include "engine/assets/Registry.h"
#include "engine/audio/AudioTypes.h"
#include "engine/camera/CameraTypes.h"
#include "engine/fx/FxTypes.h"
#include "engine/fx/RenderTypes.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/ui/UiTypes.h"

namespace engine {

void RegisterEngineTypes(Registry& registry) {
  registry.AddComponent<TouchInput>("TouchInput");
  RegisterPhysicsTypes(registry);
  RegisterCameraTypes(registry);
  RegisterRenderTypes(registry);
  RegisterFxTypes(registry);
  RegisterUiTypes(registry);
  RegisterAudioTypes(registry);
}

}  // namespace engine
