#include "core/AdaptivePerformance.h"

#include <gtest/gtest.h>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/core/Preferences.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;

namespace {

class AdaptivePerformanceTest : public ::testing::Test {
 protected:
  void Build() {
    world.CreateObject("Input").AddComponent<engine::TouchInput>();
    hub = world.CreateObject("Hub").AddComponent<ActionManager>();
    world.CreateObject("Core").AddComponentWith<CoreManager>(
        [](CoreManager& c) { c.autoStart = false; });
    hub->AddListenerToAction("OnPerformanceDropMid",
                             ActionManager::Callback<>([this] { ++dropsMid; }));
    hub->AddListenerToAction("OnPerformanceDropLow",
                             ActionManager::Callback<>([this] { ++dropsLow; }));
    world.Step(1.0f / 60.0f);  // the controller's start makes the tier component
    tiers = AdaptivePerformance::Instance();
    ASSERT_NE(tiers, nullptr);
  }
  /// Steps `seconds` of frames at `fps` (the controller's average follows within a few frames),
  /// each frame's own work taking `workMs` (0: not measured, as headless).
  void Run(float fps, float seconds, float workMs = 0.0f) {
    for (float t = 0; t < seconds; t += 1.0f / fps) {
      world.time().lastFrameWorkSeconds = workMs / 1000.0f;
      world.Step(1.0f / fps);
    }
  }

  engine::World world;
  engine::Scene& main = world.CreateScene("Main", 1);
  ActionManager* hub = nullptr;
  AdaptivePerformance* tiers = nullptr;
  int dropsMid = 0;
  int dropsLow = 0;
};

TEST_F(AdaptivePerformanceTest, AFreshStoreStartsHighAtTheAimedRate) {
  Build();
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::High);
  EXPECT_EQ(world.settings().targetFrameRate, 60);
  EXPECT_EQ(world.settings().qualityLevel, 2);
  EXPECT_EQ(*tiers->GetStats(), "Performance Tier: High\nLocked FPS: 60");
}

// The app sets the quality the machine can carry before the game starts; the stored tier can
// only lower it.
TEST_F(AdaptivePerformanceTest, TheRunStartsAtTheLowerOfTheStoredTierAndTheMachinesQuality) {
  struct Case {
    int stored;  // -1: none
    int machine;
    PerformanceTiers start;
  };
  const Case cases[] = {{-1, 0, PerformanceTiers::Low},
                        {-1, 1, PerformanceTiers::Mid},
                        {2, 0, PerformanceTiers::Low},
                        {0, 2, PerformanceTiers::Low},
                        {1, 2, PerformanceTiers::Mid}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored * 10 + c.machine);
    world.preferences().DeleteAll();
    if (c.stored >= 0) world.preferences().SetInt("performance_tier", c.stored);
    world.settings().qualityLevel = c.machine;
    engine::SceneObject& object = world.CreateObject("AdaptivePerformance");
    auto* t = object.AddComponent<AdaptivePerformance>();
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(t->ActivePerformanceTier(), c.start);
    EXPECT_EQ(world.settings().qualityLevel, static_cast<int>(c.start));
    world.DestroyNow(object);
  }
}

TEST_F(AdaptivePerformanceTest, SlowFramesStepDownOnceEveryFiveSecondsThenHalveTheRate) {
  Build();
  Run(45, 2);  // the average settles below 50 early in these two seconds
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::High);
  Run(45, 3.5f);
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Mid);
  EXPECT_EQ(dropsMid, 1);
  EXPECT_EQ(world.settings().qualityLevel, 1);
  Run(45, 5.1f);
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Low);
  EXPECT_EQ(dropsLow, 1);
  EXPECT_EQ(world.settings().qualityLevel, 0);
  EXPECT_EQ(world.settings().targetFrameRate, 60);
  Run(45, 5.1f);
  EXPECT_EQ(world.settings().targetFrameRate, 30);
  EXPECT_EQ(*tiers->GetStats(), "Performance Tier: Low\nLocked FPS: 30");
  Run(45, 20);
  EXPECT_EQ(dropsMid, 1);
  EXPECT_EQ(dropsLow, 1);
  EXPECT_EQ(world.settings().targetFrameRate, 30);
}

TEST_F(AdaptivePerformanceTest, OneFastEnoughStretchRestartsTheCount) {
  Build();
  Run(45, 4.5f);
  Run(120, 0.5f);  // the average climbs back over 50
  Run(45, 4.5f);
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::High);
  Run(45, 1.5f);
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Mid);
}

TEST_F(AdaptivePerformanceTest, TheTierIsStoredAndTheNextRunStartsThere) {
  world.preferences().SetInt("performance_tier", 1);
  Build();
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Mid);
  EXPECT_EQ(world.settings().targetFrameRate, 60);
  Run(45, 7);
  ASSERT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Low);
  world.DestroyNow(tiers->sceneObject());
  EXPECT_EQ(world.preferences().GetInt("performance_tier", 2), 0);
}

TEST_F(AdaptivePerformanceTest, ADamagedStoredTierStartsHighWithAWarning) {
  world.preferences().SetInt("performance_tier", 9);
  engine::LogCapture log;
  Build();
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::High);
  EXPECT_TRUE(log.Has(engine::LogLevel::Warning,
                      "Stored performance tier 9 is not a tier; starting in High"));
}

TEST_F(AdaptivePerformanceTest, RoomyFramesStepUpOnceEveryTenSecondsToHigh) {
  world.settings().qualityLevel = 0;
  Build();
  ASSERT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Low);
  Run(60, 9.5f, 5.0f);  // 5 ms of a 16.7 ms frame: room to spare
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Low);
  Run(60, 1.0f, 5.0f);
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Mid);
  EXPECT_EQ(world.settings().qualityLevel, 1);
  Run(60, 10.5f, 5.0f);
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::High);
  EXPECT_EQ(world.settings().qualityLevel, 2);
  Run(60, 30, 5.0f);
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::High);
  EXPECT_EQ(dropsMid + dropsLow, 0);
}

TEST_F(AdaptivePerformanceTest, NoStepUpWithoutRoomOrWithoutAMeasure) {
  world.settings().qualityLevel = 0;
  Build();
  Run(60, 20, 0.0f);  // headless: no work measured
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Low);
  Run(60, 20, 9.0f);  // over half the frame period
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Low);
  // One busy stretch restarts the count.
  Run(60, 8, 5.0f);
  Run(60, 1, 12.0f);
  Run(60, 8, 5.0f);
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Low);
  Run(60, 3, 5.0f);
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Mid);
}

TEST_F(AdaptivePerformanceTest, ATierSteppedDownFromIsNotSteppedBackInto) {
  Build();
  Run(45, 5.5f);
  ASSERT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Mid);
  Run(60, 30, 2.0f);
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Mid);
  Run(45, 5.5f);
  ASSERT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Low);
  Run(60, 30, 2.0f);
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Low);
}

TEST_F(AdaptivePerformanceTest, OnceLowsRateIsHalvedItStaysLow) {
  world.settings().qualityLevel = 0;
  Build();
  Run(45, 5.5f);
  ASSERT_EQ(world.settings().targetFrameRate, 30);
  Run(60, 30, 2.0f);
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Low);
}

}  // namespace
