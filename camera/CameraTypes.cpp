/*
 * Makes the camera and motion types known to the engine's registry under text names: the enums,
 * the camera manager's entry record and the components. RagdollKiller also gets two methods
 * registered by name, so they can be reached without a compile-time reference to the class.
 */
#include "camera/CameraTypes.h"

#include "camera/Billboard.h"
#include "camera/CameraManager.h"
#include "camera/CameraRatioAligner.h"
#include "camera/DynamicObstacle.h"
#include "camera/RagdollKiller.h"
#include "camera/RotateAround.h"
#include "camera/TargetFollower.h"
#include "camera/UpdateMethod.h"
#include "engine/assets/Registry.h"

void RegisterGameCameraTypes(engine::Registry& registry) {
  registry.AddEnum<Core::Enums::UpdateMethod>("UpdateMethod",
                                              {"Update", "LateUpdate", "FixedUpdate"});
  registry.AddEnum<engine::Space>("Space", {"World", "Self"});
  // The names stand in the order of the enumerator values: WinCamera is 2 and comes third. A new
  // phase has to be added at the same place in both lists.
  registry.AddEnum<Managers::CameraStatus>(
      "CameraStatus", {"StartCamera", "InGameCamera", "WinCamera", "LostCamera", "None"});
  registry.AddEnum<Helpers::DynamicObstacle::Types>("DynamicObstacle.Types",
                                                    {"Movement", "Rotation"});
  // The engine's rig is registered as "VirtualCamera"; the manager's entry record needs its own.
  registry.AddRecord<Managers::VirtualCamera>("CameraManager.VirtualCamera");
  registry.AddComponent<Managers::CameraManager>("CameraManager");
  registry.AddComponent<Helpers::CameraRatioAligner>("CameraRatioAligner");
  registry.AddComponent<Helpers::TargetFollower>("TargetFollower");
  registry.AddComponent<Helpers::RotateAround>("RotateAround");
  registry.AddComponent<Helpers::DynamicObstacle>("DynamicObstacle");
  registry.AddComponent<Helpers::Billboard>("Billboard");
  registry.AddComponent<Helpers::RagdollKiller>("RagdollKiller")
      .Method("Die", &Helpers::RagdollKiller::Die)
      .Method("Revive", &Helpers::RagdollKiller::Revive);
}
