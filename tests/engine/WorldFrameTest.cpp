/*
 * Drives a World through frames of chosen length and checks what ran, in what order, and how far
 * the clocks moved. Probe components and recording systems append lines to a shared Trace, so a
 * single list shows how system stages and component hooks interleave within a Step. The expected
 * traces put the fixed steps after Input, then the start pass, Update, routines, Tweens,
 * DelayedCalls, LateUpdate, Render and finally deferred destruction. Counting probes and parameter
 * tables then cover how many fixed steps a frame gets and how its delta is clamped and scaled.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/scene/World.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using Trace = std::vector<std::string>;

const char* StageName(FrameStage stage) {
  switch (stage) {
    case FrameStage::Input:
      return "Input";
    case FrameStage::Physics:
      return "Physics";
    case FrameStage::Tweens:
      return "Tweens";
    case FrameStage::DelayedCalls:
      return "DelayedCalls";
    case FrameStage::Render:
      return "Render";
  }
  // Reached only by a value outside the cases above; the text would then show up in a failing
  // trace.
  return "?";
}

class StageRecorder : public WorldSystem {
 public:
  explicit StageRecorder(Trace& trace) : _trace(trace) {}
  void RunStage(World& /*world*/, FrameStage stage) override { _trace.push_back(StageName(stage)); }

 private:
  Trace& _trace;
};

// The Physics stage runs once per fixed step, so this count is the number of fixed steps since
// `steps` was last zeroed.
class PhysicsCounter : public WorldSystem {
 public:
  void RunStage(World& /*world*/, FrameStage stage) override {
    if (stage == FrameStage::Physics) ++steps;
  }
  int steps = 0;
};

// Writes "label.Hook" for every frame hook.
class FrameProbe : public Component {
 public:
  FrameProbe(Trace& trace, std::string label) : _trace(trace), _label(std::move(label)) {}

 protected:
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void Note(const char* hook) { _trace.push_back(_label + "." + hook); }

  // Held by reference so that several probes interleave their lines in one list; the vector has to
  // outlive the component, including its OnDestroy.
  Trace& _trace;
  std::string _label;
};

// The coroutine keeps the reference, not a copy of the vector, so the trace must still exist when
// the routine resumes. Waiting first puts the line in a later frame than the one that started it.
Routine NoteAfterNextFrame(Trace& trace) {
  co_await NextFrame();
  trace.push_back("routine");
}

class RoutineProbe : public FrameProbe {
 public:
  using FrameProbe::FrameProbe;

 protected:
  void Start() override {
    // The base hook must still be called, or the "Start" line would be missing from the trace.
    FrameProbe::Start();
    StartRoutine(NoteAfterNextFrame(_trace));
  }
};

TEST(WorldFrame, StagesAndHooksRunInFrameOrder) {
  Trace trace;  // outlives the world, whose teardown still writes to it
  World world;
  StageRecorder stages(trace);
  world.AddSystem(stages);
  world.CreateObject("a").AddComponent<RoutineProbe>(trace, "a");

  // One step of 0.02 is exactly one fixed step, hence one "Physics". It comes before the start
  // pass, so the probe gets no FixedUpdate in this frame.
  world.Step(0.02f);
  EXPECT_THAT(trace, ElementsAre("Input", "Physics", "a.Start", "a.Update", "Tweens",
                                 "DelayedCalls", "a.LateUpdate", "Render"));

  trace.clear();
  // Destroy is deferred: the object still gets a full frame of hooks, and its OnDisable and
  // OnDestroy come after Render. The routine begun in the first frame resumes here, between Update
  // and Tweens.
  world.Destroy(*world.FindObject("a"));
  world.Step(0.02f);
  EXPECT_THAT(trace,
              ElementsAre("Input", "a.FixedUpdate", "Physics", "a.Update", "routine", "Tweens",
                          "DelayedCalls", "a.LateUpdate", "Render", "a.OnDisable", "a.OnDestroy"));
}

