#include "ui/UiTypes.h"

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

void RegisterGameUiTypes(engine::Registry& registry) {
  registry.AddEnum<UI::MoneyText::Types>("MoneyText.Types",
                                         {"GameMoney", "TotalMoney", "LevelMoney"});
  registry.AddComponent<Core::UI::UIManager>("UIManager");
  registry.AddComponent<Core::UI::UIElement>("UIElement");
  registry.AddComponent<UI::StartUIController>("StartUIController");
  registry.AddComponent<UI::InGameUIController>("InGameUIController");
  // The button methods below are what the screens' files bind their buttons to.
  registry.AddComponent<UI::EndUIController>("EndUIController")
      .Method("NextLevel", &UI::EndUIController::NextLevel)
      .Method("RestartLevel", &UI::EndUIController::RestartLevel);
  registry.AddComponent<UI::TutorialUIController>("TutorialUIController");
  registry.AddComponent<UI::LoadingScreen>("LoadingScreen");
  registry.AddComponent<UI::TextController>("TextController");
  registry.AddComponent<UI::LevelText>("LevelText");
  registry.AddComponent<UI::MoneyText>("MoneyText");
  registry.AddComponent<UI::CountDownUI>("CountDownUI");
  registry.AddComponent<UI::Chronometer>("Chronometer");
  registry.AddComponent<UI::StatsManager>("StatsManager");
  registry.AddComponent<UI::DebugPanelController>("DebugPanelController")
      .Method("IncreaseDebugLevelField", &UI::DebugPanelController::IncreaseDebugLevelField)
      .Method("DecreaseDebugLevelField", &UI::DebugPanelController::DecreaseDebugLevelField)
      .Method("GoDebugLevelField", &UI::DebugPanelController::GoDebugLevelField)
      .Method("ResetGameData", &UI::DebugPanelController::ResetGameData);
}
