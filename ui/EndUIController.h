#pragma once
// EndUIController: the end panel with its win and fail pages and the next-level and restart
// buttons.
#include "engine/scene/Ref.h"
#include "ui/UIElement.h"

namespace UI {

class EndUIController : public Core::UI::UIElement {
 public:
  // Designer-set fields: the two pages of the end screen (not among uiObjects).
  engine::Ref<engine::SceneObject> failPanel;
  engine::Ref<engine::SceneObject> winPanel;

  /// The base set-up, then follows OnGameLost, OnGameWin and OnNewLevelLoaded.
  void Initialize() override;
  /// The base steps; hiding also hides both pages (showing leaves them as they are).
  void SetActive(bool activate) override;
  /// The base steps, and both pages hidden.
  void PrepareForBuild() override;

  /// Shows the win page, then the panel.
  void LevelWin();
  /// Shows the fail page, then the panel.
  void LevelFailed();
  /// Button: hides the panel and asks the game controller for the next level.
  void NextLevel();
  /// Button: hides the panel and asks the game controller to reload the level.
  void RestartLevel();

  static void RegisterFields(engine::TypeBuilder<EndUIController>& t);

 protected:
  void OnDestroy() override;

 private:
  void ShowPage(const engine::Ref<engine::SceneObject>& page, const char* field);
  void HidePages();
  bool HasCore() const;

  bool _listening = false;
};

}  // namespace UI