TEST(WorldFrame, AddingSystemTwiceRunsItOnceAndRemovedSystemStops) {
  Trace trace;
  World world;
  StageRecorder stages(trace);
  world.AddSystem(stages);
  world.AddSystem(stages);
  world.Step(0.01f);  // no fixed step at this delta
  EXPECT_THAT(trace, ElementsAre("Input", "Tweens", "DelayedCalls", "Render"));

  trace.clear();
  world.RemoveSystem(stages);
  // Game time reaches 0.02 here, so a fixed step is due as well: a system still registered would
  // log "Physics" on top of the four per-frame stages.
  world.Step(0.01f);
  EXPECT_TRUE(trace.empty());
}

// Components are added in the order b, a, c across two objects. Going object by object would give
// a, b, c; the expected trace keeps b, a, c in each pass, and finishes one hook for all three
// before the next hook begins.
TEST(WorldFrame, HooksFollowCreationOrderNotObjectOrder) {
  Trace trace;
  World world;
  SceneObject& first = world.CreateObject("first");
  SceneObject& second = world.CreateObject("second");
  second.AddComponent<FrameProbe>(trace, "b");
  first.AddComponent<FrameProbe>(trace, "a");
  second.AddComponent<FrameProbe>(trace, "c");

  world.Step(0.01f);
  EXPECT_THAT(trace, ElementsAre("b.Start", "a.Start", "c.Start", "b.Update", "a.Update",
                                 "c.Update", "b.LateUpdate", "a.LateUpdate", "c.LateUpdate"));
}

TEST(WorldFrame, StartRunsOnceBeforeFirstUpdate) {
  Trace trace;
  World world;
  world.CreateObject("a").AddComponent<FrameProbe>(trace, "a");
  world.Step(0.005f);  // too short for a fixed step
  world.Step(0.005f);
  EXPECT_THAT(trace,
              ElementsAre("a.Start", "a.Update", "a.LateUpdate", "a.Update", "a.LateUpdate"));
}

// Adds a probe to its own object from Start or from its first Update.
class Spawner : public Component {
 public:
  Spawner(Trace& trace, bool inStart) : _trace(trace), _inStart(inStart) {}

 protected:
  void Start() override {
    if (_inStart) sceneObject().AddComponent<FrameProbe>(_trace, "spawned");
  }
  void Update() override {
    // The flag limits this to the first Update; without it a new probe would be added every frame.
    if (!_inStart && !_spawned) sceneObject().AddComponent<FrameProbe>(_trace, "spawned");
    _spawned = true;
  }

 private:
  Trace& _trace;
  bool _inStart;
  bool _spawned = false;
};

// The start pass also reaches components appended while it runs, so the spawned probe gets its
// Start, Update and LateUpdate in the same frame.
TEST(WorldFrame, ComponentAddedDuringStartPassStartsInIt) {
  Trace trace;
  World world;
  world.CreateObject("a").AddComponent<Spawner>(trace, true);
  world.Step(0.01f);
  EXPECT_THAT(trace, ElementsAre("spawned.Start", "spawned.Update", "spawned.LateUpdate"));
}

TEST(WorldFrame, ComponentAddedDuringUpdateStartsNextFrame) {
  Trace trace;
  World world;
  world.CreateObject("a").AddComponent<Spawner>(trace, false);
  world.Step(0.01f);
  // The new probe gets no LateUpdate in this frame either: hooks wait until its Start has run.
  EXPECT_TRUE(trace.empty());
  world.Step(0.01f);
  EXPECT_THAT(trace, ElementsAre("spawned.Start", "spawned.Update", "spawned.LateUpdate"));
}

TEST(WorldFrame, DisabledOrInactiveComponentsStartOnlyOnceBack) {
  Trace trace;
  World world;
  SceneObject& off = world.CreateObject("off");
  // This component is created before the one on `off`, although its object is newer, so "d"
  // precedes "o" in the traces below.
  auto* disabled = world.CreateObject("disabled").AddComponent<FrameProbe>(trace, "d");
  off.AddComponent<FrameProbe>(trace, "o");
  disabled->SetEnabled(false);
  off.SetActive(false);
  trace.clear();  // OnDisable lines

  world.Step(0.02f);
  world.Step(0.02f);
  EXPECT_TRUE(trace.empty());

  disabled->SetEnabled(true);
  off.SetActive(true);
  world.Step(0.02f);
  // Nothing had started, so the fixed step still skips them this frame.
  EXPECT_THAT(trace, ElementsAre("d.Start", "o.Start", "d.Update", "o.Update", "d.LateUpdate",
                                 "o.LateUpdate"));
}

