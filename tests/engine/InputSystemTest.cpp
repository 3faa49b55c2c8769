/*
 * Queues raw input events, steps a world and checks what game code then sees: finger callbacks and
 * records, key and button edges, and log lines. The InputFingers fixture queues events through
 * Down, Move and Up, while its handlers write a trace that Step clears beforehand and returns
 * afterwards. InputGate adds a TouchInput component, whose enabled and active state decides
 * whether fingers get through; keys are shown to pass regardless. Queued events take effect inside
 * World::Step, so the tests queue first, then step, then read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/input/TouchInput.h"
#include "engine/scene/World.h"
#include "tests/support/Frame.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Trace = std::vector<std::string>;

using testsupport::kFrame;

InputEvent FingerEvent(InputEventKind kind, int index, glm::vec2 position) {
  InputEvent e;
  e.kind = kind;
  e.index = index;
  e.position = position;
  return e;
}

// Notes "Update" when the game's frame reaches component updates.
class UpdateProbe : public Component {
 public:
  explicit UpdateProbe(Trace& trace) : _trace(trace) {}

 protected:
  void Update() override { _trace.push_back("Update"); }

 private:
  // This is the same trace the finger handlers write to, which puts component updates and finger
  // events into one order.
  Trace& _trace;
};

// The handlers capture this and write to trace and updates, so both are declared before the world
// and outlive it. The input reference comes after the world because it is taken from it.
class InputFingers : public ::testing::Test {
 protected:
  InputFingers() {
    input.OnFingerDown.Add([this](const Finger& f) { Note("down", f); });
    input.OnFingerUpdate.Add([this](const Finger& f) { Note("update", f); });
    input.OnFingerUp.Add([this](const Finger& f) { Note("up", f); });
  }
  void Down(int i, glm::vec2 p) { input.Enqueue(FingerEvent(InputEventKind::FingerDown, i, p)); }
  void Move(int i, glm::vec2 p) { input.Enqueue(FingerEvent(InputEventKind::FingerMove, i, p)); }
  void Up(int i, glm::vec2 p) { input.Enqueue(FingerEvent(InputEventKind::FingerUp, i, p)); }
  void Note(const char* what, const Finger& f) {
    trace.push_back(std::string(what) + " " + std::to_string(f.index));
    // The record is copied so that a test can still read it after the step has ended.
    if (std::string(what) == "update") updates.push_back(f);
  }
  // The frame's trace, cleared for the next.
  Trace Step(float delta = kFrame) {
    // Clearing before the step, not after it, leaves trace and updates readable until the next
    // call.
    trace.clear();
    updates.clear();
    world.Step(delta);
    return trace;
  }

  Trace trace;
  std::vector<Finger> updates;  // this frame's OnFingerUpdate records
  World world;
  InputSystem& input = world.Service<InputSystem>();
};

TEST_F(InputFingers, DraggedFingerReportsEachFramesMovementAsDelta) {
  Down(0, {100, 100});
  Step();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].screenDelta, glm::vec2(0, 0));

  // Moves within one frame add up; dragging past the screen's edge keeps the real positions.
  const std::vector<std::vector<glm::vec2>> movesPerFrame = {
      {{110, 95}}, {{60, 95}, {-30, 95}}, {}, {{-30, 1200}}};
  // The second frame goes from 110 by way of 60 to -30, so its delta is -140. The third has no
  // moves and reports zero, and the last climbs from 95 to 1200, which is 1105.
  const std::vector<glm::vec2> expectedDelta = {{10, -5}, {-140, 0}, {0, 0}, {0, 1105}};
  for (std::size_t frame = 0; frame < movesPerFrame.size(); ++frame) {
    // Copied before the step, because Step clears updates.
    const glm::vec2 before = updates[0].screenPosition;
    for (glm::vec2 p : movesPerFrame[frame])
      Move(0, p);
    Step();
    ASSERT_EQ(updates.size(), 1u) << "frame " << frame;
    EXPECT_EQ(updates[0].screenDelta, expectedDelta[frame]) << "frame " << frame;
    EXPECT_EQ(updates[0].lastScreenPosition, before) << "frame " << frame;
    EXPECT_EQ(updates[0].startScreenPosition, glm::vec2(100, 100));
  }
  EXPECT_EQ(input.GetFingers()[0].screenPosition, glm::vec2(-30, 1200));
}

TEST_F(InputFingers, EventsRunDownThenUpdateThenUpBeforeComponentUpdates) {
  world.CreateObject("probe").AddComponent<UpdateProbe>(trace);
  Step();  // the probe starts

  Down(0, {10, 10});
  EXPECT_THAT(Step(), ElementsAre("down 0", "update 0", "Update"));
  EXPECT_THAT(Step(), ElementsAre("update 0", "Update"));
  // Within one frame: all downs, then every finger's update, then all ups.
  Up(0, {12, 10});
  // Queued after the lift of finger 0, yet its down is reported first: the phase decides the
  // order, not the place in the queue.
  Down(1, {50, 50});
  EXPECT_THAT(Step(), ElementsAre("down 1", "update 0", "update 1", "up 0", "Update"));
  EXPECT_THAT(Step(), ElementsAre("update 1", "Update"));
  // A tap within one frame still gets all three.
  Up(1, {50, 50});
  Down(2, {70, 70});
  Up(2, {70, 70});
  EXPECT_THAT(Step(), ElementsAre("down 2", "update 1", "update 2", "up 1", "up 2", "Update"));
  EXPECT_THAT(Step(), ElementsAre("Update"));
}

// A lifted finger stays in the list for the frame of its lift, with up set and the lift's own
// movement counted (15 - 10 = 5). The next step drops it.
TEST_F(InputFingers, LiftingFingerIsReportedThroughItsLastFrameOnly) {
  Down(0, {10, 10});
  Step();
  Up(0, {15, 10});
  Step();
  ASSERT_EQ(input.GetFingers().size(), 1u);
  EXPECT_TRUE(input.GetFingers()[0].up);
  EXPECT_EQ(input.GetFingers()[0].screenDelta, glm::vec2(5, 0));
  Step();
  EXPECT_THAT(input.GetFingers(), IsEmpty());
}

// The down frame counts as age 0, so its 0.1 seconds are left out and the later steps add 0.1 +
// 0.25 = 0.35. Time scale 0 shows that scaled time plays no part.
TEST_F(InputFingers, AgeCountsUnscaledSecondsFromTheDownFrame) {
  world.time().SetTimeScale(0.0f);
  Down(0, {10, 10});
  Step(0.1f);
  EXPECT_FLOAT_EQ(input.GetFingers()[0].age, 0.0f);
  Step(0.1f);
  Step(0.25f);
  EXPECT_FLOAT_EQ(input.GetFingers()[0].age, 0.35f);
}

TEST_F(InputFingers, OverGuiFlagComesFromTheScreenUiTest) {
  Down(0, {10, 10});
  Down(1, {500, 900});
  Step();
  EXPECT_FALSE(input.GetFingers()[1].isOverGui);  // no test set: never over a control

  // Both fingers are already down when the test is set, so the flag has to be worked out again for
  // held fingers and not just at the down.
  input.SetOverGuiTest([](glm::vec2 p) { return p.y > 800; });
  Step();
  EXPECT_FALSE(input.GetFingers()[0].isOverGui);
  EXPECT_TRUE(input.GetFingers()[1].isOverGui);
  const auto outsideGui = input.GetFingers(/*ignoreIfOverGui=*/true);
  ASSERT_EQ(outsideGui.size(), 1u);
  EXPECT_EQ(outsideGui[0].index, 0);

  Move(1, {500, 100});  // dragged off the control
  Step();
  EXPECT_EQ(input.GetFingers(true).size(), 2u);
}

