/*
 * Checks how canvas scale, anchors, pivots and transform scale turn a UIRect's fields into a
 * rectangle in screen pixels. The fixture builds one canvas on a 540x960 screen, tests add child
 * rects through a callback, and ScreenRect is compared with values worked out by hand. Coordinates
 * start at the lower left with y pointing up. Screen size and canvas fields are changed between
 * queries without stepping the world, so the results have to follow the current values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"

namespace engine {
namespace {

// The tolerance of a thousandth of a pixel absorbs float rounding from the scale and anchor
// products. Min and size are compared separately, so a failure shows which of the two is off.
void ExpectRect(const Rect& actual, glm::vec2 min, glm::vec2 size) {
  EXPECT_NEAR(actual.min.x, min.x, 1e-3f);
  EXPECT_NEAR(actual.min.y, min.y, 1e-3f);
  EXPECT_NEAR(actual.size.x, size.x, 1e-3f);
  EXPECT_NEAR(actual.size.y, size.y, 1e-3f);
}

// A portrait screen at half the reference resolution: one canvas unit is half a pixel, so every
// case also shows that offsets and sizes are scaled.
class UiLayout : public ::testing::Test {
 protected:
  // The screen size is set before the canvas is added, so the canvas starts out at the half scale
  // the expected numbers assume.
  UiLayout() {
    SetScreen(540, 960);
    canvasObject = &world.CreateObject("Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
  }
  void SetScreen(int width, int height) {
    world.settings().screenWidth = width;
    world.settings().screenHeight = height;
  }
  // The callback fills in the rect while the component is being added. Fields it leaves alone keep
  // their defaults, which for a child with only a size means centred on its parent.
  UIRect& Child(SceneObject& parent, const std::function<void(UIRect&)>& set) {
    SceneObject& object = world.CreateObject("child", &parent.transform());
    return *object.AddComponentWith<UIRect>(set);
  }

  World world;
  SceneObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
};

TEST_F(UiLayout, CanvasScaleFollowsScreenAndMatch) {
  struct Case {
    int width, height;
    CanvasScaleMode mode;
    float match;
    float expected;
  };
  // The width ratio is 1080/1080 = 1 and the height ratio 960/1920 = 0.5 in the mixed cases. A
  // match of 0.5 gives the square root of 1 * 0.5, about 0.7071, not the plain average 0.75, so
  // the ratios are blended as powers.
  const Case cases[] = {
      {540, 960, CanvasScaleMode::ScaleWithScreenSize, 0.0f, 0.5f},
      {1080, 1920, CanvasScaleMode::ScaleWithScreenSize, 0.0f, 1.0f},
      // A screen as wide as the reference but half as tall: the match picks the ratio.
      {1080, 960, CanvasScaleMode::ScaleWithScreenSize, 0.0f, 1.0f},
      {1080, 960, CanvasScaleMode::ScaleWithScreenSize, 1.0f, 0.5f},
      {1080, 960, CanvasScaleMode::ScaleWithScreenSize, 0.5f, 0.70710678f},
      {1080, 960, CanvasScaleMode::ConstantPixelSize, 0.0f, 2.0f},
  };
  // Set for the whole table, yet only the ConstantPixelSize row expects 2: the other mode must
  // ignore this field.
  canvas->scaleFactor = 2.0f;
  for (const Case& c : cases) {
    SetScreen(c.width, c.height);
    canvas->scaleMode = c.mode;
    canvas->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas->ScaleFactor(), c.expected, 1e-5f)
        << c.width << "x" << c.height << " match " << c.match;
  }
}

TEST_F(UiLayout, AnchorsPivotAndOffsetsPlaceTheRect) {
  struct Case {
    const char* name;
    glm::vec2 anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
    glm::vec2 min, size;
  };
  // Position is anchor point plus scaled offset, less pivot times size. The first case puts the
  // pivot at (270, 480) + (10, 20) = (280, 500) and takes off half of 100x50, giving (230, 475).
  // On stretched axes sizeDelta is added to the anchor span, so the band is 540 - 50 = 490 wide.
  // The crossed anchors span 0.4 - 0.6 of the width, which is negative and is held at 0.
  const Case cases[] = {
      {"point anchor keeps its size",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {20, 40},
       {200, 100},
       {0.5f, 0.5f},
       {230, 475},
       {100, 50}},
      {"stretch with insets",
       {0, 0},
       {1, 1},
       {0, 0},
       {-40, -40},
       {0.5f, 0.5f},
       {10, 10},
       {520, 940}},
      {"band along the bottom",
       {0, 0},
       {1, 0},
       {0, 30},
       {-100, 200},
       {0.5f, 0},
       {25, 15},
       {490, 100}},
      {"corner pivot at the upper right",
       {1, 1},
       {1, 1},
       {-20, -20},
       {200, 100},
       {1, 1},
       {430, 900},
       {100, 50}},
      {"crossed anchors collapse to nothing",
       {0.6f, 0.5f},
       {0.4f, 0.5f},
       {0, 0},
       {0, 0},
       {0.5f, 0.5f},
       {270, 480},
       {0, 0}},
  };
  // Rects from earlier cases stay under the canvas; they do no harm because siblings do not affect
  // each other's layout.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UIRect& rect = Child(*canvasObject, [&](UIRect& r) {
      r.anchorMin = c.anchorMin;
      r.anchorMax = c.anchorMax;
      r.anchoredPosition = c.anchoredPosition;
      r.sizeDelta = c.sizeDelta;
      r.pivot = c.pivot;
    });
    ExpectRect(rect.ScreenRect(), c.min, c.size);
  }
}

TEST_F(UiLayout, NestedRectsLayOutInsideTheirParentAndFollowScreenResize) {
  UIRect& panel = Child(*canvasObject, [](UIRect& r) {
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
  });
  // The offsets are the distances of the lower left and upper right corners from their anchors, so
  // an inset is positive for the first and negative for the second.
  panel.SetOffsets({40, 40}, {-40, -40});
  EXPECT_EQ(panel.offsetMin(), glm::vec2(40, 40));
  EXPECT_EQ(panel.offsetMax(), glm::vec2(-40, -40));
  // The panel covers x 20..520 and y 20..940 in pixels. The badge's pivot goes to its lower right
  // corner plus (-5, 5), that is (515, 25), and a width of 50 puts the left edge at 465.
  UIRect& badge = Child(panel.sceneObject(), [](UIRect& r) {
    r.anchorMin = r.anchorMax = {1, 0};
    r.pivot = {1, 0};
    r.anchoredPosition = {-10, 10};
    r.sizeDelta = {100, 60};
  });

  ExpectRect(panel.ScreenRect(), {20, 20}, {500, 920});
  ExpectRect(badge.ScreenRect(), {465, 25}, {50, 30});

  SetScreen(1080, 1920);
  ExpectRect(panel.ScreenRect(), {40, 40}, {1000, 1840});
  ExpectRect(badge.ScreenRect(), {930, 50}, {100, 60});
}

TEST_F(UiLayout, TransformScaleGrowsTheRectAboutItsPivotWithItsContent) {
  UIRect& button = Child(*canvasObject, [](UIRect& r) { r.sizeDelta = {200, 100}; });
  UIRect& icon = Child(button.sceneObject(), [](UIRect& r) {
    r.anchorMin = r.anchorMax = {0, 0};
    r.pivot = {0, 0};
    r.anchoredPosition = {20, 20};
    r.sizeDelta = {40, 40};
  });
  // The icon starts at (230, 465) with 20x20 pixels. Doubling about the button's pivot (270, 480)
  // moves it to 270 - 2 * 40 = 190 and 480 - 2 * 15 = 450, and its size doubles too.
  button.transform().SetLocalScale({2, 2, 1});

  // 100x50 px about the screen centre (270, 480), doubled.
  ExpectRect(button.ScreenRect(), {170, 430}, {200, 100});
  ExpectRect(icon.ScreenRect(), {190, 450}, {40, 40});
}

TEST_F(UiLayout, CanvasFillsTheScreenAndPlainObjectsFillTheirParent) {
  // The 10x10 size must have no effect, since a canvas object's rect is the screen itself.
  canvasObject->AddComponentWith<UIRect>([](UIRect& r) { r.sizeDelta = {10, 10}; });
  UIRect& panel = Child(*canvasObject, [](UIRect& r) { r.sizeDelta = {300, 200}; });
  // Neither the holder nor the image has a UIRect, so both take over the panel's area: 150x100
  // pixels about the screen centre.
  SceneObject& holder = world.CreateObject("holder", &panel.transform());
  UIImage* image = world.CreateObject("image", &holder.transform()).AddComponent<UIImage>();

  ExpectRect(canvasObject->GetComponent<UIRect>()->ScreenRect(), {0, 0}, {540, 960});
  ExpectRect(image->ScreenRect(), {195, 430}, {150, 100});
}

TEST_F(UiLayout, CanvasWithUnusableFieldsReportsAndUsesDefaults) {
  LogCapture log;
  SceneObject& object = world.CreateObject("Bad");
  // The bad values have to be set inside the callback, because the fields are checked and reported
  // as the component is added. One bad axis replaces the whole resolution, hence the scale of 0.5
  // expected below.
  Canvas* bad = object.AddComponentWith<Canvas>([](Canvas& c) {
    c.referenceResolution = {0, 1920};
    c.scaleFactor = -1.0f;
  });
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "Canvas 'Bad': referenceResolution must be above 0; using 1080x1920"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "Canvas 'Bad': scaleFactor must be above 0; using 1"));
  EXPECT_FLOAT_EQ(bad->ScaleFactor(), 0.5f);
  // Set badly later by code: no NaN, just one pixel per unit.
  bad->referenceResolution = {-5, 0};
  EXPECT_FLOAT_EQ(bad->ScaleFactor(), 1.0f);
}

}  // namespace
}  // namespace engine