TEST(WorldFrame, StartedComponentsPauseWhileDisabledOrInactive) {
  Trace trace;
  World world;
  auto* disabled = world.CreateObject("disabled").AddComponent<FrameProbe>(trace, "d");
  SceneObject& off = world.CreateObject("off");
  off.AddComponent<FrameProbe>(trace, "o");
  world.Step(0.02f);
  disabled->SetEnabled(false);
  off.SetActive(false);
  trace.clear();

  world.Step(0.02f);
  world.Step(0.02f);
  EXPECT_TRUE(trace.empty());

  disabled->SetEnabled(true);
  off.SetActive(true);
  // Unlike components that never started, these join the fixed step at the head of the frame at
  // once, and Start does not run a second time.
  world.Step(0.02f);
  EXPECT_THAT(trace, ElementsAre("d.FixedUpdate", "o.FixedUpdate", "d.Update", "o.Update",
                                 "d.LateUpdate", "o.LateUpdate"));
}

// Brings the objects in `targets` back into play from its Start or its Update, in that order.
class Reviver : public Component {
 public:
  Reviver(Trace& trace, bool inStart) : _trace(trace), _inStart(inStart) {}
  std::vector<SceneObject*> targets;

 protected:
  void Start() override {
    _trace.push_back("r.Start");
    if (_inStart) Revive();
  }
  void Update() override {
    _trace.push_back("r.Update");
    if (!_inStart) Revive();
  }

 private:
  void Revive() {
    for (SceneObject* target : targets)
      target->SetActive(true);
    // Emptied so that later Updates revive nothing; a target is brought back once.
    targets.clear();
  }
  Trace& _trace;
  bool _inStart;
};

// One out of play rejoins a pass under way if the pass has yet to reach it in creation order,
// else it waits for the next pass; either way it keeps its place, not the order it came back in.
TEST(WorldFrame, ComponentsBackInPlayMidPassJoinItOnlyIfItHasNotReachedThem) {
  // Short frames: no fixed step.
  for (const bool started : {false, true}) {
    SCOPED_TRACE(started ? "started before" : "never started");
    Trace trace;
    World world;
    SceneObject& early = world.CreateObject("early");
    early.AddComponent<FrameProbe>(trace, "e");
    // The revival happens in the pass under test: in Update when everything has started, in Start
    // when nothing has.
    auto* reviver = world.CreateObject("reviver").AddComponent<Reviver>(trace, !started);
    SceneObject& late = world.CreateObject("late");
    late.AddComponent<FrameProbe>(trace, "l");
    // The reviver's Update runs in these warm-up frames too, but `targets` is still empty, so it
    // revives nothing.
    if (started) world.Step(0.004f);
    early.SetActive(false);
    late.SetActive(false);
    if (started) world.Step(0.004f);  // both leave the lists while out
    // Listed in reverse of creation, so a pass that followed the order of return would show "l"
    // before "e".
    reviver->targets = {&late, &early};
    trace.clear();

    world.Step(0.004f);
    if (started) {
      // "e" missed its turn in Update but is in time for LateUpdate, a separate pass that had not
      // begun.
      EXPECT_THAT(trace, ElementsAre("r.Update", "l.Update", "e.LateUpdate", "l.LateUpdate"));
    } else {
      // The start pass: the reviver runs there, the early probe's turn has passed.
      EXPECT_THAT(trace, ElementsAre("r.Start", "l.Start", "r.Update", "l.Update", "l.LateUpdate"));
    }
    trace.clear();
    // Even with both warm-up frames this is the fourth step of 0.004, 0.016 in all, so no fixed
    // step is due.
    world.Step(0.004f);
    if (started) {
      EXPECT_THAT(trace,
                  ElementsAre("e.Update", "r.Update", "l.Update", "e.LateUpdate", "l.LateUpdate"));
    } else {
      // Having missed the earlier start pass, "e" got no hooks at all in that frame. Now it starts
      // and takes its place ahead of the reviver.
      EXPECT_THAT(trace, ElementsAre("e.Start", "e.Update", "r.Update", "l.Update", "e.LateUpdate",
                                     "l.LateUpdate"));
    }
  }
}