TEST_F(InputFingers, QuickTapsNearTheLastOneCountUp) {
  struct Case {
    const char* what;
    int framesBetween;  // frames between the first tap's lift and the second's down
    glm::vec2 secondAt;
    int framesHeld;  // the first tap's frames on the screen after its down frame
    int expectedTapCount;
  };
  // Steps of kFrame last about a sixtieth of a second. The lift and the second down each take a
  // step of their own, so 3 frames between make a gap of 4 steps, about 0.07 seconds, and 30 make
  // 31, about 0.52. Holding for 40 frames puts 41 steps, about 0.68 seconds, between down and
  // lift. The near tap is 5 pixels away, the far one 200.
  const Case cases[] = {
      {"quick and near", 3, {105, 100}, 2, 2},
      {"too late", 30, {105, 100}, 2, 1},
      {"too far", 3, {300, 100}, 2, 1},
      {"first was a long press", 3, {105, 100}, 40, 1},
  };
  for (const Case& c : cases) {
    // Each case gets its own world, so no earlier tap can add to the count.
    World w;
    InputSystem& in = w.Service<InputSystem>();
    in.Enqueue(FingerEvent(InputEventKind::FingerDown, 0, {100, 100}));
    w.Step(kFrame);
    for (int i = 0; i < c.framesHeld; ++i)
      w.Step(kFrame);
    in.Enqueue(FingerEvent(InputEventKind::FingerUp, 0, {100, 100}));
    w.Step(kFrame);
    for (int i = 0; i < c.framesBetween; ++i)
      w.Step(kFrame);
    in.Enqueue(FingerEvent(InputEventKind::FingerDown, 0, c.secondAt));
    w.Step(kFrame);
    // The first tap's finger has left the list by now, so the single entry is the second tap.
    ASSERT_EQ(in.GetFingers().size(), 1u) << c.what;
    EXPECT_EQ(in.GetFingers()[0].tapCount, c.expectedTapCount) << c.what;
  }
}

