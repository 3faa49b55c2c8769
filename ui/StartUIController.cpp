#include "ui/StartUIController.h"

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/audio/SoundSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/World.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UITextLabel.h"

namespace UI {

using Core::Managers::ActionManager;

void StartUIController::RegisterFields(engine::TypeBuilder<StartUIController>& t) {
  RegisterElementFields(t);
  t.Field("soundLabel", &StartUIController::soundLabel)
      .Field("soundImage", &StartUIController::soundImage)
      .Field("soundOnText", &StartUIController::soundOnText)
      .Field("soundOffText", &StartUIController::soundOffText)
      .Field("soundOnColor", &StartUIController::soundOnColor)
      .Field("soundOffColor", &StartUIController::soundOffColor);
}

void StartUIController::Initialize() {
  const bool first = !isInitialized;
  UIElement::Initialize();
  if (!first) return;
  // The kept choice holds from the first frame, before anyone has seen the panel.
  const bool muted = world().preferences().GetInt(kSoundMutedKey, 0) != 0;
  world().Service<engine::SoundSystem>().SetMuted(muted);
  ShowSound(muted);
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

void StartUIController::ToggleSound() {
  auto& sounds = world().Service<engine::SoundSystem>();
  const bool muted = !sounds.muted();
  sounds.SetMuted(muted);
  // A store that cannot be written has said so itself; the choice still holds for this run.
  world().preferences().SetInt(kSoundMutedKey, muted ? 1 : 0);
  ShowSound(muted);
}

void StartUIController::ShowSound(bool muted) {
  if (soundLabel) soundLabel->SetText(muted ? soundOffText : soundOnText);
  if (soundImage) soundImage->color = muted ? soundOffColor : soundOnColor;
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
