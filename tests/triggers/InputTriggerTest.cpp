/*
 * Drives the key, touch and pointer components with made-up input. The helpers put raw events into
 * the world's input service, and the next world step hands them to the components, so the tests
 * alternate between queuing and stepping. Touch records write their index into one shared list,
 * which shows both which records matched and in what order. Where a remote switch matters, its
 * value comes from a temp file and has to be in place before the touch component starts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/CoreTypes.h"
#include "core/RemoteConfig.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/World.h"
#include "engine/services/RemoteSettings.h"
#include "tests/support/Frame.h"
#include "triggers/FingerSimulator.h"
#include "triggers/KeyEvent.h"
#include "triggers/TouchEvent.h"
#include "triggers/TouchSwitcher.h"

using engine::InputEvent;
using engine::InputEventKind;
using engine::KeyCode;
using Helpers::ScreenAreas;

namespace {

using testsupport::kFrame;
// The default screen is 540 pixels wide: the middle line is at x = 270.
constexpr glm::vec2 kLeft{100.0f, 300.0f};
constexpr glm::vec2 kRight{400.0f, 300.0f};
// Exactly on the dividing line, where a finger counts for both halves.
constexpr glm::vec2 kMiddle{270.0f, 300.0f};

class InputTriggerTest : public ::testing::Test {
 protected:
  engine::InputSystem& input() { return world.Service<engine::InputSystem>(); }
  // Queues the event and no more; a test has to step the world before a component can react.
  void Key(InputEventKind kind, KeyCode key) {
    InputEvent e;
    e.kind = kind;
    e.key = key;
    input().Enqueue(e);
  }
  void Finger(InputEventKind kind, int index, glm::vec2 at) {
    InputEvent e;
    e.kind = kind;
    e.index = index;
    e.position = at;
    input().Enqueue(e);
  }
  void Mouse(glm::vec2 at) {
    InputEvent e;
    e.kind = InputEventKind::MouseMove;
    e.position = at;
    input().Enqueue(e);
  }
  // Remote values as an offline fetch leaves them, then the remote settings component.
  void Remote(const std::string& json) {
    Core::RegisterCoreTypes(engine::Registry::Get());
    std::ofstream(file) << json;
    auto& remote = world.Service<engine::RemoteSettings>();
    engine::RemoteSettingsOptions options;
    options.defaultsFile = file;
    remote.Configure(options);
    remote.FetchConfigs({}, {});
    // Gives the fetch a frame to finish before the component that reads the values is added.
    world.Step(kFrame);
    world.CreateObject("Remote").AddComponent<RemoteConfig>();
  }
  // Adds the records in the order given. This happens before the component's first step, so it
  // starts with the full list.
  Helpers::TouchEvent& Touches(std::vector<std::pair<int, ScreenAreas>> records) {
    auto* t = world.CreateObject("Touches").AddComponent<Helpers::TouchEvent>();
    for (std::size_t i = 0; i < records.size(); ++i) {
      t->events.emplace_back();
      t->events.back().requiredTouchCount = records[i].first;
      t->events.back().screenArea = records[i].second;
      // Keeps the index and not a pointer to the record, because adding the next record may move
      // the earlier ones.
      t->events.back().touchEvent.AddListener([this, i] { fired.push_back(static_cast<int>(i)); });
    }
    return *t;
  }

  // Removing a file that does not exist just returns false, so tests that never call Remote need
  // no special case.
  void TearDown() override { std::filesystem::remove(file); }

  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("ff_input_remote_" + std::to_string(::getpid()) + ".json");
  engine::World world;
  std::vector<int> fired;
};

TEST_F(InputTriggerTest, KeyCombinationFiresOnceWhenAFullyHeldKeyIsLetGo) {
  auto* combo =
      world.CreateObject("Combo").AddComponentWith<Helpers::KeyEvent>([](Helpers::KeyEvent& k) {
        k.keys = {KeyCode::A, KeyCode::B};
      });
  // With no keys listed, "all keys are held" is true of nothing at all; this component checks that
  // such a list does not fire.
  auto* none = world.CreateObject("None").AddComponent<Helpers::KeyEvent>();
  int presses = 0, emptyPresses = 0;
  combo->keyPress.AddListener([&] { ++presses; });
  none->keyPress.AddListener([&] { ++emptyPresses; });

  Key(InputEventKind::KeyDown, KeyCode::A);
  Key(InputEventKind::KeyDown, KeyCode::B);
  world.Step(kFrame);
  EXPECT_EQ(presses, 0);  // holding is not enough
  Key(InputEventKind::KeyUp, KeyCode::B);
  world.Step(kFrame);
  EXPECT_EQ(presses, 1);
  // A frame without events, so that the release of B is over before A is let go.
  world.Step(kFrame);
  Key(InputEventKind::KeyUp, KeyCode::A);  // B no longer held
  world.Step(kFrame);
  EXPECT_EQ(presses, 1);

  // Both let go in one frame: still one press.
  Key(InputEventKind::KeyDown, KeyCode::A);
  Key(InputEventKind::KeyDown, KeyCode::B);
  world.Step(kFrame);
  Key(InputEventKind::KeyUp, KeyCode::A);
  Key(InputEventKind::KeyUp, KeyCode::B);
  world.Step(kFrame);
  // One more than before, though two keys were released: the press belongs to the combination and
  // not to each key.
  EXPECT_EQ(presses, 2);
  EXPECT_EQ(emptyPresses, 0);
}

// Example, "two right": the first finger makes a count of 1 and fires records 0 and 3, the second
// makes 2 with both on the right and fires record 1. In "left then right" the second finger fires
// nothing, as the two are not on the same half. A third finger matches no record, since counts are
// compared for equality.
TEST_F(InputTriggerTest, TouchRecordsMatchFingerCountAndScreenHalf) {
  struct Case {
    const char* name;
    std::vector<glm::vec2> fingers;  // put down one per frame
    std::vector<int> fired;          // record indices, in order
  };
  // Records: 0 (1, All), 1 (2, Right), 2 (2, Left), 3 (1, Right).
  const std::vector<Case> cases = {
      {"one left", {kLeft}, {0}},
      {"one right", {kRight}, {0, 3}},
      {"two right", {kRight, kRight}, {0, 3, 1}},
      {"left then right", {kLeft, kRight}, {0}},
      {"right then left", {kRight, kLeft}, {0, 3}},
      {"middle counts for both halves", {kMiddle, kMiddle}, {0, 3, 1, 2}},
      {"three fingers", {kRight, kRight, kRight}, {0, 3, 1}},
  };
  Touches({{1, ScreenAreas::All},
           {2, ScreenAreas::Right},
           {2, ScreenAreas::Left},
           {1, ScreenAreas::Right}});
  // Set up before the first step, because the warning is logged when the component starts.
  engine::LogCapture log;
  world.Step(kFrame);
  // Without remote settings the tools stay on, after the missing-instance warning.
  EXPECT_TRUE(
      log.Has(engine::LogLevel::Warning, "There is no instance of RemoteConfig in the scene"));
  for (const Case& c : cases) {
    fired.clear();
    for (std::size_t i = 0; i < c.fingers.size(); ++i) {
      // One finger per frame, so that a count of 1 is seen before the second finger makes it 2.
      Finger(InputEventKind::FingerDown, static_cast<int>(i), c.fingers[i]);
      world.Step(kFrame);
    }
    EXPECT_EQ(fired, c.fired) << c.name;
    for (std::size_t i = 0; i < c.fingers.size(); ++i)
      Finger(InputEventKind::FingerUp, static_cast<int>(i), c.fingers[i]);
    // One frame for the releases and one without events, so that the next case starts from no
    // touches.
    world.Step(kFrame);
    world.Step(kFrame);
  }
}

TEST_F(InputTriggerTest, TouchSwitcherFlipsItsObjectsOwnFlag) {
  engine::SceneObject& parent = world.CreateObject("Parent");
  engine::SceneObject& panel = world.CreateObject("Panel", &parent.transform());
  auto* switcher = world.CreateObject("Switcher").AddComponent<Helpers::TouchSwitcher>();
  switcher->switchers.push_back({.requiredTouchCount = 1, .switchObject = &panel});
  // It has the same touch count as the record before it, so each touch meets the fault and the
  // panel must flip all the same.
  switcher->switchers.push_back(
      {.requiredTouchCount = 1, .switchObject = nullptr});  // no object: a set-up fault
  engine::LogCapture log;
  world.Step(kFrame);
  // Makes the panel inactive in the hierarchy while its own flag is still true. A switcher that
  // read the hierarchy state would turn the flag on at the first touch instead of off.
  parent.SetActive(false);

  const std::vector<bool> expected = {false, true};
  for (bool activeAfter : expected) {
    Finger(InputEventKind::FingerDown, 0, kLeft);
    world.Step(kFrame);
    EXPECT_EQ(panel.activeSelf(), activeAfter);
    Finger(InputEventKind::FingerUp, 0, kLeft);
    world.Step(kFrame);
    world.Step(kFrame);
  }
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "TouchSwitcher: switchObject missing"));
}

TEST_F(InputTriggerTest, TouchToolsSwitchedOffRemotelyRemoveThemselves) {
  // Comes before the touch component is made, which looks at the switch when it starts.
  Remote(R"({"touchToolsEnabled": false})");
  auto& touches = Touches({{1, ScreenAreas::All}});
  // Kept now because the component removes itself in the next step, after which the reference to
  // it is no longer valid.
  engine::SceneObject& holder = touches.sceneObject();
  world.Step(kFrame);
  EXPECT_EQ(holder.GetComponent<Helpers::TouchEvent>(), nullptr);
  Finger(InputEventKind::FingerDown, 0, kLeft);
  world.Step(kFrame);
  EXPECT_TRUE(fired.empty());
  EXPECT_NE(world.FindObject("Touches"), nullptr);  // the object stays
}

TEST_F(InputTriggerTest, DestroyedTouchStopsListening) {
  Remote(R"({"touchToolsEnabled": true})");
  auto& touches = Touches({{1, ScreenAreas::All}});
  world.Step(kFrame);
  Finger(InputEventKind::FingerDown, 0, kLeft);
  world.Step(kFrame);
  EXPECT_EQ(fired, std::vector<int>{0});
  world.Destroy(touches);
  Finger(InputEventKind::FingerUp, 0, kLeft);
  world.Step(kFrame);
  // A single new touch fits the record again, so a listener left behind would add a second 0 to
  // the list.
  Finger(InputEventKind::FingerDown, 1, kLeft);
  world.Step(kFrame);  // must not call into the destroyed component
  EXPECT_EQ(fired, std::vector<int>{0});
}

// The share of the way per frame is speed times delta: 10 / 60 is a sixth, and a sixth of (600,
// 300) is (100, 50). At 0.1 s the share is 1, and above that it is held at 1 so that the picture
// does not overshoot.
TEST_F(InputTriggerTest, FingerPictureFollowsThePointerOnlyWhileTheKeyIsHeld) {
  struct Case {
    float delta;
    glm::vec3 after;
  };
  // From (0, 0, 5) towards the pointer at (600, 300) with FollowSpeed 10.
  const std::vector<Case> cases = {
      {1.0f / 60.0f, {100.0f, 50.0f, 0.0f}},  // a sixth of the way
      {0.1f, {600.0f, 300.0f, 0.0f}},         // jumps onto the pointer
      {0.5f, {600.0f, 300.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    engine::SceneObject& picture = world.CreateObject("Finger");
    picture.transform().SetPosition({0.0f, 0.0f, 5.0f});
    picture.AddComponent<Helpers::FingerSimulator>();
    Mouse({600.0f, 300.0f});
    world.Step(c.delta);  // started, key not held: nothing moves
    EXPECT_EQ(picture.transform().position(), glm::vec3(0.0f, 0.0f, 5.0f));
    Key(InputEventKind::KeyDown, KeyCode::LeftShift);
    world.Step(c.delta);
    const glm::vec3 at = picture.transform().position();
    EXPECT_NEAR(at.x, c.after.x, 1e-3f) << c.delta;
    EXPECT_NEAR(at.y, c.after.y, 1e-3f) << c.delta;
    // Depth is not blended like x and y: it goes from 5 to 0 in the first moving frame, even when
    // that covers just a sixth of the way.
    EXPECT_EQ(at.z, 0.0f);
    // The input state is shared by the cases; with the key still down, the next picture would move
    // in its first frame.
    Key(InputEventKind::KeyUp, KeyCode::LeftShift);
    world.Step(c.delta);
    world.Destroy(picture);
    world.Step(c.delta);
  }
}

}  // namespace
