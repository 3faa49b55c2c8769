/*
 * Runs tweens inside a real world and checks the values they write and the moments their callbacks
 * fire. A test creates a tween, steps the world in fixed frames and then reads the target or a
 * captured variable, so nothing advances between steps. The fixture supplies a world, one object
 * with its transform, and a float setter that writes to a member. Later tests change the set of
 * running tweens from callbacks, destroy targets midway and use handles after their tween has
 * ended. Tests ending with a zero tween count confirm that ended tweens are removed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Rotation.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

// Lets a test run code during the Update stage of a frame, and serves as a component that can own
// tweens.
class Host : public Component {
 public:
  std::function<void()> onUpdate;

 protected:
  void Update() override {
    // The function is copied before the call because it may clear or replace onUpdate. Calling the
    // member directly would destroy the lambda while it runs.
    if (auto act = onUpdate) act();
  }
};

// Same rotation (q and -q count as one).
float RotationError(const glm::quat& a, const glm::quat& b) {
  // The dot product of unit quaternions is the cosine of half the angle between them, so 0 means
  // equal and 1 means half a turn apart. The absolute value treats q and -q alike.
  return 1.0f - std::abs(glm::dot(glm::normalize(a), glm::normalize(b)));
}

class TweenTest : public ::testing::Test {
 protected:
  // `box` and `t` refer into the world, so `world` must stay declared before them: members are
  // initialised in order of declaration.
  TweenTest() : box(world.CreateObject("box")), t(box.transform()) {}

  // Steps the world `seconds` in frames of `dt` (powers of two keep the sums exact).
  void Run(float seconds, float dt = 0.125f) {
    // Rounding keeps a division result such as 2.9999998 from losing a frame.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i)
      world.Step(dt);
  }
  TweenSystem& tweens() { return world.Service<TweenSystem>(); }

  World world;
  SceneObject& box;
  Transform& t;
  float value = 0.0f;
  TweenSetter<float> setValue = [this](float v) { value = v; };
};

// Eases, start values, clocks -----------------------------------------------------------------

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  // The tween has no SetEase call, and the out-quad curve gives 1 - 0.5 * 0.5 = 0.75 halfway.
  Tween::Value(world, 0.0f, 1.0f, 1.0f, setValue);
  Run(0.5f);
  EXPECT_FLOAT_EQ(value, 0.75f);
}

TEST_F(TweenTest, StartValueIsReadWhenTheTweenFirstRunsNotWhenMade) {
  // The start becomes 4, as set during the delay, and not the position at creation or the 2 set
  // right after it. Halfway from 4 to 10 is 7.
  Tween::LocalMove(t, glm::vec3(10.0f, 0.0f, 0.0f), 1.0f).SetEase(Ease::Linear).SetDelay(0.5f);
  t.SetLocalPosition(glm::vec3(2.0f, 0.0f, 0.0f));
  Run(0.25f);
  t.SetLocalPosition(glm::vec3(4.0f, 0.0f, 0.0f));  // still in the delay: this is the start
  Run(0.25f + 0.5f);
  EXPECT_FLOAT_EQ(t.localPosition().x, 7.0f);

  float alpha = 0.2f;
  Tween::Fade(
      world, [&] { return alpha; }, [&](float a) { alpha = a; }, 1.0f, 1.0f)
      .SetEase(Ease::Linear);
  // Changed after creation but before the first step, so the fade runs from 0.6 to 1 and is at 0.8
  // halfway.
  alpha = 0.6f;
  Run(0.5f);
  EXPECT_FLOAT_EQ(alpha, 0.8f);
}

TEST_F(TweenTest, DelayCountsToTheFrameItEndsInAndOnStartRunsOnceThen) {
  int starts = 0;
  Tween::Value(world, 0.0f, 1.0f, 1.0f, setValue)
      .SetEase(Ease::Linear)
      .SetDelay(0.375f)
      .OnStart([&] {
        ++starts;
        // Still the value the test put there: OnStart runs before the setter is called in the same
        // frame.
        EXPECT_EQ(value, -1.0f);  // it starts before its first write
      });
  value = -1.0f;
  world.Step(0.25f);
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(value, -1.0f);
  world.Step(0.25f);  // the delay ends 0.125 s into this frame; the rest already counts
  EXPECT_EQ(starts, 1);
  EXPECT_FLOAT_EQ(value, 0.125f);
  Run(0.5f);
  EXPECT_EQ(starts, 1);
}

TEST_F(TweenTest, ExplicitFromReplacesTheReadStartValue) {
  glm::vec4 colour(0.0f);
  Tween::To(
      world, [&] { return colour; }, [&](glm::vec4 c) { colour = c; }, glm::vec4(1.0f), 1.0f)
      .From(glm::vec4(0.5f, 0.5f, 0.5f, 0.0f))
      .SetEase(Ease::Linear);
  // Halfway from the given start to 1 is 0.75 per colour channel and 0.5 for alpha. Starting from
  // the getter's zeros would give 0.5 throughout.
  Run(0.5f);
  EXPECT_EQ(colour, glm::vec4(0.75f, 0.75f, 0.75f, 0.5f));
}

TEST_F(TweenTest, TweenClockStartsAtTheTweenStageOfTheFrameItIsMadeIn) {
  Host& host = *box.AddComponent<Host>();
  std::vector<float> trace;
  host.onUpdate = [&] {
    // Cleared on the first call so that exactly one tween is made. The local copy taken by
    // Host::Update keeps this lambda alive.
    host.onUpdate = nullptr;
    Tween::Value(world, 0.0f, 1.0f, 0.5f, setValue).SetEase(Ease::Linear).OnUpdate([&] {
      trace.push_back(value);
    });
  };
  Run(0.75f);  // made in the first frame's Update
  // The frame that creates the tween writes 0 and counts no time. Each later frame adds 0.125 of
  // 0.5 seconds, so the fifth frame ends it and the sixth records nothing.
  EXPECT_THAT(trace, ElementsAre(0.0f, 0.25f, 0.5f, 0.75f, 1.0f));
}

TEST_F(TweenTest, FinishingFrameWritesTheExactEndValueEvenWhenTheStepOvershoots) {
  Tween::Scale(t, glm::vec3(0.3f, 0.7f, 1.9f), 0.5f).SetEase(Ease::OutBack);
  Tween::Rotate(t, glm::vec3(10.0f, 20.0f, 30.0f), 0.5f);
  // Two frames of 0.3 s reach 0.6 s, past the duration of 0.5 s. The back curve overshoots its
  // target on the way, so only an explicit final write gives the exact end.
  Run(0.6f, 0.3f);
  EXPECT_EQ(t.localScale(), glm::vec3(0.3f, 0.7f, 1.9f));
  EXPECT_LT(RotationError(t.rotation(), Euler(glm::vec3(10.0f, 20.0f, 30.0f))), 1e-6f);
  EXPECT_EQ(tweens().tweenCount(), 0u);
}

// Loops ----------------------------------------------------------------------------------------

struct LoopCase {
  // One way of looping and the values it should show. The last value is sampled after the end, to
  // show that a finished tween writes no more.
  const char* name;
  int loops;
  LoopType type;
  std::vector<float> values;  // every half second, of a linear 0 -> 1 over 1 s
};

TEST_F(TweenTest, LoopsPlayRestartYoyoAndIncrementalAsTold) {
  // A loop boundary already belongs to the next loop, so restart shows 0 at one second and not 1.
  // An even yoyo ends at its start, an odd one at its end, and incremental adds the whole range
  // again per loop.
  const LoopCase cases[] = {
      {"restart", 2, LoopType::Restart, {0.5f, 0.0f, 0.5f, 1.0f, 1.0f}},
      {"yoyo, even", 2, LoopType::Yoyo, {0.5f, 1.0f, 0.5f, 0.0f, 0.0f}},
      {"yoyo, odd", 3, LoopType::Yoyo, {0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 1.0f, 1.0f}},
      {"incremental", 2, LoopType::Incremental, {0.5f, 1.0f, 1.5f, 2.0f, 2.0f}},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A separate world per case, so no tween of an earlier case is left running.
    World w;
    float v = -1.0f;
    int completions = 0;
    Tween::Value(w, 0.0f, 1.0f, 1.0f, [&](float x) { v = x; })
        .SetEase(Ease::Linear)
        .SetLoops(c.loops, c.type)
        .OnComplete([&] { ++completions; });
    std::vector<float> seen;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      // Two frames make up the half second between samples.
      w.Step(0.25f);
      w.Step(0.25f);
      seen.push_back(v);
    }
    EXPECT_EQ(seen, c.values);
    // Completion fires once for the whole tween, not once per loop.
    EXPECT_EQ(completions, 1);
  }
}

TEST_F(TweenTest, EndlessYoyoKeepsGoingUntilKilled) {
  TweenHandle h = Tween::Value(world, 0.0f, 1.0f, 0.5f, setValue)
                      .SetEase(Ease::Linear)
                      .SetLoops(-1, LoopType::Yoyo);
  // 100.625 / 0.5 is 201.25 loops. Loop 0 runs forward, so loop 201 runs backward and is a quarter
  // of the way from 1 to 0.
  Run(100.625f);
  EXPECT_TRUE(h.isActive());
  EXPECT_FLOAT_EQ(value, 0.75f);  // 201 loops done: a quarter into a way back
  h.Kill();
  EXPECT_FALSE(h.isActive());
}

// Relative, single-axis and rotation ------------------------------------------------------------

TEST_F(TweenTest, RelativeEndCountsFromTheStartReadAtFirstRun) {
  // The end is resolved together with the start at the first step: (5, 1, 1) + (1, 0, -2) is (6,
  // 1, -1).
  Tween::LocalMove(t, glm::vec3(1.0f, 0.0f, -2.0f), 1.0f).SetRelative();
  t.SetLocalPosition(glm::vec3(5.0f, 1.0f, 1.0f));
  Run(1.0f);
  EXPECT_EQ(t.localPosition(), glm::vec3(6.0f, 1.0f, -1.0f));
}

TEST_F(TweenTest, SingleAxisMoveLeavesTheOtherAxesToOthers) {
  Transform& parent = world.CreateObject("level").transform();
  parent.SetPosition(glm::vec3(0.0f, 2.0f, 0.0f));
  // Keeping the local pose puts the box at the parent's height, so a tween that mistook world y
  // for local y would end 2 too high.
  t.SetParent(&parent, false);  // world y 2
  Tween::MoveY(t, 0.5f, 1.0f);
  Run(0.5f);
  // Done between frames of a running tween. MoveY has to read the current position and replace
  // just y, or this shift would be overwritten.
  t.SetPosition(t.position() + glm::vec3(3.0f, 0.0f, 0.0f));  // someone else moves x
  Run(0.5f);
  EXPECT_NEAR(t.position().x, 3.0f, 1e-5f);
  EXPECT_NEAR(t.position().y, 0.5f, 1e-5f);
}

TEST_F(TweenTest, RotateTakesTheShortestWay) {
  // 270 degrees is the same orientation as -90, so halfway is -45. Blending the angles as numbers
  // would give 135.
  Tween::Rotate(t, glm::vec3(0.0f, 270.0f, 0.0f), 1.0f).SetEase(Ease::Linear);
  Run(0.5f);
  EXPECT_LT(RotationError(t.rotation(), Euler(glm::vec3(0.0f, -45.0f, 0.0f))), 1e-6f);
}

TEST_F(TweenTest, WorldRotateReachesItsTargetUnderATurnedParent) {
  Transform& hand = world.CreateObject("hand").transform();
  hand.SetEulerAngles(glm::vec3(0.0f, 30.0f, 10.0f));
  t.SetParent(&hand, false);
  // The angles are in world space, so the parent's turn has to be undone when the local rotation
  // is written.
  Tween::Rotate(t, glm::vec3(0.0f, 0.0f, -90.0f), 0.2f);
  Run(0.25f);
  EXPECT_LT(RotationError(t.rotation(), Euler(glm::vec3(0.0f, 0.0f, -90.0f))), 1e-6f);
}

TEST_F(TweenTest, RelativeEulerRotateTurnsByTheAnglesSoAFullSpinSpins) {
  // As a target orientation, 360 degrees equals the start and nothing would move. In relative mode
  // the angles themselves are scaled by progress, giving 180 halfway.
  Tween::LocalRotate(t, glm::vec3(0.0f, 360.0f, 0.0f), 1.0f).SetRelative().SetEase(Ease::Linear);
  Run(0.5f);
  EXPECT_LT(RotationError(t.localRotation(), Euler(glm::vec3(0.0f, 180.0f, 0.0f))), 1e-6f);
  Run(0.5f);
  EXPECT_LT(RotationError(t.localRotation(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)), 1e-6f);
}

// Punch ----------------------------------------------------------------------------------------

struct PunchCase {
  // The first two are the punch's arguments, the third how often the offset should cross from one
  // side of the start to the other.
  int vibrato;
  float elasticity;
  int signChanges;
};

TEST_F(TweenTest, PunchPeaksAtThePunchSwingsVibratoTimesAndReturnsExactlyToStart) {
  // With elasticity above 0 the offset changes sides once per vibrato. With elasticity 0 it never
  // swings past the start, so even a vibrato of 5 gives no sign change.
  const PunchCase cases[] = {{10, 1.0f, 10}, {3, 0.5f, 3}, {0, 1.0f, 0}, {5, 0.0f, 0}};
  for (const PunchCase& c : cases) {
    SCOPED_TRACE("vibrato " + std::to_string(c.vibrato) + " elasticity " +
                 std::to_string(c.elasticity));
    World w;
    Transform& hand = w.CreateObject("hand").transform();
    const glm::vec3 start(0.5f, 1.0f, 2.0f);
    hand.SetLocalPosition(start);
    Tween::PunchPosition(hand, glm::vec3(0.0f, 0.0f, -2.0f), 1.0f, c.vibrato, c.elasticity)
        .SetEase(Ease::Linear);
    int changes = 0;
    float previousSign = 0.0f;
    float deepest = 0.0f;
    float highest = 0.0f;
    // A thousand small frames cover the whole second finely enough to catch each swing and come
    // close to the peak.
    for (int i = 0; i < 1000; ++i) {
      w.Step(0.001f);
      const float offset = hand.localPosition().z - start.z;
      deepest = std::min(deepest, offset);
      highest = std::max(highest, offset);
      // Offsets this small are skipped so that rounding noise around zero is not counted as extra
      // crossings. The remembered sign stays as it was.
      if (std::abs(offset) < 1e-4f) continue;  // at a crossing
      const float sign = offset > 0.0f ? 1.0f : -1.0f;
      // A previous sign of 0 means no swing has been seen yet, so the first one does not count as
      // a change.
      if (previousSign != 0.0f && sign != previousSign) ++changes;
      previousSign = sign;
      EXPECT_EQ(hand.localPosition().x, start.x);
    }
    // The frames may step over the exact peak, hence the small tolerance around the full punch of
    // -2.
    EXPECT_NEAR(deepest, -2.0f, 2e-3f);
    EXPECT_EQ(changes, c.signChanges);
    if (c.elasticity == 0.0f) {
      EXPECT_EQ(highest, 0.0f);  // no back swings
    }
    // Compared exactly: the last frame must restore the stored start and not leave a remainder of
    // the damped curve.
    EXPECT_EQ(hand.localPosition(), start);
  }
}

TEST_F(TweenTest, EveryPunchEndsExactlyWhereItBegan) {
  t.SetLocalPosition(glm::vec3(1.0f, 2.0f, 3.0f));
  t.SetLocalScale(glm::vec3(0.7f));
  t.SetLocalEulerAngles(glm::vec3(10.0f, 20.0f, 30.0f));
  // Read back and not built from the angles, so a conversion difference in the setter does not
  // count against the punch.
  const glm::quat rotation = t.localRotation();
  // The kick-back of the shooting hand: eased, with a duration that no frame count hits.
  Tween::PunchPosition(t, glm::vec3(0.0f, 0.0f, -0.3f), 0.1f).SetEase(Ease::OutCirc);
  Tween::PunchScale(t, glm::vec3(0.2f), 0.13f);
  Tween::PunchRotation(t, glm::vec3(0.0f, 0.0f, 15.0f), 0.17f, 4, 0.5f);
  // A quarter second outlasts the longest of the three punches, so all have finished when the pose
  // is checked.
  Run(0.25f, 1.0f / 60.0f);
  EXPECT_EQ(t.localPosition(), glm::vec3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(t.localScale(), glm::vec3(0.7f));
  EXPECT_LT(RotationError(t.localRotation(), rotation), 1e-7f);
}

TEST_F(TweenTest, SnappingWritesWholeNumbers) {
  Tween::LocalMove(t, glm::vec3(10.0f, 0.0f, 0.0f), 1.0f).SetEase(Ease::Linear).SetSnapping();
  Tween::Value(world, 0.0f, 10.0f, 1.0f, setValue).SetEase(Ease::Linear).SetSnapping();
  // Both tweens stand near 3.3 after this step, and snapping writes 3.
  world.Step(0.33f);
  EXPECT_EQ(t.localPosition().x, 3.0f);
  EXPECT_EQ(value, 3.0f);
}

// Time scale -----------------------------------------------------------------------------------

TEST_F(TweenTest, UnscaledTweensAndDelayedCallsRunUnderTimeScaleZeroScaledOnesWait) {
  float unscaledValue = 0.0f;
  std::vector<std::string> calls;
  // On the default clock, which follows the time scale. The next tween switches to the unscaled
  // one with SetUpdate(true), and the delayed call does so through its last argument.
  Tween::Value(world, 0.0f, 1.0f, 0.5f, setValue);
  Tween::Value(world, 0.0f, 1.0f, 0.5f, [&](float v) { unscaledValue = v; }).SetUpdate(true);
  Tween::DelayedCall(0.2f, [&] { calls.push_back("scaled"); });
  Tween::DelayedCall(
      0.2f, [&] { calls.push_back("unscaled"); }, true);
  Tween::Scale(t, 2.0f, 0.5f);
  world.time().SetTimeScale(0.0f);
  world.Step(0.125f);
  // Taken after one paused frame, so that a write made only when the tween starts is not mistaken
  // for one per frame.
  const std::uint32_t version = t.worldVersion();
  Run(1.0f);
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(t.worldVersion(), version);  // a paused tween writes nothing: its object stays still
  EXPECT_EQ(unscaledValue, 1.0f);
  EXPECT_THAT(calls, ElementsAre("unscaled"));

  world.time().SetTimeScale(0.5f);
  // 0.1875 s is just short of the 0.2 s delay. The next frame adds 0.0625 s of game time and
  // passes it, which also shows that the paused second did not count.
  Run(0.375f);  // 0.1875 s of game time
  EXPECT_THAT(calls, ElementsAre("unscaled"));
  Run(0.125f);
  EXPECT_THAT(calls, ElementsAre("unscaled", "scaled"));
}

// Ending: destroyed targets, kills ---------------------------------------------------------------

TEST_F(TweenTest, DestroyedTargetEndsSilentlyWithoutItsCallbacks) {
  Host& owner = *box.AddComponent<Host>();
  int callbacks = 0;
  auto count = [&] { ++callbacks; };
  // Four ties to the same object: through its transform, through a component, through a delayed
  // call's owner, and through a tween still waiting in its delay. Each has to notice the
  // destruction.
  Tween::Scale(t, 0.0f, 0.5f).OnComplete(count);
  Tween::Value(owner, 0.0f, 1.0f, 0.5f, setValue).OnComplete(count);
  Tween::DelayedCall(owner, 0.5f, count);
  Tween::Scale(t, 2.0f, 1.0f).SetDelay(0.5f).OnStart(count);
  Run(0.25f);
  world.Destroy(box);  // gone at the end of this frame
  // Destroy takes effect at the end of this step, so the tweens may still write during it. The
  // value is therefore recorded afterwards.
  world.Step(0.125f);
  const float valueWhenGone = value;
  // Longer than the time left on each of them, so a callback that survived would have fired by
  // now.
  Run(1.0f);
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(value, valueWhenGone);
  EXPECT_EQ(tweens().tweenCount(), 0u);
  EXPECT_EQ(tweens().delayedCallCount(), 0u);
}

TEST_F(TweenTest, KillByTargetStopsOnlyThatTargetsTweensWithoutCompleting) {
  Transform& other = world.CreateObject("other").transform();
  int completions = 0;
  Tween::LocalMove(t, glm::vec3(1.0f), 1.0f).OnComplete([&] { ++completions; });
  Tween::Scale(t, 2.0f, 1.0f).OnComplete([&] { ++completions; });
  Tween::LocalMove(other, glm::vec3(1.0f), 1.0f);
  // Targets are compared by address, so any variable can serve as a tag for a group of tweens.
  const int tag = 0;
  Tween::Value(world, 0.0f, 1.0f, 1.0f, setValue).SetTarget(&tag);
  Run(0.5f);
  const glm::vec3 stopped = t.localPosition();

  // Returns how many were killed: the move and the scale on this transform, but not the same kind
  // of move on the other one.
  EXPECT_EQ(Tween::Kill(&t), 2);
  EXPECT_EQ(Tween::Kill(&tag), 1);
  Run(1.0f);
  EXPECT_EQ(t.localPosition(), stopped);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(other.localPosition(), glm::vec3(1.0f));
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEndAndCompletes) {
  Host& owner = *box.AddComponent<Host>();
  std::vector<std::string> done;
  Tween::LocalMove(t, glm::vec3(4.0f), 1.0f).SetLoops(3, LoopType::Incremental).OnComplete([&] {
    done.push_back("move");
  });
  Tween::Value(owner, 0.0f, 1.0f, 1.0f, setValue).SetDelay(5.0f).OnComplete([&] {
    done.push_back("value");
  });
  Tween::DelayedCall(owner, 9.0f, [&] { done.push_back("call"); });
  Run(0.25f);
  // Given an object, the kill reaches tweens on its transform, tweens owned by its component and
  // its delayed calls, here one of each. True asks for completion.
  EXPECT_EQ(Tween::KillTweens(box, true), 3);
  // Completing covers all remaining loops: three increments of 4 from a start of 0 give 12, not
  // just the end of the current loop.
  EXPECT_EQ(t.localPosition(), glm::vec3(12.0f));
  EXPECT_EQ(value, 1.0f);  // not begun yet: it jumps all the same
  EXPECT_THAT(done, ElementsAre("move", "value", "call"));
  // Ended tweens are no longer found, so a second call completes nothing twice.
  EXPECT_EQ(Tween::KillTweens(box, true), 0);
}

// Callbacks that change the set of tweens ----------------------------------------------------

TEST_F(TweenTest, TweenStartedByACompletionContinuesWithoutLosingAFrame) {
  // The first move ends exactly at 0.5 s and the second begins in that same frame with no time
  // used. A quarter second later it is halfway from 1 to 2, and at 1 s it ends.
  Tween::LocalMoveX(t, 1.0f, 0.5f).SetEase(Ease::Linear).OnComplete([&] {
    Tween::LocalMoveX(t, 2.0f, 0.5f).SetEase(Ease::Linear);
  });
  Run(0.75f);
  EXPECT_FLOAT_EQ(t.localPosition().x, 1.5f);
  Run(0.25f);
  EXPECT_EQ(t.localPosition().x, 2.0f);
}

TEST_F(TweenTest, CallbacksMayKillThemselvesOthersAndTheirTargetSafely) {
  Transform& other = world.CreateObject("other").transform();
  int completions = 0;
  TweenHandle later = Tween::Scale(other, 3.0f, 0.5f).OnComplete([&] { ++completions; });
  // Declared before the tween is made, because the callback captures the variable by reference and
  // uses the handle assigned to it afterwards.
  TweenHandle self;
  self = Tween::Value(world, 0.0f, 1.0f, 1.0f, setValue).OnUpdate([&] {
    if (value > 0.3f) self.Kill();
  });
  // Made before the scale on the same object, so in the frame at 0.25 s it destroys the box before
  // the scale gets its turn. The scale may then neither update nor complete.
  Tween::LocalMoveX(t, 1.0f, 0.25f).OnComplete([&] {
    later.Kill();
    world.DestroyNow(box);  // the other tweens of `box` must notice at once
  });
  Tween::Scale(t, 5.0f, 0.25f).OnUpdate([&] { ++completions; }).OnComplete([&] { ++completions; });
  int firstRuns = 0;
  int laterRuns = 0;
  TweenHandle swapping;
  swapping = Tween::Value(world, 0.0f, 1.0f, 1.0f, [](float) {}).OnUpdate([&] {
    // The running callback must be kept alive until it returns, since the next line still uses its
    // captures.
    swapping.OnUpdate([&] { ++laterRuns; });  // replaces the callback that is running
    ++firstRuns;
  });
  // These all finish in the first frame and each schedules a call from its callback, so storage
  // for tweens and calls changes while it is being walked.
  for (int i = 0; i < 300; ++i)  // the pool grows while callbacks run
    Tween::Value(world, 0.0f, 1.0f, 0.125f, [](float) {}).OnComplete([&] {
      Tween::DelayedCall(0.0f, [] {});
    });
  Run(1.0f);
  EXPECT_FALSE(self.isActive());
  EXPECT_FALSE(later.isActive());
  EXPECT_LT(value, 1.0f);
  // The single count comes from the frame at 0.125 s. The killed tween and the destroyed scale add
  // none.
  EXPECT_EQ(completions, 1);  // one OnUpdate of the scale before its object went
  EXPECT_EQ(firstRuns, 1);
  // One second is 8 frames. The first runs the original callback, the other 7 its replacement.
  EXPECT_EQ(laterRuns, 7);
  EXPECT_EQ(tweens().tweenCount(), 0u);
  EXPECT_EQ(tweens().delayedCallCount(), 0u);
}

TEST_F(TweenTest, ChainsOfInstantTweensAndCallsAdvanceOneLinkPerFrame) {
  int tweenLinks = 0;
  int callLinks = 0;
  std::function<void()> nextTween = [&] {
    // A tween made during a callback is not advanced again in that frame. Without that rule, a
    // zero-length chain that restarts itself would never let the frame finish.
    if (++tweenLinks < 100) Tween::Value(world, 0.0f, 1.0f, 0.0f, setValue).OnComplete(nextTween);
  };
  std::function<void()> nextCall = [&] {
    if (++callLinks < 100) Tween::DelayedCall(0.0f, nextCall);
  };
  Tween::Value(world, 0.0f, 1.0f, 0.0f, setValue).OnComplete(nextTween);
  Tween::DelayedCall(0.0f, nextCall);
  Run(0.375f);
  // Three frames of 0.125 s give three links, far from the limit of 100.
  EXPECT_EQ(tweenLinks, 3);
  EXPECT_EQ(callLinks, 3);
}

// Handles and bad input --------------------------------------------------------------------------

TEST_F(TweenTest, HandleOfAnEndedTweenIsInactiveAndIgnoresCalls) {
  int completions = 0;
  TweenHandle h = Tween::Value(world, 0.0f, 1.0f, 0.25f, setValue);
  Run(0.5f);
  EXPECT_FALSE(h.isActive());
  TweenHandle fresh = Tween::Value(world, 0.0f, 1.0f, 1.0f, setValue);  // may reuse the slot
  // A handle identifies one particular tween and not its place in storage. If it reached a new
  // tween in a reused slot, this chain would make that one endless and then kill it.
  h.OnComplete([&] { ++completions; }).SetLoops(-1).Kill();
  EXPECT_TRUE(fresh.isActive());
  Run(1.0f);
  EXPECT_EQ(completions, 0);

  auto gone = std::make_unique<World>();
  TweenHandle orphan = Tween::DelayedCall(*gone, 1.0f, [] {});
  // The handle outlives the whole world. It has to detect this and not touch the freed tween
  // system.
  gone.reset();
  EXPECT_FALSE(orphan.isActive());
  orphan.SetEase(Ease::Linear).Kill(true);
  EXPECT_FALSE(TweenHandle().isActive());
}

TEST_F(TweenTest, BadInputIsReportedAndReplacedBySafeDefaults) {
  LogCapture log;
  // A tween that cannot work is not created at all, and the inactive handle returned can still be
  // used in a chain.
  TweenHandle none = Tween::To<float>(world, nullptr, setValue, 1.0f, 1.0f);
  EXPECT_FALSE(none.isActive());
  EXPECT_FALSE(Tween::DelayedCall(box, 1.0f, nullptr).isActive());

  Tween::Value(world, 0.0f, 1.0f, -1.0f, setValue)  // no duration: jumps to its end
      .SetLoops(0)
      .SetDelay(std::nanf(""))
      .From(glm::vec3(1.0f));  // a float tween: ignored
  // With the duration and the delay both replaced by 0 and the loop count by 1, a single frame is
  // enough to reach the end.
  world.Step(0.125f);
  EXPECT_EQ(value, 1.0f);

  TweenHandle running = Tween::Scale(t, 2.0f, 1.0f);
  world.Step(0.125f);
  // The start and delay are fixed once a tween has begun. Had the relative setting been accepted,
  // the scale could end at 3 instead of 2.
  running.SetDelay(1.0f).SetRelative().From(glm::vec3(0.0f));  // too late: ignored
  // The vibrato is clamped to 0 and the elasticity to 1, and the punch still runs.
  Tween::PunchScale(t, glm::vec3(1.0f), 0.5f, -3, 2.0f);
  Tween::Fade(
      world, [] { return 0.5f; }, setValue, 7.0f, 0.5f);
  EXPECT_EQ(Tween::Kill(nullptr), 0);
  Run(1.0f);
  EXPECT_EQ(value, 1.0f);
  // The punch lasts 0.5 s and ends first. The scale tween runs on for the rest of its second and
  // writes its exact end last.
  EXPECT_EQ(t.localScale(), glm::vec3(2.0f));

  for (const char* line : {
           "Tween.To: a value tween needs a getter and a setter; none made",
           "Tween.DelayedCall: no function given; nothing scheduled",
           "Tween: the duration must be a number of seconds >= 0; using 0",
           "Tween.SetLoops: the count must be -1 (endless) or at least 1; using 1",
           "Tween.SetDelay: the delay must be a number of seconds >= 0; using 0",
           "Tween.From: the start value's type does not match the tween's; ignored",
           "Tween.SetDelay: the tween has already begun; ignored",
           "Tween.SetRelative: the tween has already begun; ignored",
           "Tween.From: the tween has already begun; ignored",
           "Tween.Punch: vibrato must be within 0 and 1000; clamped",
           "Tween.Punch: elasticity must be within 0 and 1; clamped",
           "Tween.Fade: the alpha must be within 0 and 1; clamped",
           "Tween.Kill: no target given; nothing killed",
       }) {
    EXPECT_TRUE(log.Has(LogLevel::Error, line)) << line;
  }
  // Each of the 13 lines above was found, so an equal total means that no mistake was reported
  // twice and nothing else was logged.
  EXPECT_EQ(log.Count(), 13u);
}

}  // namespace
}  // namespace engine
