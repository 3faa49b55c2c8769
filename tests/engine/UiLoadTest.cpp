/*
 * Builds a UI tree from JSON and follows it through layout, drawing and clicking, then shows that
 * one bad field stops the build. The fixture registers the UI component types, and its Build
 * helper hands the parsed node to an ObjectBuilder and keeps the error text. The resulting objects
 * live in the fixture's world, where the UI system finds them without further set-up.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UITextLabel.h"
#include "engine/ui/UiTypes.h"

namespace engine {
namespace {

// An end panel with a "next level" button, as a scene file would hold it.
constexpr const char* kEndPanel = R"({
  "name": "Canvas",
  "components": [ { "type": "Canvas", "referenceResolution": [1080, 1920],
                    "matchWidthOrHeight": 1, "sortingOrder": 2 } ],
  "children": [ {
    "name": "EndPanel",
    "components": [
      { "type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-100, -100] },
      { "type": "CanvasGroup", "alpha": 0.5 },
      { "type": "UIImage", "color": "#00000080", "sprite": "ui/panel" } ],
    "children": [ {
      "name": "Next",
      "components": [
        { "type": "UIRect", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
          "anchoredPosition": [0, 100], "sizeDelta": [400, 120] },
        { "type": "UIImage" },
        { "type": "UIButton", "interactable": true } ],
      "children": [ {
        "name": "Label",
        "components": [ { "type": "UITextLabel", "text": "<color=yellow>Next</color> level",
                          "alignment": "MiddleCenter", "autoSize": true,
                          "raycastTarget": false } ] } ] } ] } ]
})";

class UiLoad : public ::testing::Test {
 protected:
  // Registration has to come before Build, which looks up the "type" names of the JSON as
  // component types.
  UiLoad() {
    RegisterUiTypes(Registry::Get());
    world.settings().screenWidth = 540;
    world.settings().screenHeight = 960;
  }
  // Returns null on failure. The builder is local, so its message is copied into the fixture,
  // where the assertions can still read it.
  SceneObject* Build(const nlohmann::json& node) {
    ObjectBuilder builder(world, world.Service<AssetStore>());
    SceneObject* root = builder.Build(node, "scenes/ui.json", nullptr);
    error = builder.error();
    return root;
  }

  World world;
  std::string error;
};

TEST_F(UiLoad, AUiTreeFromAFileLaysOutDrawsAndClicks) {
  SceneObject* root = Build(nlohmann::json::parse(kEndPanel));
  ASSERT_NE(root, nullptr) << error;

  // The path is relative to the root, so "Canvas" itself is not part of it.
  Transform* next = root->transform().Find("EndPanel/Next");
  ASSERT_NE(next, nullptr);
  // Half scale: the panel is inset 25 px, the button 200x60 px, 50 px above the panel's bottom.
  EXPECT_EQ(next->sceneObject().GetComponent<UIRect>()->ScreenRect(), (Rect{{170, 75}, {200, 60}}));
  const auto* label = next->Find("Label")->sceneObject().GetComponent<UITextLabel>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->plainText(), "Next level");
  // The coloured word and the plain rest make two runs, and the tags count towards neither.
  ASSERT_EQ(label->runs().size(), 2u);
  EXPECT_EQ(label->runs()[0].color, glm::vec4(1, 1, 0, 1));
  EXPECT_EQ(label->alignment, TextAlignment::MiddleCenter);
  EXPECT_FALSE(label->raycastTarget);

  // The text is written back as it was given, markup and all.
  const TypeInfo* type = Registry::Get().Find<UITextLabel>();
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(WriteFields(*type, label)["text"], "<color=yellow>Next</color> level");

  std::vector<UIDrawItem> items;
  world.Service<UISystem>().BuildDrawList(items);
  // The panel image, the button image and the label each give one item, while the button component
  // adds none.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].sprite, "ui/panel");
  // The hex alpha 80 is 128 of 255, and the panel's CanvasGroup halves it.
  EXPECT_FLOAT_EQ(items[0].color.a, 0.5f * 128.0f / 255.0f);
  EXPECT_EQ(items[0].sortingOrder, 2);

  int clicks = 0;
  // The listener holds a reference to the local counter, so it must not fire after this test body
  // has ended.
  next->sceneObject().GetComponent<UIButton>()->onClick.AddListener([&] { ++clicks; });
  // The point lies within the button's x 170..370 and y 75..135. The label covers it as well but
  // has raycastTarget off, so the touch lands on the button's own object.
  world.Service<UISystem>().PointerDown({270, 100});
  world.Service<UISystem>().PointerUp({270, 100});
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiLoad, ABadUiFieldRefusesTheWholeTree) {
  nlohmann::json node = nlohmann::json::parse(kEndPanel);
  // Walks from Canvas through EndPanel and Next to Label and its only component. The depth is
  // deliberate: the objects above it are valid, so a refusal shows that one field deep down is
  // enough.
  node["children"][0]["children"][0]["children"][0]["components"][0]["alignment"] = "Centre";
  LogCapture log;
  EXPECT_EQ(Build(node), nullptr);
  EXPECT_EQ(error,
            "scenes/ui.json: Canvas/EndPanel/Next/Label: UITextLabel.alignment: 'Centre' is not a "
            "value of TextAlignment; valid values: UpperLeft, UpperCenter, UpperRight, MiddleLeft, "
            "MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight");
  // The failure is logged once, not again for each parent on the way up.
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  // The root must be gone as well; a half-built tree left in the world would be found by name
  // here.
  EXPECT_EQ(world.FindObject("Canvas"), nullptr);
}

}  // namespace
}  // namespace engine
