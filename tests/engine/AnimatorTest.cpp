/*
 * Exercises the Animator from setting up a controller to firing its events. Helpers build
 * controllers in memory, the fixture attaches them to a "Hand" object in a World, and the tests
 * drive time through world.Step or, for a single long jump, Advance. Results are read back as
 * state names, weights, parameters, traces of fired events and captured error messages. An
 * animator keeps a pointer to its controller, so a controller has to stay alive for as long as its
 * animator is used.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/fx/Animator.h"
#include "engine/fx/FxTypes.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using P = AnimatorParameterType;
using M = AnimatorConditionMode;

// Idle <-> Run on Speed; Idle -> Wave on the Open trigger; Wave -> Idle when it has played once.
// Two weight-only finger layers.
AnimatorController MakeHand() {
  AnimatorController c;
  c.parameters = {{.name = "Speed", .type = P::Float},
                  {.name = "Level", .type = P::Int, .defaultInt = 2},
                  {.name = "Grounded", .type = P::Bool, .defaultBool = true},
                  {.name = "Open", .type = P::Trigger}};
  const auto when = [](const char* parameter, M mode, float threshold = 0.0f) {
    return AnimatorCondition{.parameter = parameter, .mode = mode, .threshold = threshold};
  };
  AnimatorState idle{.name = "Idle", .duration = 1.0f};
  idle.transitions = {{.to = "Run", .conditions = {when("Speed", M::Greater, 0.5f)}},
                      {.to = "Wave", .conditions = {when("Open", M::If)}}};
  AnimatorState run{.name = "Run", .duration = 0.5f};
  run.transitions = {{.to = "Idle", .conditions = {when("Speed", M::Less, 0.5f)}}};
  AnimatorState wave{.name = "Wave", .duration = 0.5f, .loop = false};
  // With no conditions, the exit time alone triggers this transition. It is a fraction of the
  // state's duration, so 1.0 means after 0.5 seconds.
  wave.transitions = {{.to = "Idle", .hasExitTime = true, .exitTime = 1.0f}};
  AnimatorLayer base{.name = "Base"};
  // No default state is named, and the tests rely on the layer starting in Idle, the first in the
  // list.
  base.states = {idle, run, wave};
  // The finger layers have no states, and Finger1 sets no default weight, which a test expects to
  // read as 0.
  c.layers = {base, AnimatorLayer{.name = "Finger1"},
              AnimatorLayer{.name = "Finger2", .defaultWeight = 0.25f}};
  return c;
}

AnimationEvent EventAt(float time, const char* function, const char* argument = "") {
  return {.time = time, .function = function, .argument = argument};
}

// The threshold keeps its default, so this suits conditions that need no number to compare with.
AnimatorTransition Transition(const char* to, const char* parameter, M mode) {
  return {.to = to, .conditions = {{.parameter = parameter, .mode = mode}}};
}

// One looping state "Open" of `duration` seconds with the given events.
AnimatorController MakeEvents(float duration, std::vector<AnimationEvent> events,
                              bool loop = true) {
  AnimatorController c;
  AnimatorState open{.name = "Open", .duration = duration, .loop = loop};
  open.events = std::move(events);
  AnimatorLayer base{.name = "Base"};
  // Idle has no events or transitions. It gives a handler somewhere to go when it leaves Open.
  base.states = {open, AnimatorState{.name = "Idle"}};
  c.layers = {base};
  return c;
}

// Records the argument of each call, so a test can tell both how often an event arrived and what
// it carried.
class FingerCounter : public Component {
 public:
  std::vector<std::string> opened;
  void OpenFinger(const std::string& which) { opened.push_back(which); }
};

// Has no handler for any event, to stand beside components that do.
class Bystander : public Component {};

class AnimatorTest : public ::testing::Test {
 protected:
  // Stores the address of the controller, not a copy, so callers pass a named object that outlives
  // their use of the animator.
  Animator& Make(const AnimatorController& controller) {
    Animator& animator = *world.CreateObject("Hand").AddComponent<Animator>();
    animator.controller = &controller;
    return animator;
  }
  std::string State(const Animator& animator, int layer = 0) {
    return std::string(animator.GetCurrentStateInfo(layer).name);
  }

  World world;
};

TEST_F(AnimatorTest, LayerWeightsStartFromTheControllerAndStayWithinZeroAndOne) {
  const AnimatorController hand = MakeHand();
  Animator& animator = Make(hand);
  ASSERT_EQ(animator.layerCount(), 3);
  EXPECT_EQ(animator.GetLayerIndex("Finger2"), 2);
  EXPECT_EQ(animator.GetLayerIndex("Thumb"), -1);
  EXPECT_EQ(animator.GetLayerWeight(0), 1.0f);
  EXPECT_EQ(animator.GetLayerWeight(1), 0.0f);
  EXPECT_EQ(animator.GetLayerWeight(2), 0.25f);

  struct Case {
    int layer;
    float set;
    float read;
  };
  // Weights are clamped: 2 reads back as 1 and -1 as 0. The base layer stays at 1 whatever is
  // written, so setting 0.2 on layer 0 still reads 1.
  const Case cases[] = {{1, 0.4f, 0.4f}, {1, 2.0f, 1.0f}, {2, -1.0f, 0.0f}, {0, 0.2f, 1.0f}};
  for (const Case& c : cases) {
    animator.SetLayerWeight(c.layer, c.set);
    EXPECT_EQ(animator.GetLayerWeight(c.layer), c.read) << "layer " << c.layer << " set " << c.set;
  }

  LogCapture log;
  // Index 3 is the first one past the end of three layers.
  animator.SetLayerWeight(3, 1.0f);
  animator.SetLayerWeight(3, 1.0f);  // a tween writing every frame reports it once
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "Animator on 'Hand': SetLayerWeight names layer 3, but the controller has "
                      "3; ignored"));
}

TEST_F(AnimatorTest, ParametersKeepTheirKindsAndRefuseOthers) {
  const AnimatorController hand = MakeHand();
  Animator& animator = Make(hand);
  EXPECT_EQ(animator.GetInteger("Level"), 2);  // defaults
  EXPECT_TRUE(animator.GetBool("Grounded"));
  // For a trigger, GetBool tells whether it is set and still waiting.
  EXPECT_FALSE(animator.GetBool("Open"));

  animator.SetFloat("Speed", 0.25f);
  animator.SetInteger("Level", 7);
  animator.SetBool("Grounded", false);
  animator.SetTrigger("Open");
  EXPECT_EQ(animator.GetFloat("Speed"), 0.25f);
  EXPECT_EQ(animator.GetInteger("Level"), 7);
  EXPECT_FALSE(animator.GetBool("Grounded"));
  EXPECT_TRUE(animator.GetBool("Open"));
  animator.ResetTrigger("Open");
  EXPECT_FALSE(animator.GetBool("Open"));

  LogCapture log;
  // From here on each call names a parameter of the wrong kind or one that does not exist.
  animator.SetFloat("Grounded", 1.0f);
  animator.SetTrigger("Grounded");
  animator.SetInteger("Missing", 1);
  animator.SetInteger("Missing", 1);
  EXPECT_FALSE(animator.GetBool("Grounded"));  // untouched
  // Reading a missing parameter gives 0 and is reported apart from the SetInteger calls on the
  // same name. The repeated SetInteger adds nothing, which is how five faulty calls make four
  // errors.
  EXPECT_EQ(animator.GetInteger("Missing"), 0);
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "Animator on 'Hand': SetFloat('Grounded') on a bool parameter; ignored"));
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "Animator on 'Hand': SetInteger names parameter 'Missing', which the "
                      "controller lacks; ignored"));
  EXPECT_EQ(log.Count(LogLevel::Error), 4u);  // SetFloat, SetTrigger, SetInteger, GetInteger
}

TEST_F(AnimatorTest, TransitionsFollowConditionsAndExitTimes) {
  const AnimatorController hand = MakeHand();
  Animator& animator = Make(hand);
  EXPECT_EQ(State(animator), "Idle");
  animator.SetFloat("Speed", 1.0f);
  world.Step(0.1f);
  EXPECT_EQ(State(animator), "Run");
  // The 0.1 seconds of the step are not carried over into Run, which starts at exactly 0.
  EXPECT_EQ(animator.GetCurrentStateInfo(0).normalizedTime, 0.0f);  // entered this frame
  animator.SetFloat("Speed", 0.0f);
  world.Step(0.1f);
  EXPECT_EQ(State(animator), "Idle");

  // Wave lasts 0.5 seconds, so each 0.25 step is half of it. Both values are exact in binary, so
  // the second step lands on the exit time of 1.0 without rounding.
  animator.Play("Wave");
  world.Step(0.25f);
  EXPECT_EQ(State(animator), "Wave");  // halfway through
  world.Step(0.25f);
  EXPECT_EQ(State(animator), "Idle");  // left when it reached its exit time
}

TEST_F(AnimatorTest, TriggerIsConsumedOnlyByATransitionThatTestsIt) {
  const AnimatorController hand = MakeHand();
  Animator& animator = Make(hand);
  animator.SetTrigger("Open");
  world.Step(0.1f);
  EXPECT_EQ(State(animator), "Wave");
  EXPECT_FALSE(animator.GetBool("Open"));  // consumed: one wave per trigger

  animator.SetTrigger("Open");  // Wave does not test it: it waits
  world.Step(0.1f);
  EXPECT_TRUE(animator.GetBool("Open"));
  animator.ResetTrigger("Open");
  // With the step before it this makes about 0.7 seconds in Wave, past its 0.5 even with rounding
  // in the sums of 0.1. Were the trigger still set, Idle would start a second wave.
  for (int i = 0; i < 6; ++i)
    world.Step(0.1f);
  EXPECT_EQ(State(animator), "Idle");  // back, and no second wave
}

TEST_F(AnimatorTest, EventsFireAtTheirNormalisedTimesEveryCycle) {
  // The events are listed out of time order on purpose, as they must still fire by time.
  const AnimatorController c = MakeEvents(
      1.0f, {EventAt(0.75f, "B", "y"), EventAt(0.0f, "Begin"), EventAt(0.25f, "A", "x")});
  Animator& animator = Make(c);
  std::vector<std::string> trace;
  animator.OnAnimationEvent.Add([&](const AnimationEvent& e, int layer) {
    trace.push_back(std::to_string(world.time().frameCount()) + ":" + e.function + "(" +
                    e.argument + ")@" + std::to_string(layer));
  });
  // Each step covers an eighth of the cycle. Begin at 0 fires in the first step, A when step 2
  // reaches 0.25 and B when step 6 reaches 0.75. Step 8 completes the cycle and fires Begin again,
  // and step 10 reaches 1.25 for the second A.
  for (int i = 0; i < 10; ++i)
    world.Step(0.125f);
  EXPECT_THAT(trace,
              ElementsAre("1:Begin()@0", "2:A(x)@0", "6:B(y)@0", "8:Begin()@0", "10:A(x)@0"));
  // The time keeps counting past 1, so its whole part is the number of finished cycles. Steps of
  // 0.125 add up exactly, which allows an exact comparison.
  EXPECT_EQ(animator.GetCurrentStateInfo(0).normalizedTime, 1.25f);
}

TEST_F(AnimatorTest, OneLongStepFiresEveryCrossedEventInOrder) {
  struct Case {
    bool loop;
    std::vector<std::string> expected;
  };
  // Each Advance of 1.0 spans two cycles of 0.5 seconds, so two calls on the looping state give
  // four Q and T pairs. Without looping, one pass is all there is.
  const Case cases[] = {{true, {"Q", "T", "Q", "T", "Q", "T", "Q", "T"}}, {false, {"Q", "T"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop);
    const AnimatorController controller =
        MakeEvents(0.5f, {EventAt(0.25f, "Q"), EventAt(0.75f, "T")}, c.loop);
    Animator& animator = Make(controller);
    std::vector<std::string> trace;
    animator.OnAnimationEvent.Add(
        [&](const AnimationEvent& e, int) { trace.push_back(e.function); });
    animator.Advance(1.0f);
    animator.Advance(1.0f);  // a finished non-looping state fires nothing more
    EXPECT_EQ(trace, c.expected);
    // The controller and the trace belong to this round of the loop, so the animator that refers
    // to both has to go first.
    world.DestroyNow(animator.sceneObject());
  }
}

TEST_F(AnimatorTest, EventsReachTheEnabledComponentsThatHandleThem) {
  // The table is reached through a static Get rather than through the world, and the handler must
  // be registered before the event fires.
  AnimationEventTable::Get().Add<FingerCounter>("OpenFinger", &FingerCounter::OpenFinger);
  const AnimatorController c =
      MakeEvents(1.0f, {EventAt(0.5f, "OpenFinger", "index"), EventAt(0.6f, "Nobody")});
  Animator& animator = Make(c);
  SceneObject& hand = animator.sceneObject();
  auto* counter = hand.AddComponent<FingerCounter>();
  auto* sleeping = hand.AddComponent<FingerCounter>();
  sleeping->SetEnabled(false);
  // An enabled component without a handler is passed over, and its presence adds no error for
  // OpenFinger.
  hand.AddComponent<Bystander>();

  LogCapture log;
  for (int i = 0; i < 14; ++i)
    world.Step(0.125f);  // 1.75 cycles: each event fires twice
  EXPECT_THAT(counter->opened, ElementsAre("index", "index"));
  EXPECT_TRUE(sleeping->opened.empty());
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);  // the event nobody handles, reported once
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "Animator on 'Hand': event 'Nobody' of state 'Open' has no receiver on "
                      "the object"));
}

TEST_F(AnimatorTest, AHandlerThatPlaysAnotherStateEndsTheOldStatesEvents) {
  const AnimatorController c = MakeEvents(1.0f, {EventAt(0.25f, "Stop"), EventAt(0.5f, "Later")});
  Animator& animator = Make(c);
  std::vector<std::string> trace;
  animator.OnAnimationEvent.Add([&](const AnimationEvent& e, int) {
    trace.push_back(e.function);
    if (e.function == "Stop") animator.Play("Idle");
  });
  // This one call crosses both 0.25 and 0.5. Stop switches to Idle from inside the callback, so
  // the rest of the old state's events, here Later, must be dropped.
  animator.Advance(0.9f);
  EXPECT_THAT(trace, ElementsAre("Stop"));
  EXPECT_EQ(State(animator), "Idle");
}

TEST_F(AnimatorTest, DisabledAnimatorHoldsItsStateAndTime) {
  const AnimatorController hand = MakeHand();
  Animator& animator = Make(hand);
  world.Step(0.25f);
  animator.SetEnabled(false);
  // A disabled animator still accepts parameters, but acts on them only once it is enabled again.
  animator.SetFloat("Speed", 1.0f);
  world.Step(0.25f);
  EXPECT_EQ(State(animator), "Idle");
  // Idle lasts 1 second, so 0.25 comes from the first step alone. The step taken while disabled
  // adds nothing.
  EXPECT_EQ(animator.GetCurrentStateInfo(0).normalizedTime, 0.25f);
  animator.SetEnabled(true);
  world.Step(0.25f);
  EXPECT_EQ(State(animator), "Run");
}

TEST_F(AnimatorTest, FaultyControllerDataIsReportedOnceAndLeftOut) {
  struct Case {
    const char* name;
    AnimatorTransition transition;
    const char* error;  // empty: only counted
  };
  const Case cases[] = {
      {"unknown state", Transition("Nowhere", "Go", M::If),
       "Animator on 'Hand', controller '(unnamed)', layer 'Base', state 'Idle': transition to "
       "'Nowhere' names no state of the layer; it is left out"},
      {"unknown parameter", Transition("Other", "Missing", M::If), ""},
      {"mode unfit for type", Transition("Other", "Go", M::Greater), ""},
      {"no condition, no exit time", AnimatorTransition{.to = "Other"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnimatorController controller;
    // Go is true from the start, so a faulty transition that tests it would have its condition met
    // if it were kept, and the state would leave Idle.
    controller.parameters = {{.name = "Go", .type = P::Bool, .defaultBool = true}};
    AnimatorState idle{.name = "Idle"};
    idle.transitions = {c.transition};
    idle.events = {EventAt(1.5f, "Late")};  // outside 0..1: left out too
    AnimatorLayer base{.name = "Base"};
    base.states = {idle, AnimatorState{.name = "Other"}};
    controller.layers = {base};

    LogCapture log;
    Animator& animator = Make(controller);
    for (int i = 0; i < 3; ++i)
      world.Step(0.5f);
    // One error is for the transition and one for the Late event. Three steps run, so the faults
    // are not reported again as time advances.
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
    if (*c.error != '\0') {
      EXPECT_TRUE(log.Has(LogLevel::Error, c.error));
    }
    EXPECT_EQ(State(animator), "Idle");
    // Removes the animator before its controller goes out of scope, and keeps it out of the world
    // steps of the next case.
    world.DestroyNow(animator.sceneObject());
  }
}

TEST_F(AnimatorTest, AnimatorWithoutControllerIgnoresCallsWithOneError) {
  Animator& animator = *world.CreateObject("Hand").AddComponent<Animator>();
  // Capture begins before the first call, so the single error covers the three calls and the step
  // together.
  LogCapture log;
  animator.SetLayerWeight(1, 1.0f);
  animator.SetBool("Open", true);
  animator.Play("Idle");
  world.Step(0.1f);
  EXPECT_EQ(animator.layerCount(), 0);
  // An index of -1 means there is no current state.
  EXPECT_EQ(animator.GetCurrentStateInfo(0).index, -1);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(AnimatorTest, ControllerLoadsFromAFile) {
  namespace fs = std::filesystem;
  // Registration comes before the build, which looks up the component and the asset by the type
  // names in the JSON.
  RegisterFxTypes(Registry::Get());
  // The process id keeps test processes that run at the same time out of each other's directory.
  const fs::path root = fs::temp_directory_path() / ("ff_animator_" + std::to_string(::getpid()));
  fs::create_directories(root / "anim");
  // Closed is the default state although Wave is listed first, so the start state checked below
  // shows that the field was read.
  std::ofstream(root / "anim/hand.json") << R"({ "type": "AnimatorController",
    "parameters": [ { "name": "Open", "type": "Trigger" } ],
    "layers": [ { "name": "Base", "defaultState": "Closed", "states": [
        { "name": "Wave", "duration": 0.5, "loop": false,
          "events": [ { "time": 0.5, "function": "OpenFinger", "argument": "1" } ] },
        { "name": "Closed", "transitions": [
            { "to": "Wave", "conditions": [ { "parameter": "Open", "mode": "If" } ] } ] } ] },
      { "name": "Finger1" } ] })";
  AssetStore& store = world.Service<AssetStore>();
  store.SetRoot(root);
  ObjectBuilder builder(world, store);
  SceneObject* hand = builder.Build(
      R"({ "name": "Hand", "components": [ { "type": "Animator", "controller": "anim/hand.json" } ] })"_json,
      "player.json", nullptr);
  // Deleting before the assertion cleans up even when the build fails. The remaining checks then
  // run on the loaded data, without the file.
  fs::remove_all(root);
  ASSERT_NE(hand, nullptr) << builder.error();
  auto* animator = hand->GetComponent<Animator>();
  EXPECT_EQ(animator->layerCount(), 2);
  EXPECT_EQ(State(*animator), "Closed");
  std::vector<std::string> trace;
  animator->OnAnimationEvent.Add(
      [&](const AnimationEvent& e, int) { trace.push_back(e.function + e.argument); });
  animator->SetTrigger("Open");
  // The first step only enters Wave. The other three add 0.375 seconds, or 0.75 of its 0.5 second
  // length, which passes the event at 0.5 once and stops short of the end.
  for (int i = 0; i < 4; ++i)
    world.Step(0.125f);
  EXPECT_EQ(State(*animator), "Wave");
  EXPECT_THAT(trace, ElementsAre("OpenFinger1"));
}

}  // namespace
}  // namespace engine
