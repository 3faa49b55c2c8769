/*
 * Checks what the UI system lists for drawing after a scene has been put together in code. The
 * fixture gives its world a 540x960 screen, the helpers hang canvases and images in it, and a test
 * then asks for a draw list and compares order, colour, sprite or text data. Canvas sorting order
 * and the canvas scale, half a pixel per unit here, feed into those results. World texts come from
 * a separate query and need no canvas.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UITextLabel.h"
#include "engine/ui/WorldText.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

// GoogleTest makes a new fixture, and with it a new world, for each test, so the order in which
// one test creates its objects is the whole history its ordering checks depend on.
class UiDrawList : public ::testing::Test {
 protected:
  UiDrawList() {
    world.settings().screenWidth = 540;
    world.settings().screenHeight = 960;
  }
  SceneObject& MakeCanvas(const char* name, int sortingOrder) {
    SceneObject& object = world.CreateObject(name);
    object.AddComponentWith<Canvas>([&](Canvas& c) { c.sortingOrder = sortingOrder; });
    return object;
  }
  // The object gets no UIRect, and its place among its siblings is simply the order of the calls
  // to this helper.
  UIImage& Image(SceneObject& parent, const char* name) {
    return *world.CreateObject(name, &parent.transform()).AddComponent<UIImage>();
  }
  // Maps each item back to its object's name, so a failed order check prints words instead of
  // pointers. Give objects distinct names within a test, or the result no longer tells which
  // graphic is where.
  std::vector<std::string> Names() {
    std::vector<UIDrawItem> items;
    ui().BuildDrawList(items);
    std::vector<std::string> names;
    for (const UIDrawItem& item : items)
      names.push_back(item.graphic->sceneObject().name());
    return names;
  }
  UISystem& ui() { return world.Service<UISystem>(); }

  World world;
};

TEST_F(UiDrawList, OrderIsCanvasSortingThenHierarchy) {
  // The highest order is created first on purpose: "popup" must still come last, because 5 sorts
  // after 0. The two canvases at 0 tie and keep their creation order, and within one canvas a
  // child follows its parent before the next sibling.
  SceneObject& top = MakeCanvas("top", 5);
  SceneObject& back = MakeCanvas("back", 0);
  SceneObject& sameAsBack = MakeCanvas("same", 0);
  SceneObject& panel = Image(back, "panel").sceneObject();
  Image(panel, "panel.child");
  Image(back, "sibling");
  Image(top, "popup");
  Image(sameAsBack, "later");

  EXPECT_THAT(Names(), ElementsAre("panel", "panel.child", "sibling", "later", "popup"));

  // Re-enabling puts a canvas after the others of its order.
  back.SetActive(false);
  back.SetActive(true);
  EXPECT_THAT(Names(), ElementsAre("later", "panel", "panel.child", "sibling", "popup"));
}

TEST_F(UiDrawList, GroupsFadeTheirGraphicsAndHiddenOnesAreLeftOut) {
  SceneObject& canvas = MakeCanvas("canvas", 0);
  UIImage& panel = Image(canvas, "panel");
  panel.color = {1, 0, 0, 0.8f};
  // The colour's own alpha is multiplied by the group's: 0.8 * 0.5 = 0.4.
  panel.sceneObject().AddComponentWith<CanvasGroup>([](CanvasGroup& g) { g.alpha = 0.5f; });
  UIImage& inner = Image(panel.sceneObject(), "inner");
  // Nested groups multiply, so white "inner" ends at 1 * 0.5 * 0.5 = 0.25. The panel's colour
  // alpha of 0.8 is not inherited; with it the result would be 0.2.
  inner.sceneObject().AddComponentWith<CanvasGroup>([](CanvasGroup& g) { g.alpha = 0.5f; });
  UIImage& clear = Image(canvas, "clear");
  clear.color.a = 0.0f;
  Image(canvas, "off").SetEnabled(false);
  UIImage& nested = Image(canvas, "nested");
  // A disabled canvas hides what is below it even though the canvas above it is enabled.
  SceneObject& hiddenCanvas = world.CreateObject("sub", &canvas.transform());
  hiddenCanvas.AddComponent<Canvas>()->SetEnabled(false);
  Image(hiddenCanvas, "under disabled canvas");
  nested.sprite = "ui/badge";

  std::vector<UIDrawItem> items;
  ui().BuildDrawList(items);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].graphic, &panel);
  EXPECT_EQ(items[0].color, glm::vec4(1, 0, 0, 0.4f));
  EXPECT_EQ(items[1].graphic, &inner);
  EXPECT_FLOAT_EQ(items[1].color.a, 0.25f);
  EXPECT_EQ(items[2].graphic, &nested);
  EXPECT_EQ(items[2].sprite, "ui/badge");
}

TEST_F(UiDrawList, TextsCarryPixelFontSizeRunsAndFont) {
  SceneObject& canvas = MakeCanvas("canvas", 0);
  SceneObject& labelObject = world.CreateObject("label", &canvas.transform());
  // Width is the tighter limit for the fitted size: 240 / 2.4 gives 100, while the height would
  // allow 200 / 1.2, about 166.
  labelObject.AddComponentWith<UIRect>([](UIRect& r) { r.sizeDelta = {240, 200}; });
  UITextLabel* label = labelObject.AddComponentWith<UITextLabel>([](UITextLabel& t) {
    t.autoSize = true;
    t.fontSizeMin = 10;
    t.fontSizeMax = 100;
    t.alignment = TextAlignment::LowerRight;
  });
  label->SetText("<color=red>ab</color>cd");
  UIText* empty = world.CreateObject("empty", &canvas.transform()).AddComponent<UIText>();
  // Only tags and no visible characters, so this text must produce no item and "stats" moves up to
  // index 1.
  empty->SetText("<color=red></color>");
  UIText* stats = world.CreateObject("stats", &canvas.transform()).AddComponent<UIText>();
  stats->SetText("fps");
  stats->font = "Arial.ttf";

  std::vector<UIDrawItem> items;
  ui().BuildDrawList(items);
  ASSERT_EQ(items.size(), 2u);
  const UIDrawItem& fitted = items[0];
  EXPECT_EQ(fitted.kind, UIDrawItem::Kind::Text);
  EXPECT_EQ(fitted.text->plain(), "abcd");
  EXPECT_EQ(fitted.text->runs().size(), 2u);
  EXPECT_EQ(fitted.alignment, TextAlignment::LowerRight);
  // "abcd" is 2.4 x 1.2 ems: 240 units wide fits size 100 (the maximum); drawn at half scale.
  EXPECT_FLOAT_EQ(fitted.fontPixels, 50.0f);
  EXPECT_EQ(items[1].graphic, stats);
  // No size was set on this text, so 7 pixels at half scale means a default of 14 units.
  EXPECT_FLOAT_EQ(items[1].fontPixels, 7.0f);
  EXPECT_EQ(items[1].fontPath, kDefaultFontPath);

  // The size is worked out again when the list is built, without another SetText: 120 / 2.4 = 50
  // units, or 25 pixels. The vector still holds the earlier items, so this also shows that
  // BuildDrawList replaces them.
  labelObject.GetComponent<UIRect>()->sizeDelta = {120, 200};
  ui().BuildDrawList(items);
  EXPECT_FLOAT_EQ(items[0].fontPixels, 25.0f);
}

TEST_F(UiDrawList, WorldTextsAreListedWhileEnabledOnActiveObjects) {
  SceneObject& gate = world.CreateObject("gate");
  WorldText* amount = world.CreateObject("amount", &gate.transform()).AddComponent<WorldText>();
  WorldText* name = world.CreateObject("name", &gate.transform()).AddComponent<WorldText>();
  std::vector<WorldText*> texts;
  ui().GetWorldTexts(texts);
  EXPECT_THAT(texts, ElementsAre(amount, name));

  name->SetEnabled(false);
  texts.clear();
  ui().GetWorldTexts(texts);
  EXPECT_THAT(texts, ElementsAre(amount));

  gate.SetActive(false);
  texts.clear();
  ui().GetWorldTexts(texts);
  EXPECT_TRUE(texts.empty());

  // Back on, each once and in their order, across the list's batched clean-ups.
  gate.SetActive(true);
  // Switching on, off and on again must leave one entry for this text, not two.
  name->SetEnabled(true);
  name->SetEnabled(false);
  name->SetEnabled(true);
  WorldText* late = world.CreateObject("late", &gate.transform()).AddComponent<WorldText>();
  // The object is gone at once, so "amount" dangles from here on and must not be used again.
  world.DestroyNow(amount->sceneObject());
  texts.clear();
  ui().GetWorldTexts(texts);
  EXPECT_THAT(texts, ElementsAre(name, late));
}

}  // namespace
}  // namespace engine
