/*
 * Enters the UI component types, their callable methods and one enum into the engine's registry
 * under string names. RegisterGameUiTypes is the entry point; it sends the panel types through
 * AddPanel, which adds the methods they share. Files refer to these strings, so a renamed one must
 * be changed there too.
 */
#include "ui/UiTypes.h"

#include <string>

#include "engine/assets/Registry.h"
#include "ui/Chronometer.h"
#include "ui/CountDownUI.h"
#include "ui/DebugPanelController.h"
#include "ui/EndUIController.h"
#include "ui/InGameUIController.h"
#include "ui/LevelText.h"
#include "ui/LoadingScreen.h"
#include "ui/MoneyText.h"
#include "ui/StartUIController.h"
#include "ui/StatsManager.h"
#include "ui/TextController.h"
#include "ui/TutorialUIController.h"
#include "ui/UIElement.h"
#include "ui/UIManager.h"

namespace {

/// Show and hide, which designers and responses call on every kind of panel.
template <class T>
engine::TypeBuilder<T> AddPanel(engine::Registry& registry, std::string name) {
  using Core::UI::UIElement;
  auto t = registry.AddComponent<T>(std::move(name));
  // The pointers name virtual methods of the base class, so a call through them still reaches an
  // override: "Activate" on a start panel ends in StartUIController::SetActive.
  t.Method("Activate", &UIElement::Activate)
      .Method("Deactivate", &UIElement::Deactivate)
      .Method("SetActive", &UIElement::SetActive);
  // Returning the builder lets the caller chain the panel's own methods after the shared three.
  return t;
}

}  // namespace

void RegisterGameUiTypes(engine::Registry& registry) {
  // The names stand in the order of the enum's values (0, 1, 2) and carry no numbers, so a new
  // value must take the same place in both lists.
  registry.AddEnum<UI::MoneyText::Types>("MoneyText.Types",
                                         {"GameMoney", "TotalMoney", "LevelMoney"});
  registry.AddComponent<Core::UI::UIManager>("UIManager");
  AddPanel<Core::UI::UIElement>(registry, "UIElement");
  AddPanel<UI::StartUIController>(registry, "StartUIController")
      .Method("ToggleSound", &UI::StartUIController::ToggleSound);
  AddPanel<UI::InGameUIController>(registry, "InGameUIController");
  // The button methods below are what the screens' files bind their buttons to.
  AddPanel<UI::EndUIController>(registry, "EndUIController")
      .Method("NextLevel", &UI::EndUIController::NextLevel)
      .Method("RestartLevel", &UI::EndUIController::RestartLevel);
  AddPanel<UI::TutorialUIController>(registry, "TutorialUIController");
  // Registered without AddPanel, so this type and those below get no Activate, Deactivate or
  // SetActive entry here.
  registry.AddComponent<UI::LoadingScreen>("LoadingScreen");
  registry.AddComponent<UI::TextController>("TextController");
  registry.AddComponent<UI::LevelText>("LevelText");
  registry.AddComponent<UI::MoneyText>("MoneyText");
  registry.AddComponent<UI::CountDownUI>("CountDownUI");
  registry.AddComponent<UI::Chronometer>("Chronometer")
      .Method("StartChronometer", &UI::Chronometer::StartChronometer)
      .Method("PauseChronometer", &UI::Chronometer::PauseChronometer)
      .Method("StopChronometer", &UI::Chronometer::StopChronometer);
  registry.AddComponent<UI::StatsManager>("StatsManager");
  // A method that is to be called by name needs its own entry in a chain like this one;
  // registering the component alone adds none here.
  registry.AddComponent<UI::DebugPanelController>("DebugPanelController")
      .Method("IncreaseDebugLevelField", &UI::DebugPanelController::IncreaseDebugLevelField)
      .Method("DecreaseDebugLevelField", &UI::DebugPanelController::DecreaseDebugLevelField)
      .Method("GoDebugLevelField", &UI::DebugPanelController::GoDebugLevelField)
      .Method("ResetGameData", &UI::DebugPanelController::ResetGameData);
}
