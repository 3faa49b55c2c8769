#pragma once
// InGameUIController: the panel shown while a game runs.
#include "ui/UIElement.h"

namespace UI {

class InGameUIController : public Core::UI::UIElement {
 public:
  /// The base set-up, then follows OnGameStarted (show), OnGameLost and OnGameWin (hide); shows
  /// at once when a game already runs.
  void Initialize() override;

  static void RegisterFields(engine::TypeBuilder<InGameUIController>& t);

 protected:
  void OnDestroy() override;

 private:
  bool _listening = false;
};

}  // namespace UI
