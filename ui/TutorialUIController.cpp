/*
 * Ties a panel to the game's start and win events: a start shows it if the active level's data
 * asks for that, a win hides it. Initialize subscribes and OnDestroy unsubscribes.
 */
#include "ui/TutorialUIController.h"

#include "core/ActionManager.h"
#include "core/LevelManager.h"

namespace UI {

using Core::Managers::ActionManager;

void TutorialUIController::RegisterFields(engine::TypeBuilder<TutorialUIController>& t) {
  RegisterElementFields(t);
}

void TutorialUIController::Initialize() {
  // Read before the base call sets the flag. A second Initialize must not add the handlers again,
  // because OnDestroy removes each of them once.
  const bool first = !isInitialized;
  UIElement::Initialize();
  if (!first) return;
  if (ActionManager* hub = ActionManager::Instance()) {
    hub->OnGameWin.Add<&TutorialUIController::Deactivate>(this);
    hub->OnGameStarted.Add<&TutorialUIController::GameStarted>(this);
    _listening = true;
  }
}

void TutorialUIController::GameStarted() {
  if (!_levelManager) return;
  const Data::LevelData* level = _levelManager->ActiveLevelData();
  if (level != nullptr && level->hasTutorial) Activate();
}

void TutorialUIController::OnDestroy() {
  if (!_listening) return;
  if (ActionManager* hub = ActionManager::Instance()) {
    hub->OnGameWin.Remove<&TutorialUIController::Deactivate>(this);
    hub->OnGameStarted.Remove<&TutorialUIController::GameStarted>(this);
  }
}

}  // namespace UI
