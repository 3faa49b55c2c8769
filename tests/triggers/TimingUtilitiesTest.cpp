/*
 * Checks three timing helpers by stepping a world in small fixed frames and counting callbacks: a
 * batch that spreads numbered commands over time, a controller that ties the physics step to the
 * time scale, and a delayed call. The expected frames and seconds follow from the scaled game time
 * that has built up. Objects that end by themselves are looked up by name afterwards to see that
 * they are gone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "tests/support/Frame.h"
#include "triggers/DelayedCall.h"
#include "triggers/MultiCommandPerFrame.h"
#include "triggers/TimeScaleController.h"

using engine::LogLevel;
using Helpers::DelayedCall;
using Helpers::MultiCommandPerFrame;
using Helpers::TimeScaleController;

namespace {

using testsupport::kFrame;

class TimingTest : public ::testing::Test {
 protected:
  engine::World world;
  engine::Scene& scene = world.CreateScene("Main", 1);
  engine::LogCapture log;
};

// Searching backwards from position 0 can match only at the very start, which makes this a prefix
// test. Callers need it where the end of a line holds a measured time.
bool HasLineStartingWith(const engine::LogCapture& log, LogLevel level, const std::string& start) {
  for (const auto& line : log.lines()) {
    if (line.level == level && line.text.rfind(start, 0) == 0) return true;
  }
  return false;
}

// Ten commands in 1 s give a period of 0.1 s. The first runs after a full period and not at once,
// which is frame 6 or 7, and the tenth at about 1 s, near frame 60. The ranges leave room for
// rounding in the summed frame times.
TEST_F(TimingTest, BatchRunsEveryIndexInOrderAtTheAverageRateThenCompletesOnceAndGoes) {
  std::vector<std::int32_t> indices;
  std::vector<std::int64_t> frames;
  MultiCommandPerFrame* batch = MultiCommandPerFrame::Create(
      [&](std::int32_t i) {
        indices.push_back(i);
        frames.push_back(world.time().frameCount());
      },
      10, 1.0f, 0.5f);
  ASSERT_NE(batch, nullptr);
  EXPECT_FLOAT_EQ(batch->commandPeriod(), 0.1f);
  int completed = 0;
  // Adding the listener after Create is in time, because the batch needs world steps to get
  // anywhere.
  batch->OnCommandsCompleted.Add([&] { ++completed; });

  // Goes on well past the last command, so a second completion would be counted. The batch removes
  // itself on the way, and its pointer must not be used after this loop.
  for (int frame = 0; frame < 90; ++frame)
    world.Step(kFrame);

  EXPECT_EQ(indices, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  ASSERT_EQ(frames.size(), 10u);
  EXPECT_GE(frames.front(), 6);
  EXPECT_LE(frames.front(), 7);
  EXPECT_GE(frames.back(), 59);
  EXPECT_LE(frames.back(), 61);
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(HasLineStartingWith(log, LogLevel::Info, "Total time of commands 0.9") ||
              HasLineStartingWith(log, LogLevel::Info, "Total time of commands 1"));
  EXPECT_EQ(world.FindObject("multi_command"), nullptr);
}

// 1 s over 10 commands is 0.1, below the maximum of 0.5. 10 s over 4 would be 2.5, so the maximum
// of 0.2 holds. With no commands there is no share to take, and the maximum stands.
TEST_F(TimingTest, PeriodIsTheSmallerOfMaximumPeriodAndShareOfTotal) {
  struct Case {
    std::int32_t count;
    float total;
    float maxPeriod;
    float period;
  };
  for (const Case& c :
       {Case{10, 1.0f, 0.5f, 0.1f}, Case{4, 10.0f, 0.2f, 0.2f}, Case{0, 1.0f, 0.3f, 0.3f}}) {
    MultiCommandPerFrame* batch =
        MultiCommandPerFrame::Create([](std::int32_t) {}, c.count, c.total, c.maxPeriod);
    ASSERT_NE(batch, nullptr);
    EXPECT_FLOAT_EQ(batch->commandPeriod(), c.period) << c.count << " commands in " << c.total;
  }
}

TEST_F(TimingTest, SlowFrameRunsSeveralCommandsAndKeepsTheRemainder) {
  int runs = 0;
  MultiCommandPerFrame* batch =
      MultiCommandPerFrame::Create([&](std::int32_t) { ++runs; }, 10, 1.0f, 0.5f);
  ASSERT_NE(batch, nullptr);
  // A 0.35 s game frame (real frames are clamped to a third of a second).
  world.time().SetTimeScale(2.0f);
  // 0.175 s at double speed is 0.35 s of game time: three periods of 0.1 and 0.05 left over.
  world.Step(0.175f);
  EXPECT_EQ(runs, 3);
  EXPECT_NEAR(batch->remainder(), 0.05f, 1e-4f);
  // Adds 0.002 s to the remainder, which stays below one period.
  world.Step(0.001f);  // a fast frame runs none
  EXPECT_EQ(runs, 3);
}

TEST_F(TimingTest, EmptyBatchCompletesAfterOnePeriodWithoutRunningAnything) {
  int runs = 0;
  int completed = 0;
  MultiCommandPerFrame* batch =
      MultiCommandPerFrame::Create([&](std::int32_t) { ++runs; }, 0, 1.0f, 0.3f);
  ASSERT_NE(batch, nullptr);
  batch->OnCommandsCompleted.Add([&] { ++completed; });
  // Seventeen frames are about 0.28 s, just short of the period of 0.3 s; the three after them
  // take it past.
  for (int frame = 0; frame < 17; ++frame)
    world.Step(kFrame);
  EXPECT_EQ(completed, 0);
  for (int frame = 0; frame < 3; ++frame)
    world.Step(kFrame);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(world.FindObject("multi_command"), nullptr);
}

// Either argument alone can make the period zero, the total through its share and the maximum
// through its cap. Time could then be divided into periods without end, so Create has to return
// null, log one line and leave no object behind.
TEST_F(TimingTest, ZeroPeriodIsRefusedInsteadOfSpinning) {
  for (const auto& [total, maxPeriod] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, 0.0f}}) {
    log.Clear();
    EXPECT_EQ(MultiCommandPerFrame::Create([](std::int32_t) {}, 3, total, maxPeriod), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  }
  EXPECT_EQ(world.FindObject("multi_command"), nullptr);
}

TEST_F(TimingTest, TimeScaleSetsPhysicsStepFromTheStepAtCreation) {
  // Set before the controller is added, since it takes the step it finds at its creation as the
  // base.
  world.time().fixedDeltaTime = 0.02f;
  auto* controller = world.CreateObject("Time").AddComponent<TimeScaleController>();
  struct Case {
    float scale;
    float timeScale;
    float step;
  };
  // In sequence: each result comes from 0.02, never from the previous step.
  for (const Case& c : {Case{0.5f, 0.5f, 0.01f}, Case{2.0f, 2.0f, 0.04f}, Case{0.0f, 0.0f, 0.0f},
                        Case{-3.0f, 0.0f, 0.0f}, Case{1.0f, 1.0f, 0.02f}}) {
    controller->SetTimeScale(c.scale);
    EXPECT_FLOAT_EQ(world.time().timeScale(), c.timeScale) << c.scale;
    EXPECT_FLOAT_EQ(world.time().fixedDeltaTime, c.step) << c.scale;
  }
}

TEST_F(TimingTest, DelayedCallWaitsScaledGameTimeAndFiresOnce) {
  struct Case {
    float timeScale;
    float realSeconds;  // until the call; 0: never
  };
  for (const Case& c : {Case{1.0f, 2.0f}, Case{0.5f, 4.0f}, Case{0.0f, 0.0f}}) {
    SCOPED_TRACE(c.timeScale);
    // A world of its own for each case, so that the clock starts at zero and no time scale carries
    // over.
    engine::World clockWorld;
    clockWorld.CreateScene("Main", 1);
    clockWorld.time().SetTimeScale(c.timeScale);
    int calls = 0;
    float calledAt = -1.0f;
    clockWorld.CreateObject("Delay").AddComponentWith<DelayedCall>([&](DelayedCall& d) {
      d.delay = 2.0f;
      d.call.AddListener([&] {
        ++calls;
        calledAt = clockWorld.time().unscaledTime();
      });
    });
    for (int frame = 0; frame < 200; ++frame)
      clockWorld.Step(0.05f);  // 10 real seconds
    if (c.realSeconds > 0.0f) {
      EXPECT_EQ(calls, 1);
      // The call can come up to a frame late, so the tolerance is a little more than one frame of
      // 0.05 s.
      EXPECT_NEAR(calledAt, c.realSeconds, 0.06f);
    } else {
      EXPECT_EQ(calls, 0);
    }
  }
}

TEST_F(TimingTest, DeactivatingTheObjectCancelsTheDelayedCall) {
  int calls = 0;
  auto& object = world.CreateObject("Delay");
  object.AddComponentWith<DelayedCall>([&](DelayedCall& d) {
    d.delay = 0.5f;
    d.call.AddListener([&] { ++calls; });
  });
  world.Step(kFrame);
  object.SetActive(false);
  for (int frame = 0; frame < 60; ++frame)
    world.Step(kFrame);
  // Switching the object back on neither resumes nor restarts the wait: the 60 frames that follow
  // are longer than the delay of 0.5 s.
  object.SetActive(true);
  for (int frame = 0; frame < 60; ++frame)
    world.Step(kFrame);
  EXPECT_EQ(calls, 0);
}

}  // namespace
