#include "ui/StartUIController.h"

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"

namespace UI {

using Core::Managers::ActionManager;

void StartUIController::RegisterFields(engine::TypeBuilder<StartUIController>& t) {
  RegisterElementFields(t);
}

void StartUIController::Initialize() {
  const bool first = !isInitialized;
  UIElement::Initialize();
  if (!first) return;
  if (ActionManager* hub = ActionManager::Instance()) {
    hub->OnGameStarted.Add<&StartUIController::Deactivate>(this);
    hub->OnNewLevelLoaded.Add<&StartUIController::Activate>(this);
    _listening = true;
  }
}

void StartUIController::SetActive(bool activate) {
  const bool refused = !isInitialized;
  UIElement::SetActive(activate);
  if (refused) return;
  auto& input = world().Service<engine::InputSystem>();
  // Showing twice without a hide adds the handler twice: the game controller then refuses the
  // second start of the same touch with its own line.
  if (activate) {
    input.OnFingerDown.Add<&StartUIController::OnFingerDown>(this);
    ++_fingerHandlers;
    return;
  }
  // Hiding takes every copy off: one left behind would start a game from a touch on the end
  // screen.
  for (; _fingerHandlers > 0; --_fingerHandlers)
    input.OnFingerDown.Remove<&StartUIController::OnFingerDown>(this);
}

void StartUIController::OnFingerDown(const engine::Finger& finger) {
  if (finger.isOverGui) return;  // a touch on a button must not start the game
  if (!_coreManager) {
    // Set-up fault: nothing to start the game with.
    engine::Log::Error("UI Element " + sceneObject().name() +
                       " can't start the game because there is no CoreManager");
    return;
  }
  _coreManager->StartGame();
}

void StartUIController::OnDestroy() {
  if (!_listening) return;
  if (ActionManager* hub = ActionManager::Instance()) {
    hub->OnGameStarted.Remove<&StartUIController::Deactivate>(this);
    hub->OnNewLevelLoaded.Remove<&StartUIController::Activate>(this);
  }
}

}  // namespace UI
