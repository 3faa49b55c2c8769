#include "camera/CameraManager.h"

#include <string>

#include "core/ActionManager.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace Managers {

using Core::Managers::ActionManager;

void CameraManager::Start() {
  if (isDestroying()) return;  // a duplicate on its way out must not take over the rigs
  _currentStatus = CameraStatus::StartCamera;
  SetCameraStatus(CameraStatus::StartCamera);

  _mainCamera = engine::Camera::main(world());
  if (_mainCamera) brain = _mainCamera->GetComponent<engine::CameraBrain>();

  ActionManager* hub = ActionManager::Request();
  if (hub == nullptr) return;
  hub->OnGameStarted.Add<&CameraManager::GameStarted>(this);
  hub->OnGameWin.Add<&CameraManager::GameWin>(this);
  hub->OnGameLost.Add<&CameraManager::GameLost>(this);
  hub->OnNewLevelLoaded.Add<&CameraManager::NewLevelLoaded>(this);
  _listening = true;
}

void CameraManager::OnDestroy() {
  if (!_listening) return;
  ActionManager* hub = ActionManager::Instance();
  if (hub == nullptr) return;
  hub->OnGameStarted.Remove<&CameraManager::GameStarted>(this);
  hub->OnGameWin.Remove<&CameraManager::GameWin>(this);
  hub->OnGameLost.Remove<&CameraManager::GameLost>(this);
  hub->OnNewLevelLoaded.Remove<&CameraManager::NewLevelLoaded>(this);
}

void CameraManager::NewLevelLoaded() {
  SetCameraStatus(CameraStatus::StartCamera);
  // A placed level puts the player back at the start: a blend from where the last level ended
  // would swing across the track. Every rig goes straight to its new goal and the view cuts.
  for (const VirtualCamera& entry : virtualCameras) {
    if (entry.camera) entry.camera->ResetDamping();
  }
  if (brain) brain->CutToLive();
}

void CameraManager::SetCameraStatus(CameraStatus status) {
  for (std::size_t i = 0; i < virtualCameras.size(); ++i) {
    const VirtualCamera& entry = virtualCameras[i];
    // An entry without a rig is a set-up fault: skip it rather than dereference nothing.
    if (!entry.camera) {
      engine::Log::Error("CameraManager: virtual camera entry " + std::to_string(i) +
                         " has no camera");
      continue;
    }
    entry.camera->priority = entry.cameraStatus == status ? ACTIVE_VALUE : PASSIVE_VALUE;
  }
  _currentStatus = status;
}

void CameraManager::SetFollowTarget(CameraStatus status, engine::SceneObject* target) {
  for (const VirtualCamera& entry : virtualCameras) {
    if (entry.cameraStatus == status && entry.camera) entry.camera->follow = target;
  }
}

void CameraManager::SetLookAtTarget(CameraStatus status, engine::SceneObject* target) {
  for (const VirtualCamera& entry : virtualCameras) {
    if (entry.cameraStatus == status && entry.camera) entry.camera->lookAt = target;
  }
}

bool CameraManager::IsPositionInCameraField(const glm::vec3& worldPos) {
  engine::Camera* camera = engine::Camera::main();
  if (camera == nullptr) return false;
  const glm::vec3 screen = camera->WorldToScreenPoint(worldPos);
  const engine::EngineSettings& settings = camera->world().settings();
  return screen.x > 0.0f && screen.x < static_cast<float>(settings.screenWidth) &&
         screen.y > 0.0f && screen.y < static_cast<float>(settings.screenHeight);
}

}  // namespace Managers
