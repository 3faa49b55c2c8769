#pragma once
// TutorialUIController: the panel shown on levels whose data asks for a tutorial.
#include "ui/UIElement.h"

namespace UI {

class TutorialUIController : public Core::UI::UIElement {
 public:
  /// The base set-up, then follows OnGameWin (hide) and OnGameStarted (GameStarted).
  void Initialize() override;
  /// Shows the panel when the placed level has its tutorial flag; otherwise changes nothing.
  void GameStarted();

  static void RegisterFields(engine::TypeBuilder<TutorialUIController>& t);

 protected:
  void OnDestroy() override;

 private:
  bool _listening = false;
};

}  // namespace UI
