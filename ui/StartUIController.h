#pragma once
// StartUIController: the start panel. Shown on each new level; while shown, the first finger that
// goes down outside the screen controls starts the game.
#include "engine/input/Finger.h"
#include "ui/UIElement.h"

namespace UI {

class StartUIController : public Core::UI::UIElement {
 public:
  /// The base set-up, then follows OnGameStarted (hide) and OnNewLevelLoaded (show).
  void Initialize() override;
  /// The base steps; showing also listens for a finger (once more per call), hiding stops
  /// listening altogether.
  void SetActive(bool activate) override;

  static void RegisterFields(engine::TypeBuilder<StartUIController>& t);

 protected:
  void OnDestroy() override;

 private:
  void OnFingerDown(const engine::Finger& finger);

  bool _listening = false;
  int _fingerHandlers = 0;
};

}  // namespace UI
