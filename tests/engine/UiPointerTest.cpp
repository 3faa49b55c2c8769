/*
 * Checks how pointer positions become hits, presses and clicks. The fixture sets up one button
 * whose listener counts clicks, and the tests move a pointer over it while switching graphics,
 * groups, canvases and objects on and off. A press starts in PointerDown and is settled by
 * PointerUp or PointerCancel, so the calls must come in that order for a click. The last test
 * sends the same touches through the input system's queue instead of calling the UI system
 * directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/input/InputSystem.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"

namespace engine {
namespace {

// One canvas at one pixel per unit with a 200x100 button in the middle of a 1080x1920 screen:
// the button covers x 440..640, y 910..1010.
class UiPointer : public ::testing::Test {
 protected:
  static constexpr glm::vec2 kInside{500, 950};
  static constexpr glm::vec2 kOutside{100, 100};

  // The screen matches the canvas's default reference resolution, which makes the scale 1 and lets
  // pixel positions be read straight from the sizes. The rect is added before the graphics so that
  // they cover 200x100 and not the whole canvas.
  UiPointer() {
    world.settings().screenWidth = 1080;
    world.settings().screenHeight = 1920;
    canvasObject = &world.CreateObject("Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
    buttonObject = &Panel(*canvasObject, "Button", {200, 100});
    image = buttonObject->AddComponent<UIImage>();
    button = buttonObject->AddComponent<UIButton>();
    button->onClick.AddListener([this] { ++clicks; });
  }
  // Only a size is set, so the new object is centred on its parent.
  SceneObject& Panel(SceneObject& parent, const char* name, glm::vec2 size) {
    SceneObject& object = world.CreateObject(name, &parent.transform());
    object.AddComponentWith<UIRect>([&](UIRect& r) { r.sizeDelta = size; });
    return object;
  }
  void Tap(glm::vec2 down, glm::vec2 up) {
    ui().PointerDown(down);
    ui().PointerUp(up);
  }
  UISystem& ui() { return world.Service<UISystem>(); }

  World world;
  SceneObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
  SceneObject* buttonObject = nullptr;
  UIImage* image = nullptr;
  UIButton* button = nullptr;
  int clicks = 0;
};

TEST_F(UiPointer, OverUiInsideAndOnTheEdgesOnly) {
  // The button counts by itself too, so take it away to test the image's own rect.
  button->SetEnabled(false);
  struct Case {
    glm::vec2 point;
    bool over;
  };
  // All four edges belong to the rect: its corners count, while a tenth of a pixel beyond does
  // not.
  const Case cases[] = {
      {kInside, true},        {{440, 910}, true},      {{640, 1010}, true}, {{640, 910}, true},
      {{439.9f, 950}, false}, {{500, 1010.1f}, false}, {kOutside, false},   {{-1, -1}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui().IsPointerOverUI(c.point), c.over) << c.point.x << "," << c.point.y;
  }
}

TEST_F(UiPointer, OnlyActiveRaycastTargetsCount) {
  button->SetEnabled(false);
  // It has no UIRect and therefore fills the canvas, so it covers the test point whenever it is
  // enabled. It starts disabled to keep the other cases about the image alone.
  UIText* caption =
      world.CreateObject("Caption", &canvasObject->transform()).AddComponent<UIText>();
  caption->SetEnabled(false);
  // Same size and centre as the button, so moving the button under it leaves the button beneath
  // the test point. Only the canvas being off can then explain the miss.
  SceneObject& sub = Panel(*canvasObject, "Sub", {200, 100});
  sub.AddComponent<Canvas>();

  struct Case {
    const char* name;
    std::function<void()> change;
    bool over;
  };
  // Each change is a function because it must run inside the loop, after the previous case has
  // been undone.
  const std::vector<Case> cases = {
      {"image as made", [] {}, true},
      {"raycastTarget off", [&] { image->raycastTarget = false; }, false},
      {"image disabled", [&] { image->SetEnabled(false); }, false},
      {"object inactive", [&] { buttonObject->SetActive(false); }, false},
      {"canvas disabled", [&] { canvas->SetEnabled(false); }, false},
      {"canvas object inactive", [&] { canvasObject->SetActive(false); }, false},
      {"text target instead",
       [&] {
         image->SetEnabled(false);
         caption->SetEnabled(true);
       },
       true},
      {"button alone, no image",
       [&] {
         image->SetEnabled(false);
         button->SetEnabled(true);
       },
       true},
      {"under a disabled nested canvas",
       [&] {
         buttonObject->transform().SetParent(&sub.transform(), false);
         sub.GetComponent<Canvas>()->SetEnabled(false);
       },
       false},
  };
  // A case that touches something new needs a matching line in the reset below; otherwise its
  // change carries over into the cases after it.
  for (const Case& c : cases) {
    c.change();
    EXPECT_EQ(ui().IsPointerOverUI(kInside), c.over) << c.name;
    // Back to the fixture's state.
    image->raycastTarget = true;
    image->SetEnabled(true);
    button->SetEnabled(false);
    caption->SetEnabled(false);
    buttonObject->SetActive(true);
    canvas->SetEnabled(true);
    canvasObject->SetActive(true);
    buttonObject->transform().SetParent(&canvasObject->transform(), false);
    sub.GetComponent<Canvas>()->SetEnabled(true);
  }
}

TEST_F(UiPointer, CanvasGroupsStopRaycastsButNotByFading) {
  SceneObject& panel = Panel(*canvasObject, "Panel", {1080, 1920});
  buttonObject->transform().SetParent(&panel.transform(), false);
  CanvasGroup* group = panel.AddComponent<CanvasGroup>();

  // A fully faded group leaves its graphics out of the drawing but they still take the touch.
  group->alpha = 0.0f;
  EXPECT_TRUE(ui().IsPointerOverUI(kInside));

  group->blocksRaycasts = false;
  EXPECT_FALSE(ui().IsPointerOverUI(kInside));
  EXPECT_EQ(ui().Raycast(kInside), nullptr);

  // A group that ignores its parents cuts the button off from the panel's setting, and its own
  // blocksRaycasts is on by default.
  CanvasGroup* own = buttonObject->AddComponent<CanvasGroup>();
  own->ignoreParentGroups = true;
  EXPECT_TRUE(ui().IsPointerOverUI(kInside));

  // Both go off together. Had the button's own group stayed on, it would shield the button and the
  // check could not show that a disabled group has no say.
  group->SetEnabled(false);
  own->SetEnabled(false);
  EXPECT_TRUE(ui().IsPointerOverUI(kInside));

  // Groups above the canvas's object reach into it too.
  SceneObject& holder = world.CreateObject("Holder");
  canvasObject->transform().SetParent(&holder.transform());
  holder.AddComponentWith<CanvasGroup>([](CanvasGroup& g) { g.blocksRaycasts = false; });
  EXPECT_FALSE(ui().IsPointerOverUI(kInside));
}

TEST_F(UiPointer, DownAndUpOnTheButtonClicksOnce) {
  struct Case {
    const char* name;
    glm::vec2 down, up;
    int clicks;
  };
  // The button ends at x = 640, so a release at 650 is 10 pixels outside and still clicks. The
  // slop applies to the release only after a press that began on the button.
  const Case cases[] = {
      {"down and up inside", kInside, {600, 1000}, 1},
      {"up just past the edge, within the slop", kInside, {650, 950}, 1},
      {"up far outside", kInside, kOutside, 0},
      {"down outside, up inside", kOutside, kInside, 0},
  };
  for (const Case& c : cases) {
    clicks = 0;
    Tap(c.down, c.up);
    EXPECT_EQ(clicks, c.clicks) << c.name;
  }
  clicks = 0;
  ui().PointerUp(kInside);  // an up with no down
  EXPECT_EQ(clicks, 0);
  // A finger whose up was lost and goes down again elsewhere has dropped its old press.
  ui().PointerDown(kInside);
  ui().PointerDown(kOutside);
  ui().PointerUp(kInside);
  EXPECT_EQ(clicks, 0);
}

TEST_F(UiPointer, LockedButtonsTakeTheTouchWithoutClicking) {
  // A locked button still stops the touch from reaching what lies behind it. Click called from
  // code is refused too and reports that by returning false.
  button->interactable = false;
  Tap(kInside, kInside);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(ui().IsPointerOverUI(kInside));
  EXPECT_FALSE(button->Click());

  // Unlocked again first, so that the next tap can only be held back by the canvas's group.
  button->interactable = true;
  canvasObject->AddComponentWith<CanvasGroup>([](CanvasGroup& g) { g.interactable = false; });
  Tap(kInside, kInside);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(ui().IsPointerOverUI(kInside));

  // The button's new group breaks the link to the canvas's group and is interactable by default,
  // so this tap is the first to count.
  buttonObject->AddComponentWith<CanvasGroup>([](CanvasGroup& g) { g.ignoreParentGroups = true; });
  Tap(kInside, kInside);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiPointer, TheTopmostTargetDecidesWhichButtonIsPressed) {
  // A caption inside the button passes its press on to the button.
  UIText* caption =
      world.CreateObject("Caption", &buttonObject->transform()).AddComponent<UIText>();
  // The raycast finds the caption, which fills the button, and the press then goes to the button
  // among its parents.
  Tap(kInside, kInside);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ui().Raycast(kInside), caption);

  // An image drawn over the button (a later sibling) swallows the touch.
  Panel(*canvasObject, "Blocker", {1080, 1920}).AddComponent<UIImage>();
  // The blocker is a sibling, not a child, so no button is found above it and the count stays at
  // 1.
  Tap(kInside, kInside);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiPointer, APressEndsWithoutAClickWhenTheButtonGoesAwayMeanwhile) {
  // Three endings for a held press: cancelled, released while the object is inactive, and released
  // after the object is destroyed. The object is reactivated each time so that the next round
  // starts with a usable button.
  ui().PointerDown(kInside);
  buttonObject->SetActive(false);
  buttonObject->SetActive(true);
  ui().PointerCancel();
  ui().PointerUp(kInside);
  EXPECT_EQ(clicks, 0);

  ui().PointerDown(kInside);
  buttonObject->SetActive(false);
  ui().PointerUp(kInside);
  buttonObject->SetActive(true);
  EXPECT_EQ(clicks, 0);

  ui().PointerDown(kInside);
  // The fixture's image, button and buttonObject pointers are dangling after this, so nothing
  // later in the test may touch them.
  world.DestroyNow(*buttonObject);
  ui().PointerUp(kInside);  // the press must not reach a deleted button
  EXPECT_EQ(clicks, 0);
}

TEST_F(UiPointer, FingersPressIndependently) {
  // The second argument tells fingers apart. Finger 2 going down and up elsewhere must neither end
  // nor complete the press held by finger 1.
  ui().PointerDown(kInside, 1);
  ui().PointerDown(kOutside, 2);
  ui().PointerUp(kOutside, 2);
  EXPECT_EQ(clicks, 0);
  ui().PointerUp(kInside, 1);
  EXPECT_EQ(clicks, 1);
}

// The other fields keep their defaults, so a down and an up made here are taken as the same
// finger.
InputEvent PointerFingerEvent(InputEventKind kind, glm::vec2 position) {
  InputEvent event;
  event.kind = kind;
  event.position = position;
  return event;
}

TEST_F(UiPointer, InputFingersClickButtonsAndKnowWhenTheyAreOverUi) {
  ui();  // made by the canvas already; the input system it hooked is the world's
  InputSystem& input = world.Service<InputSystem>();
  std::vector<bool> overGui;
  // The flag is read inside the handler, which shows that it is already filled in when listeners
  // are called.
  input.OnFingerDown.Add([&](const Finger& f) { overGui.push_back(f.isOverGui); });

  // Queued events are handled by the next Step, so nothing happens at Enqueue. The first tap spans
  // two steps; the second has its down and up in the same one.
  input.Enqueue(PointerFingerEvent(InputEventKind::FingerDown, kInside));
  world.Step(0.016f);
  input.Enqueue(PointerFingerEvent(InputEventKind::FingerUp, kInside));
  world.Step(0.016f);
  EXPECT_EQ(clicks, 1);

  input.Enqueue(PointerFingerEvent(InputEventKind::FingerDown, kOutside));
  input.Enqueue(PointerFingerEvent(InputEventKind::FingerUp, kOutside));
  world.Step(0.016f);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(overGui, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace engine
