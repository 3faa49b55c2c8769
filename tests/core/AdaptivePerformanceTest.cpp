/*
 * Tests how the performance tier falls while frames stay slow, and how it is stored for the next
 * run. Build makes the input, the hub and the controller and steps one frame, in which the tier
 * component appears; Run then feeds frames of a chosen length to move the controller's average.
 * Results are read from the tier, the quality level, the target frame rate and the drop events
 * counted through the hub. Stored preferences have to be set before Build, because the starting
 * tier comes from them.
 */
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
  /// Steps `seconds` of frames at `fps` (the controller's average follows within a few frames).
  void Run(float fps, float seconds) {
    // Time is simulated, so the length handed to Step is all that matters: Run(45, 2) makes about
    // 90 steps of 1/45 second.
    for (float t = 0; t < seconds; t += 1.0f / fps)
      world.Step(1.0f / fps);
  }

  engine::World world;
  engine::Scene& main = world.CreateScene("Main", 1);
  ActionManager* hub = nullptr;
  AdaptivePerformance* tiers = nullptr;
  int dropsMid = 0;
  int dropsLow = 0;
};

TEST_F(AdaptivePerformanceTest, AFreshStoreStartsHighAtTheAimedRateWithQualityUntouched) {
  // Set before Build, so that a start in High that changed the quality would show up in the check
  // below.
  world.settings().qualityLevel = 1;
  Build();
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::High);
  EXPECT_EQ(world.settings().targetFrameRate, 60);
  EXPECT_EQ(world.settings().qualityLevel, 1);
  EXPECT_EQ(*tiers->GetStats(), "Performance Tier: High\nLocked FPS: 60");
}

// The checks fall after about 2, 5.5, 10.6 and 15.7 seconds of slow frames and find High, Mid, Low
// and then the halved rate. Twenty more slow seconds change nothing, and each drop event has been
// raised once.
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

// The slow stretches add up to 9 seconds, but the fast half second between them restarts the
// count, so the tier holds. The last 1.5 seconds bring the second stretch to about 6, past the
// five needed.
TEST_F(AdaptivePerformanceTest, OneFastEnoughStretchRestartsTheCount) {
  Build();
  Run(45, 4.5f);
  Run(120, 0.5f);  // the average climbs back over 50
  Run(45, 4.5f);
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::High);
  Run(45, 1.5f);
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Mid);
}

TEST_F(AdaptivePerformanceTest, TheTierIsStoredAndTheNextRunStartsThereAtItsQuality) {
  world.preferences().SetInt("performance_tier", 1);
  Build();
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Mid);
  EXPECT_EQ(world.settings().targetFrameRate, 60);
  EXPECT_EQ(world.settings().qualityLevel, 1);
  Run(45, 7);
  ASSERT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::Low);
  EXPECT_EQ(world.settings().qualityLevel, 0);
  world.DestroyNow(tiers->sceneObject());
  // The fallback of 2 differs from the expected 0, so a missing key would fail here instead of
  // passing unnoticed.
  EXPECT_EQ(world.preferences().GetInt("performance_tier", 2), 0);
}

// A start in Low applies its quality at once but keeps the rate at 60. With no lower tier to go
// to, 5.5 slow seconds lead straight to 30, and dropsLow stays 0 because the tier did not change.
TEST_F(AdaptivePerformanceTest, AStoredLowTierDrawsAtLowAndOnlyHalvesTheRateWhenSlow) {
  world.preferences().SetInt("performance_tier", 0);
  Build();
  EXPECT_EQ(world.settings().qualityLevel, 0);
  EXPECT_EQ(*tiers->GetStats(), "Performance Tier: Low\nLocked FPS: 60");
  Run(45, 5.5f);
  EXPECT_EQ(world.settings().qualityLevel, 0);
  EXPECT_EQ(world.settings().targetFrameRate, 30);
  EXPECT_EQ(dropsLow, 0);
}

TEST_F(AdaptivePerformanceTest, ADamagedStoredTierStartsHighWithAWarning) {
  world.preferences().SetInt("performance_tier", 9);
  // Created before Build, because the warning is written while the tier component starts.
  engine::LogCapture log;
  Build();
  EXPECT_EQ(tiers->ActivePerformanceTier(), PerformanceTiers::High);
  EXPECT_TRUE(log.Has(engine::LogLevel::Warning,
                      "Stored performance tier 9 is not a tier; starting in High"));
}

}  // namespace
