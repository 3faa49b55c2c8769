/*
 * Builds an end screen from JSON text and checks that its components come out with their fields
 * set and their path references resolved. The fixture registers the engine's and the game's UI
 * types first, Build then turns the text into objects in the fixture's own world, and the test
 * walks that tree by path to compare each component with what the text says.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/ui/UiTypes.h"
#include "ui/CountDownUI.h"
#include "ui/EndUIController.h"
#include "ui/MoneyText.h"
#include "ui/UIManager.h"
#include "ui/UiTypes.h"

namespace {

// The end screen as a scene file holds it: a panel whose pages and content are named by path.
constexpr const char* kCanvas = R"({
  "name": "Canvas",
  "components": [ { "type": "Canvas" }, { "type": "UIManager" } ],
  "children": [ {
    "name": "End",
    "components": [ { "type": "EndUIController", "uiObjects": ["End/Content"],
                      "winPanel": "End/Win", "failPanel": "End/Fail",
                      "activateWithParent": false } ],
    "children": [
      { "name": "Content", "components": [ { "type": "UIRect" } ],
        "children": [ { "name": "Money",
                        "components": [ { "type": "UIText" },
                                        { "type": "MoneyText", "moneyType": "LevelMoney",
                                          "prefix": "+" } ] } ] },
      { "name": "Win" },
      { "name": "Fail" },
      { "name": "Count", "components": [ { "type": "CountDownUI", "duration": 3 } ] } ] } ]
})";

class UiLoad : public ::testing::Test {
 protected:
  UiLoad() {
    engine::RegisterUiTypes(engine::Registry::Get());
    RegisterGameUiTypes(engine::Registry::Get());
  }
  // Malformed JSON throws from parse before the builder runs. The builder is local, so its message
  // is copied to `error`, where a test can print it when the root is null.
  engine::SceneObject* Build(const std::string& text) {
    engine::ObjectBuilder builder(world, world.Service<engine::AssetStore>());
    engine::SceneObject* root =
        builder.Build(nlohmann::json::parse(text), "scenes/main.json", nullptr);
    error = builder.error();
    return root;
  }

  engine::World world;
  std::string error;
};

TEST_F(UiLoad, PanelsAndLabelsReadTheirFieldsAndReferencesFromAFile) {
  engine::SceneObject* root = Build(kCanvas);
  ASSERT_NE(root, nullptr) << error;
  // Paths start below the root, so "Canvas" appears neither here nor in the references inside the
  // JSON.
  auto* end = root->transform().Find("End")->sceneObject().GetComponent<UI::EndUIController>();
  ASSERT_NE(end, nullptr);
  // An ASSERT, because the next line indexes the first entry.
  ASSERT_EQ(end->uiObjects.size(), 1u);
  // The entry points to a component, so its owner's name is compared; winPanel and failPanel point
  // to objects directly.
  EXPECT_EQ(end->uiObjects[0]->sceneObject().name(), "Content");
  EXPECT_EQ(end->winPanel->name(), "Win");
  EXPECT_EQ(end->failPanel->name(), "Fail");
  EXPECT_FALSE(end->activateWithParent);
  auto* money =
      root->transform().Find("End/Content/Money")->sceneObject().GetComponent<UI::MoneyText>();
  ASSERT_NE(money, nullptr);
  // The file names the enumerator as text.
  EXPECT_EQ(money->type, UI::MoneyText::Types::LevelMoney);
  EXPECT_EQ(money->prefix, "+");
  EXPECT_EQ(
      root->transform().Find("End/Count")->sceneObject().GetComponent<UI::CountDownUI>()->duration,
      3);
}

}  // namespace