class FixedProbe : public Component {
 public:
  int calls = 0;
  float seenDelta = 0.0f;
  bool seenInFixedStep = false;

 protected:
  void FixedUpdate() override {
    ++calls;
    // Sampled inside the hook because the same clock reports the frame's delta again once the
    // fixed steps are over.
    seenDelta = time().deltaTime();
    seenInFixedStep = time().inFixedStep();
  }
};

TEST(WorldFrame, FixedUpdateSeesFixedDeltaTime) {
  World world;
  auto* probe = world.CreateObject("a").AddComponent<FixedProbe>();
  world.Step(0.05f);  // starts it
  world.Step(0.05f);
  EXPECT_EQ(probe->calls, 3);  // time 0.1: five steps, two of them before Start
  EXPECT_FLOAT_EQ(probe->seenDelta, 0.02f);
  EXPECT_TRUE(probe->seenInFixedStep);
  EXPECT_FALSE(world.time().inFixedStep());
  EXPECT_FLOAT_EQ(world.time().deltaTime(), 0.05f);
}

// One row: the frame length and time scale to run with, and the fixed steps expected in each
// frame. The length of the list sets how many frames are run.
struct FixedStepCase {
  float delta;
  float timeScale;
  std::vector<int> stepsPerFrame;
};

class FixedSteps : public ::testing::TestWithParam<FixedStepCase> {};

TEST_P(FixedSteps, RunWhileFixedTimeTrailsGameTime) {
  const FixedStepCase& c = GetParam();
  World world;
  PhysicsCounter counter;
  world.AddSystem(counter);
  world.time().SetTimeScale(c.timeScale);
  std::vector<int> steps;
  for (std::size_t i = 0; i < c.stepsPerFrame.size(); ++i) {
    counter.steps = 0;
    world.Step(c.delta);
    steps.push_back(counter.steps);
  }
  EXPECT_EQ(steps, c.stepsPerFrame);
  // Together these two bounds say that after a frame fixed time is never ahead of game time and
  // trails it by less than one fixed step.
  EXPECT_LE(world.time().fixedTime(), world.time().time());
  EXPECT_GT(world.time().fixedTime() + world.time().fixedDeltaTime, world.time().time());
}

// The counts follow from total game time. With 0.05 frames it reads 0.05, 0.10, 0.15, 0.20, which
// holds 2, 5, 7 and 10 steps of 0.02, so the frames get 2, 3, 2, 3. A step landing exactly on game
// time counts. The long pause gives totals of 16, 33 and 50, hence 16, 17, 17.
INSTANTIATE_TEST_SUITE_P(WorldFrame, FixedSteps,
                         ::testing::Values(FixedStepCase{0.02f, 1.0f, {1, 1, 1, 1}},
                                           FixedStepCase{0.05f, 1.0f, {2, 3, 2, 3}},
                                           FixedStepCase{0.01f, 1.0f, {0, 1, 0, 1}},
                                           FixedStepCase{1.0f / 60.0f, 1.0f, {0, 1, 1, 1, 1, 1}},
                                           FixedStepCase{0.02f, 2.0f, {2, 2, 2}},
                                           FixedStepCase{0.04f, 0.5f, {1, 1, 1}},
                                           FixedStepCase{0.02f, 0.5f, {0, 1, 0, 1}},
                                           FixedStepCase{0.05f, 0.0f, {0, 0, 0}},
                                           // A long pause counts as a third of a second.
                                           FixedStepCase{1.0f, 1.0f, {16, 17, 17}}));

