/*
 * Drives coroutines owned by components through a world stepped frame by frame, and checks in
 * which frame they resume, stop or are refused. A routine runs inside StartRoutine up to its first
 * wait, and later Steps resume it between Update and LateUpdate. The test coroutines report
 * through references to traces and counters held by the test, so those must outlive the routine.
 * Most tests start one or more routines, call Step, then compare the records and the world's
 * routine count.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using Trace = std::vector<std::string>;

// Lets a test run its own code inside the frame's Update and LateUpdate, to place events before or
// after the routine pass.
class Host : public Component {
 public:
  std::function<void()> onUpdate;
  std::function<void()> onLateUpdate;

 protected:
  void Update() override {
    // Calls a copy, so a hook that replaces or clears itself does not destroy the function while
    // it runs. An empty hook is skipped.
    if (auto act = onUpdate) act();
  }
  void LateUpdate() override {
    if (auto act = onLateUpdate) act();
  }
};

// Records the frame of every step: "label@frame".
Routine Steps(Trace& trace, const World& world, std::string label, int waits) {
  // Runs before the first wait, so it carries the frame of the start: 0 if no Step came before.
  // The label is taken by value because the coroutine outlives the call that made it, while trace
  // and world must outlive the coroutine.
  trace.push_back(label + "@" + std::to_string(world.time().frameCount()));
  for (int i = 0; i < waits; ++i) {
    co_await NextFrame();
    trace.push_back(label + "@" + std::to_string(world.time().frameCount()));
  }
}

// Has no end of its own, so it leaves the world only by being stopped. The part before the first
// wait counts nothing, so frames is the number of times it was resumed.
Routine CountRoutineFrames(int& frames) {
  while (true) {
    co_await NextFrame();
    ++frames;
  }
}

class RoutineTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so world must stay above host, which is made
  // from it. Trace stands above world and is therefore destroyed after it.
  RoutineTest() : host(*world.CreateObject("host").AddComponent<Host>()) {}
  Trace trace;
  World world;
  Host& host;
};

TEST_F(RoutineTest, RunsAtOnceUpToFirstWaitThenOncePerFrame) {
  host.StartRoutine(Steps(trace, world, "r", 2));
  EXPECT_THAT(trace, ElementsAre("r@0"));
  EXPECT_EQ(world.routineCount(), 1u);
  world.Step(0.01f);
  world.Step(0.01f);
  EXPECT_THAT(trace, ElementsAre("r@0", "r@1", "r@2"));
  EXPECT_EQ(world.routineCount(), 0u);  // finished
  world.Step(0.01f);
  EXPECT_THAT(trace, ElementsAre("r@0", "r@1", "r@2"));
}

TEST_F(RoutineTest, ResumesAfterUpdateAndBeforeLateUpdate) {
  host.onUpdate = [&] { trace.push_back("update"); };
  host.onLateUpdate = [&] { trace.push_back("late"); };
  host.StartRoutine(Steps(trace, world, "r", 1));
  world.Step(0.01f);
  world.Step(0.01f);
  // In frame 1 the routine falls between the two hooks. In frame 2 it has already finished, so
  // only the hooks are left.
  EXPECT_THAT(trace, ElementsAre("r@0", "update", "r@1", "late", "update", "late"));
}

TEST_F(RoutineTest, RoutineThatNeverWaitsFinishesAtOnce) {
  const RoutineId id = host.StartRoutine(Steps(trace, world, "r", 0));
  EXPECT_THAT(trace, ElementsAre("r@0"));
  EXPECT_EQ(world.routineCount(), 0u);
  host.StopRoutine(id);  // stale: ignored
  world.Step(0.01f);
}

// Every kind of wait that could be over at once still lasts one frame.
Routine ShortWaits(Trace& trace, const World& world) {
  const auto note = [&](const char* what) {
    trace.push_back(std::string(what) + "@" + std::to_string(world.time().frameCount()));
  };
  co_await NextFrame();
  note("next");
  // Zero seconds, a negative time and a condition that is already true would each be over at once,
  // yet each must cost a frame.
  co_await Seconds(0.0f);
  note("seconds");
  co_await RealSeconds(-1.0f);
  note("real");
  co_await Until([] { return true; });
  note("until");
}

TEST_F(RoutineTest, EveryWaitLastsAtLeastOneFrame) {
  // Started in Update, so the routine pass of the same frame must not resume it.
  host.onUpdate = [&] {
    // Starts the routine once, in frame 1. Its four waits then end in frames 2 to 5, and the sixth
    // step shows that nothing more follows.
    if (world.time().frameCount() == 1) host.StartRoutine(ShortWaits(trace, world));
  };
  for (int i = 0; i < 6; ++i) {
    world.Step(0.01f);
  }
  EXPECT_THAT(trace, ElementsAre("next@2", "seconds@3", "real@4", "until@5"));
}

Routine WaitSeconds(std::int64_t& resumedAt, const World& world, float seconds, bool real) {
  if (real) {
    co_await RealSeconds(seconds);
  } else {
    co_await Seconds(seconds);
  }
  resumedAt = world.time().frameCount();
}

// Real waits ignore the time scale. With steps of 0.25 and a scale of 0.5 the scaled clock gains
// 0.125 a frame, so one second takes 8 frames, while a real wait takes 4.
struct SecondsCase {
  float seconds;
  float delta;
  float timeScale;
  bool real;
  std::int64_t resumeFrame;  // -1: not within 40 frames
};

class SecondsWait : public RoutineTest, public ::testing::WithParamInterface<SecondsCase> {};

TEST_P(SecondsWait, ResumesInFirstFrameItsClockReachesTheEnd) {
  const SecondsCase& c = GetParam();
  world.time().SetTimeScale(c.timeScale);
  std::int64_t resumedAt = -1;
  host.StartRoutine(WaitSeconds(resumedAt, world, c.seconds, c.real));
  // The limit of 40 ends the case with scale 0, whose clock stands still, and leaves the result at
  // -1.
  for (int i = 0; i < 40 && resumedAt < 0; ++i) {
    world.Step(c.delta);
  }
  EXPECT_EQ(resumedAt, c.resumeFrame);
}

// Steps of 0.25 and 0.125 are exact in binary, so their sums reach 1 without rounding. A wait of
// 0.3 is not over at 0.25 and ends at 0.5, in frame 2.
INSTANTIATE_TEST_SUITE_P(Routine, SecondsWait,
                         ::testing::Values(SecondsCase{1.0f, 0.25f, 1.0f, false, 4},
                                           SecondsCase{1.0f, 0.125f, 1.0f, false, 8},
                                           SecondsCase{0.3f, 0.25f, 1.0f, false, 2},
                                           SecondsCase{1.0f, 0.25f, 2.0f, false, 2},
                                           SecondsCase{1.0f, 0.25f, 0.5f, false, 8},
                                           SecondsCase{1.0f, 0.25f, 0.0f, false, -1},
                                           SecondsCase{1.0f, 0.25f, 1.0f, true, 4},
                                           SecondsCase{1.0f, 0.25f, 2.0f, true, 4},
                                           SecondsCase{1.0f, 0.25f, 0.0f, true, 4},
                                           // Clamped real steps of a third of a second.
                                           SecondsCase{1.0f, 10.0f, 1.0f, true, 3},
                                           SecondsCase{1.0f, 10.0f, 1.0f, false, 3}));

Routine WaitUntil(std::int64_t& resumedAt, const World& world, const bool& flag, int& checks) {
  co_await Until([&] {
    ++checks;
    return flag;
  });
  resumedAt = world.time().frameCount();
}

TEST_F(RoutineTest, UntilChecksOncePerFrameFromTheNextFrame) {
  bool flag = false;
  int checks = 0;
  std::int64_t resumedAt = -1;
  host.StartRoutine(WaitUntil(resumedAt, world, flag, checks));
  // The condition is not tried at the start, even though the routine has already run up to its
  // wait.
  EXPECT_EQ(checks, 0);
  world.Step(0.01f);
  world.Step(0.01f);
  EXPECT_EQ(checks, 2);
  flag = true;
  world.Step(0.01f);
  EXPECT_EQ(resumedAt, 3);
  world.Step(0.01f);
  // Once the condition has held it is not asked again: two checks while false, one when true.
  EXPECT_EQ(checks, 3);
}

TEST_F(RoutineTest, DestroyStopsRoutinesAtFrameEndAndDestroyNowAtOnce) {
  int later = 0;
  int now = 0;
  auto* other = world.CreateObject("other").AddComponent<Host>();
  host.StartRoutine(CountRoutineFrames(later));
  other->StartRoutine(CountRoutineFrames(now));

  world.Destroy(host);
  world.DestroyNow(*other);
  // DestroyNow took the other routine at once. Destroy leaves the host's in place until the frame
  // ends.
  EXPECT_EQ(world.routineCount(), 1u);
  world.Step(0.01f);  // the destroyed one still runs in its last frame
  world.Step(0.01f);
  EXPECT_EQ(later, 1);
  EXPECT_EQ(now, 0);
  EXPECT_EQ(world.routineCount(), 0u);
}

// Deactivating a parent stops the child's routine as well, and activating it again does not bring
// either back: both counters stay at 0.
TEST_F(RoutineTest, DeactivationStopsRoutinesOfTheSubtreeForGood) {
  SceneObject& child = world.CreateObject("child", &host.transform());
  int own = 0;
  int childs = 0;
  host.StartRoutine(CountRoutineFrames(own));
  child.AddComponent<Host>()->StartRoutine(CountRoutineFrames(childs));

  host.sceneObject().SetActive(false);
  EXPECT_EQ(world.routineCount(), 0u);
  host.sceneObject().SetActive(true);
  world.Step(0.01f);
  EXPECT_EQ(own, 0);
  EXPECT_EQ(childs, 0);
}

// Disabling the component is not the same as deactivating its object, which refuses new routines.
TEST_F(RoutineTest, DisabledComponentCanStillStartRoutines) {
  host.SetEnabled(false);
  int frames = 0;
  EXPECT_TRUE(host.StartRoutine(CountRoutineFrames(frames)));
  world.Step(0.01f);
  EXPECT_EQ(frames, 1);
}

// The id is taken by reference because StartRoutine returns it only after the body has run to its
// first wait. It is read after that wait, when the caller has stored it.
Routine StopSelf(Host& host, RoutineId& id, int& after) {
  co_await NextFrame();
  host.StopRoutine(id);
  co_await NextFrame();  // stopped routines end at their next wait
  ++after;
}

TEST_F(RoutineTest, StopRoutineFromInsideItself) {
  RoutineId id;
  int after = 0;
  id = host.StartRoutine(StopSelf(host, id, after));
  world.Step(0.01f);
  EXPECT_EQ(world.routineCount(), 0u);
  world.Step(0.01f);
  EXPECT_EQ(after, 0);
}

// Switches the object off while StartRoutine is still running the body, so the routine must be
// stopped as soon as it reaches its wait.
Routine DeactivateOwner(SceneObject& object, int& after) {
  object.SetActive(false);
  co_await NextFrame();
  ++after;
}

TEST_F(RoutineTest, RoutineDeactivatingItsObjectBeforeFirstWaitStops) {
  int after = 0;
  host.StartRoutine(DeactivateOwner(host.sceneObject(), after));
  EXPECT_EQ(world.routineCount(), 0u);
  host.sceneObject().SetActive(true);
  world.Step(0.01f);
  EXPECT_EQ(after, 0);
}

TEST_F(RoutineTest, StopRoutineAndStopAllRoutinesStopOnlyTheirs) {
  auto* other = world.CreateObject("other").AddComponent<Host>();
  int a = 0;
  int b = 0;
  int c = 0;
  const RoutineId ida = host.StartRoutine(CountRoutineFrames(a));
  host.StartRoutine(CountRoutineFrames(b));
  other->StartRoutine(CountRoutineFrames(c));

  host.StopRoutine(ida);
  world.Step(0.01f);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  host.StopAllRoutines();
  world.Step(0.01f);
  EXPECT_EQ(b, 1);
  // Two steps, two resumes: stopping the host's routines left the other component's alone.
  EXPECT_EQ(c, 2);
  host.StopRoutine(RoutineId{});  // none: ignored
  host.StopRoutine(ida);          // stale: ignored
  EXPECT_EQ(world.routineCount(), 1u);
}

Routine Spawn(Host& host, Trace& trace, const World& world) {
  co_await NextFrame();
  // The child runs to its first wait inside this call, so its entry comes before the parent's. It
  // was started during the routine pass of frame 1, yet is not resumed until frame 2.
  host.StartRoutine(Steps(trace, world, "child", 1));
  trace.push_back("parent@" + std::to_string(world.time().frameCount()));
}

TEST_F(RoutineTest, RoutineStartedByRoutineRunsAtOnceAndWaitsAFrame) {
  host.StartRoutine(Spawn(host, trace, world));
  world.Step(0.01f);
  world.Step(0.01f);
  EXPECT_THAT(trace, ElementsAre("child@1", "parent@1", "child@2"));
}

TEST_F(RoutineTest, StartingOnInactiveObjectIsRefusedWithAnError) {
  host.sceneObject().SetActive(false);
  int frames = 0;
  LogCapture log;
  const RoutineId id = host.StartRoutine(CountRoutineFrames(frames));
  EXPECT_FALSE(id);
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
  // The message must name the object, so the refused start can be traced.
  EXPECT_NE(log.lines()[0].text.find("'host'"), std::string::npos);
  EXPECT_EQ(world.routineCount(), 0u);
  // Shows that the refused routine was dropped and not held back until the object became active.
  host.sceneObject().SetActive(true);
  world.Step(0.01f);
  EXPECT_EQ(frames, 0);
}

TEST_F(RoutineTest, StartingOnDestroyedComponentIsRefused) {
  // The host still exists until the frame ends, so calling it below is valid, but it takes no new
  // routines.
  world.Destroy(host);
  int frames = 0;
  LogCapture log;
  EXPECT_FALSE(host.StartRoutine(CountRoutineFrames(frames)));
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

}  // namespace
}  // namespace engine
