#include "camera/CameraRatioAligner.h"

#include "core/ActionManager.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace Helpers {

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;

void CameraRatioAligner::Start() {
  _coreManager = CoreManager::Request();
  ActionManager* hub = ActionManager::Request();
  if (hub == nullptr) return;
  hub->OnGameStarted.Add<&CameraRatioAligner::GameStarted>(this);
  _listening = true;
}

void CameraRatioAligner::OnDestroy() {
  if (!_listening) return;
  if (ActionManager* hub = ActionManager::Instance())
    hub->OnGameStarted.Remove<&CameraRatioAligner::GameStarted>(this);
}

void CameraRatioAligner::GameStarted() {
  if (isDestroying()) return;
  _camera = GetComponent<engine::VirtualCamera>();
  // Without a rig there are no offsets to write: a set-up fault, refused until the next start.
  if (!_camera) {
    engine::Log::Error("CameraRatioAligner on '" + name() + "' has no VirtualCamera on its object");
    _hasStarted = false;
    return;
  }
  if (_camera->follow.Get() != _camera->lookAt.Get()) {
    engine::Log::Error("Camera follow and look at target must be equal");
    _hasStarted = false;
    world().Destroy(*this);
    return;
  }
  aim = _camera->follow;
  if (aim) _initialX = aim->transform().position().x;
  _hasStarted = true;
}

// Late, so the aim's x is where this frame's movement left it before the rigs are posed.
void CameraRatioAligner::LateUpdate() {
  if (!_hasStarted || !_camera || !aim) return;
  if (!_coreManager || !_coreManager->IsGameStarted()) return;
  const float moved = aim->transform().position().x - _initialX;
  const float offset = moved * (ratio - 1.0f);
  _camera->followOffset.x = offset;
  _camera->trackedObjectOffset.x = offset;
}

}  // namespace Helpers