// Malformed events are refused with an error each, while a move or lift for a finger that is not
// down is dropped without a word. Four bad events therefore leave two log lines.
TEST_F(InputFingers, BadOrStrayEventsMakeNoFingers) {
  LogCapture log;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Down(0, {nan, 10});
  Down(-1, {10, 10});
  Move(3, {10, 10});  // never went down
  Up(4, {10, 10});
  EXPECT_THAT(Step(), IsEmpty());
  EXPECT_TRUE(
      log.Has(LogLevel::Error,
              "Input event fingerDown refused: its position is not a pair of finite numbers"));
  EXPECT_TRUE(
      log.Has(LogLevel::Error, "Input event fingerDown refused: its finger index is negative"));
  EXPECT_EQ(log.Count(), 2u);

  Down(0, {10, 10});
  Down(0, {20, 10});  // a repeated down moves the finger it names
  EXPECT_THAT(Step(), ElementsAre("down 0", "update 0"));
  EXPECT_EQ(updates[0].screenPosition, glm::vec2(20, 10));
}

TEST_F(InputFingers, FingersBeyondTenAreIgnoredWithOneWarning) {
  LogCapture log;
  // Indexes 0 to 10 make eleven downs, one more than the limit, so finger 10 is the one left out.
  for (int i = 0; i < 11; ++i)
    Down(i, {10.0f * i, 10});
  Step();
  EXPECT_EQ(input.GetFingers().size(), 10u);
  EXPECT_EQ(input.GetFingers().back().index, 9);
  Move(10, {50, 50});  // the ignored finger's moves and lift change nothing
  Up(10, {50, 50});
  // Still one too many, but the warning is not repeated.
  Down(11, {60, 60});
  EXPECT_EQ(Step().size(), 10u);  // an update for each held finger, nothing else
  EXPECT_EQ(input.GetFingers().back().index, 9);
  EXPECT_EQ(log.Count(), 1u);
  EXPECT_TRUE(
      log.Has(LogLevel::Warning, "More than 10 fingers held at once; the extra ones are ignored"));

  Up(0, {0, 10});  // a lift makes room for the next down
  // This step reports the lift of finger 0. By the next one it is off the list, and finger 12
  // brings the count back to ten.
  Step();
  Down(12, {70, 70});
  Step();
  EXPECT_EQ(input.GetFingers().size(), 10u);
  EXPECT_EQ(input.GetFingers().back().index, 12);
  EXPECT_EQ(log.Count(), 1u);
}

// Touch gating by the scene's TouchInput component.
class InputGate : public InputFingers {
 protected:
  // The base fixture has built the world by the time this runs, so the component can be created in
  // the initializer list.
  InputGate() : touch(*world.CreateObject("input").AddComponent<TouchInput>()) {}
  TouchInput& touch;
};