TEST(WorldFrame, RestartedFixedStepsFallAtTheSameOffsetsWhateverTheStepsBefore) {
  // 1/60 s frames meet 0.02 s steps in a pattern of six frames: its phase is the world's history.
  const auto stepsAfterRestart = [](int framesBefore) {
    World world;
    PhysicsCounter counter;
    world.AddSystem(counter);
    for (int i = 0; i < framesBefore; ++i)
      world.Step(1.0f / 60.0f);
    // Drops the remainder left by earlier frames. After one 1/60 s frame, for example, about
    // 0.0167 is pending, and without the restart the next frame would already run a step.
    world.time().RestartFixedSteps();
    std::vector<int> steps;
    for (int i = 0; i < 12; ++i) {
      counter.steps = 0;
      world.Step(1.0f / 60.0f);
      steps.push_back(counter.steps);
    }
    return steps;
  };
  const std::vector<int> fresh = stepsAfterRestart(0);
  EXPECT_EQ(fresh, (std::vector<int>{0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}));
  // One to five frames cover the other phases of the six-frame pattern. 3001 is 6 * 500 + 1, the
  // same phase as 1, but after some 50 seconds of accumulated float time.
  for (int before : {1, 2, 3, 4, 5, 3001})
    EXPECT_EQ(stepsAfterRestart(before), fresh) << before << " frames before";
}

struct DeltaCase {
  float input;
  float timeScale;
  float unscaledDelta;
  float delta;
};

class FrameDelta : public ::testing::TestWithParam<DeltaCase> {};

// The order matters for a 5 s frame at scale 0.5: clamping first gives half the maximum, while
// scaling first would give 2.5 and then clamp to the full maximum.
TEST_P(FrameDelta, IsClampedThenScaled) {
  const DeltaCase& c = GetParam();
  World world;
  world.time().SetTimeScale(c.timeScale);
  world.Step(c.input);
  // A second equal frame shows that both clocks add up the clamped deltas, not the raw input.
  world.Step(c.input);
  const Time& t = world.time();
  EXPECT_FLOAT_EQ(t.unscaledDeltaTime(), c.unscaledDelta);
  EXPECT_FLOAT_EQ(t.deltaTime(), c.delta);
  EXPECT_FLOAT_EQ(t.unscaledTime(), 2 * c.unscaledDelta);
  EXPECT_FLOAT_EQ(t.time(), 2 * c.delta);
  EXPECT_EQ(t.frameCount(), 2);
}

// The clamp applies to the unscaled delta alone, so 0.25 at scale 2 may yield 0.5. Negative and
// NaN input become a frame of zero length, which still counts in frameCount.
INSTANTIATE_TEST_SUITE_P(
    WorldFrame, FrameDelta,
    ::testing::Values(DeltaCase{0.25f, 1.0f, 0.25f, 0.25f}, DeltaCase{0.25f, 2.0f, 0.25f, 0.5f},
                      DeltaCase{0.25f, 0.0f, 0.25f, 0.0f},
                      DeltaCase{5.0f, 1.0f, Time::kMaxUnscaledDelta, Time::kMaxUnscaledDelta},
                      DeltaCase{5.0f, 0.5f, Time::kMaxUnscaledDelta, Time::kMaxUnscaledDelta / 2},
                      DeltaCase{-0.1f, 1.0f, 0.0f, 0.0f},
                      DeltaCase{std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f, 0.0f}));

TEST(WorldFrame, NegativeOrNanTimeScaleCountsAsZero) {
  World world;
  world.time().SetTimeScale(-1.0f);
  EXPECT_EQ(world.time().timeScale(), 0.0f);
  // NaN compares false with everything, so a plain "less than zero" test would let it through and
  // game time would turn NaN for good.
  world.time().SetTimeScale(std::nanf(""));
  EXPECT_EQ(world.time().timeScale(), 0.0f);
  world.Step(0.1f);
  EXPECT_EQ(world.time().time(), 0.0f);
}

}  // namespace
}  // namespace engine
