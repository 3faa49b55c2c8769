/*
 * Reacts to the game's result by turning on one page and then the panel around it, and to the
 * buttons by closing the panel and then asking the game controller for a level. Initialize must
 * run first, as it connects the game events. The pages are handled here because the base's own
 * object list doesn't include them.
 */
#include "ui/EndUIController.h"

#include <string>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/core/Log.h"

namespace UI {

using Core::Managers::ActionManager;

void EndUIController::RegisterFields(engine::TypeBuilder<EndUIController>& t) {
  RegisterElementFields(t);
  t.Field("failPanel", &EndUIController::failPanel).Field("winPanel", &EndUIController::winPanel);
}

void EndUIController::Initialize() {
  // Read before the base call, which may change it. A repeated Initialize then still runs the base
  // steps but can't add the listeners twice.
  const bool first = !isInitialized;
  UIElement::Initialize();
  if (!first) return;
  if (ActionManager* hub = ActionManager::Instance()) {
    hub->OnGameLost.Add<&EndUIController::LevelFailed>(this);
    hub->OnGameWin.Add<&EndUIController::LevelWin>(this);
    hub->OnNewLevelLoaded.Add<&EndUIController::Deactivate>(this);
    _listening = true;
  }
}

void EndUIController::SetActive(bool activate) {
  // Also read ahead of the base call: an element not yet initialized leaves its pages alone, even
  // when asked to hide.
  const bool refused = !isInitialized;
  UIElement::SetActive(activate);
  if (!refused && !activate) HidePages();
}

void EndUIController::PrepareForBuild() {
  UIElement::PrepareForBuild();
  // Hides the pages directly because SetActive would skip them while isInitialized is false.
  HidePages();
}

void EndUIController::LevelWin() {
  ShowPage(winPanel, "winPanel");
  Activate();
}

void EndUIController::LevelFailed() {
  ShowPage(failPanel, "failPanel");
  Activate();
}

void EndUIController::NextLevel() {
  // Closing comes before the controller check, so the panel goes away even when there is no level
  // to change. It also comes before the level request, so events raised by that request find the
  // panel already told to close.
  Deactivate();
  if (HasCore()) _coreManager->IncreaseLevel();
}

void EndUIController::RestartLevel() {
  Deactivate();
  if (HasCore()) _coreManager->ReloadLevel();
}

bool EndUIController::HasCore() const {
  if (_coreManager) return true;
  // Set-up fault (or a button pressed before Initialize): there is no level to change.
  engine::Log::Error("UI Element " + sceneObject().name() +
                     " can't change the level because there is no CoreManager");
  return false;
}

// The field name serves only the error line, telling the designer which reference is unset.
void EndUIController::ShowPage(const engine::Ref<engine::SceneObject>& page, const char* field) {
  if (page) {
    page->SetActive(true);
  } else {
    // Set-up fault: the panel still shows, just without the page.
    engine::Log::Error("UI Element " + sceneObject().name() + " has no " + field);
  }
}

void EndUIController::HidePages() {
  if (failPanel) failPanel->SetActive(false);
  if (winPanel) winPanel->SetActive(false);
}

void EndUIController::OnDestroy() {
  if (!_listening) return;
  if (ActionManager* hub = ActionManager::Instance()) {
    hub->OnGameLost.Remove<&EndUIController::LevelFailed>(this);
    hub->OnGameWin.Remove<&EndUIController::LevelWin>(this);
    hub->OnNewLevelLoaded.Remove<&EndUIController::Deactivate>(this);
  }
}

}  // namespace UI