TEST_F(InputGate, DisabledTouchInputLetsNoFingerThrough) {
  touch.SetEnabled(false);
  Down(0, {100, 100});
  EXPECT_THAT(Step(), IsEmpty());
  EXPECT_FALSE(input.isTouchAllowed());
  EXPECT_THAT(input.GetFingers(), IsEmpty());
  // Fingers are followed even while touch is off. This move to 120 is not reported, but the later
  // one to 125 gives a delta of 5 and not 25.
  Move(0, {120, 100});
  EXPECT_THAT(Step(), IsEmpty());

  // Back on: the held finger goes on with this frame's own delta, without a second down.
  touch.SetEnabled(true);
  Move(0, {125, 100});
  EXPECT_THAT(Step(), ElementsAre("update 0"));
  EXPECT_EQ(updates[0].screenDelta, glm::vec2(5, 0));

  touch.sceneObject().SetActive(false);  // an inactive object counts as off too
  Up(0, {125, 100});
  EXPECT_THAT(Step(), IsEmpty());
}

// The down is noted, but the update that would follow it in the same frame is held back, so the
// gate is looked at again between events.
TEST_F(InputGate, SwitchingTouchOffInAHandlerStopsTheFramesRemainingEvents) {
  input.OnFingerDown.Add([this](const Finger&) { touch.SetEnabled(false); });
  Down(0, {100, 100});
  EXPECT_THAT(Step(), ElementsAre("down 0"));
}

TEST(InputKeys, KeyAndButtonEdgesLastOneFrame) {
  World world;
  InputSystem& input = world.Service<InputSystem>();
  // One event carries both a key and a button, and its kind decides which of them counts. That
  // lets each row check keys and buttons together.
  auto send = [&](InputEventKind kind) {
    InputEvent e;
    e.kind = kind;
    e.key = KeyCode::Space;
    e.index = 1;  // right button
    e.position = {40, 30};
    input.Enqueue(e);
  };
  using K = InputEventKind;
  struct Frame {
    std::vector<K> sent;
    bool held, down, up;
  };
  // An edge shows for one frame. In the last row press and release share a frame, so both edges
  // are set although nothing is held at its end.
  const Frame frames[] = {
      {{K::KeyDown, K::MouseDown}, true, true, false},
      {{}, true, false, false},
      {{K::KeyDown, K::MouseDown}, true, false, false},  // repeats while held are no new edge
      {{K::KeyUp, K::MouseUp}, false, false, true},
      {{}, false, false, false},
      {{K::KeyDown, K::KeyUp, K::MouseDown, K::MouseUp}, false, true, true},
  };
  int n = 0;
  for (const Frame& f : frames) {
    for (K kind : f.sent)
      send(kind);
    world.Step(kFrame);
    EXPECT_EQ(input.GetKey(KeyCode::Space), f.held) << "frame " << n;
    EXPECT_EQ(input.GetKeyDown(KeyCode::Space), f.down) << "frame " << n;
    EXPECT_EQ(input.GetKeyUp(KeyCode::Space), f.up) << "frame " << n;
    EXPECT_EQ(input.GetMouseButton(1), f.held) << "frame " << n;
    EXPECT_EQ(input.GetMouseButtonDown(1), f.down) << "frame " << n;
    EXPECT_EQ(input.GetMouseButtonUp(1), f.up) << "frame " << n;
    EXPECT_FALSE(input.GetKey(KeyCode::A));
    EXPECT_FALSE(input.GetMouseButton(0));
    ++n;
  }
  // No MouseMove was sent, so the position was taken from the other events.
  EXPECT_EQ(input.mousePosition(), glm::vec2(40, 30));
  // Asking for a button beyond 0 to 2 answers false.
  EXPECT_FALSE(input.GetMouseButton(7));
}

TEST(InputKeys, KeysAndMouseAreNotGatedByTouchInput) {
  World world;
  InputSystem& input = world.Service<InputSystem>();
  world.CreateObject("input").AddComponent<TouchInput>()->SetEnabled(false);
  InputEvent key;
  key.kind = InputEventKind::KeyDown;
  key.key = KeyCode::Escape;
  input.Enqueue(key);
  world.Step(kFrame);
  EXPECT_TRUE(input.GetKeyDown(KeyCode::Escape));
}

}  // namespace
}  // namespace engine
