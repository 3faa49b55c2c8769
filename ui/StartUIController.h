#pragma once
// StartUIController: the start panel. Shown on each new level; while shown, the first finger that
// goes down outside the screen controls starts the game. Its sound button mutes and unmutes the
// game; the choice is kept in the preferences and applied as the panel is set up.
#include <glm/glm.hpp>
#include <string>

#include "engine/input/Finger.h"
#include "engine/scene/Ref.h"
#include "ui/UIElement.h"

namespace engine {
class UIImage;
class UITextLabel;
}  // namespace engine

namespace UI {

class StartUIController : public Core::UI::UIElement {
 public:
  /// The preferences key of the mute choice (1: muted).
  static constexpr const char* kSoundMutedKey = "SoundMuted";

  // Designer-set fields: the sound button's label and image, shown as the sound is on or off.
  engine::Ref<engine::UITextLabel> soundLabel;
  engine::Ref<engine::UIImage> soundImage;
  std::string soundOnText = "Sound: on";
  std::string soundOffText = "Sound: off";
  glm::vec4 soundOnColor{0.17f, 0.18f, 0.36f, 0.69f};
  glm::vec4 soundOffColor{0.45f, 0.45f, 0.5f, 0.69f};

  /// The base set-up, then follows OnGameStarted (hide) and OnNewLevelLoaded (show).
  void Initialize() override;
  /// The base steps; showing also listens for a finger (once more per call), hiding stops
  /// listening altogether.
  void SetActive(bool activate) override;
  /// The sound button: mutes or unmutes at once and keeps the choice.
  void ToggleSound();

  static void RegisterFields(engine::TypeBuilder<StartUIController>& t);

 protected:
  void OnDestroy() override;

 private:
  void OnFingerDown(const engine::Finger& finger);
  void ShowSound(bool muted);

  bool _listening = false;
  int _fingerHandlers = 0;
};

}  // namespace UI
