/*
 * Shows and hides its panel purely from game events, connected once in Initialize and released in
 * OnDestroy.
 */
#include "ui/InGameUIController.h"

#include "core/ActionManager.h"
#include "core/CoreManager.h"

namespace UI {

using Core::Managers::ActionManager;

void InGameUIController::RegisterFields(engine::TypeBuilder<InGameUIController>& t) {
  RegisterElementFields(t);
}

void InGameUIController::Initialize() {
  // Taken before the base call so that a second Initialize stops below instead of subscribing
  // again.
  const bool first = !isInitialized;
  UIElement::Initialize();
  if (!first) return;
  if (ActionManager* hub = ActionManager::Instance()) {
    hub->OnGameStarted.Add<&InGameUIController::Activate>(this);
    hub->OnGameLost.Add<&InGameUIController::Deactivate>(this);
    hub->OnGameWin.Add<&InGameUIController::Deactivate>(this);
    _listening = true;
  }
  // A game that started before the listeners were added sends no further start event, so the
  // current state is asked for here.
  if (_coreManager && _coreManager->IsGameStarted()) Activate();
}

void InGameUIController::OnDestroy() {
  // Set only once the listeners were added, so an element never initialized has nothing to remove.
  if (!_listening) return;
  if (ActionManager* hub = ActionManager::Instance()) {
    hub->OnGameStarted.Remove<&InGameUIController::Activate>(this);
    hub->OnGameLost.Remove<&InGameUIController::Deactivate>(this);
    hub->OnGameWin.Remove<&InGameUIController::Deactivate>(this);
  }
}

}  // namespace UI
