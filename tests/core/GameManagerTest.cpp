/*
 * Checks haptic rate limiting, level money and time scale stepping on a small world built anew for
 * each test. SetUp adds the managers and takes one zero-length step, which leaves the clock at
 * zero. Tests then call a manager directly and read the result from the haptics player's record,
 * an action listener or the world's time.
 */
#include "core/GameManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "core/HapticManager.h"
#include "engine/services/HapticsPlayer.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;
using engine::HapticPreset;
using Managers::GameManager;
using Managers::HapticManager;

namespace {

class GameManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.CreateObject("Input").AddComponent<engine::TouchInput>();
    hub = world.CreateObject("Hub").AddComponent<ActionManager>();
    core = world.CreateObject("Core").AddComponentWith<CoreManager>(
        [](CoreManager& c) { c.autoStart = false; });
    game = world.CreateObject("Game").AddComponent<GameManager>();
    gate = world.CreateObject("Haptics").AddComponentWith<HapticManager>(
        [](HapticManager& h) { h.minBreak = 0.1f; });
    world.Step(0.0f);
  }
  std::vector<HapticPreset> Played() {
    std::vector<HapticPreset> out;
    for (const auto& play : world.Service<engine::HapticsPlayer>().plays())
      out.push_back(play.preset);
    return out;
  }
  /// Moves the scaled clock to `t` seconds.
  void ClockTo(double t) {
    // Short steps of at most 0.01 s lead up to the target, and the last one covers just the
    // remainder. The time scale must be above zero here, or the clock would stand still and the
    // loop would not end.
    while (world.time().timeAsDouble() < t - 1e-9) {
      world.Step(static_cast<float>(std::min(0.01, t - world.time().timeAsDouble())));
    }
  }

  engine::World world;
  engine::Scene& main = world.CreateScene("Main", 1);
  ActionManager* hub = nullptr;
  CoreManager* core = nullptr;
  GameManager* game = nullptr;
  HapticManager* gate = nullptr;
};

// The break runs from the last haptic played, not the last one asked for. The request at 1.05 is
// dropped, and 1.12 passes because it is 0.12 s after 1.00, though just 0.07 s after the dropped
// one.
TEST_F(GameManagerTest, TheGateDropsRequestsInsideTheBreak) {
  ClockTo(1.00);
  gate->Haptic(4);
  ClockTo(1.05);
  gate->Haptic(5);
  ClockTo(1.12);
  gate->Haptic(6);
  EXPECT_EQ(Played(),
            (std::vector<HapticPreset>{HapticPreset::LightImpact, HapticPreset::HeavyImpact}));
}

TEST_F(GameManagerTest, AtTimeScaleZeroTheGateClockStandsStill) {
  ClockTo(1.0);
  world.time().SetTimeScale(0.0f);
  gate->Haptic(0);
  world.Step(0.5f);
  gate->Haptic(0);
  EXPECT_EQ(Played().size(), 1u);
  // With no break, requests at the same instant pass, so a gap equal to the break is enough here.
  gate->minBreak = 0.0f;
  gate->Haptic(0);
  gate->Haptic(0);
  EXPECT_EQ(Played().size(), 3u);
}

TEST_F(GameManagerTest, WinAndLossHapticsBypassTheGate) {
  gate->Haptic(4);
  core->StartGame();
  core->WinGame();
  core->StartGame();
  core->LostGame();
  EXPECT_EQ(Played(), (std::vector<HapticPreset>{HapticPreset::LightImpact, HapticPreset::Success,
                                                 HapticPreset::Failure}));
}

TEST_F(GameManagerTest, LevelMoneyRaisesOnEveryWrite) {
  std::vector<float> seen;
  hub->AddListenerToAction("OnLevelMoneyChanged",
                           ActionManager::Callback<float>([&](float m) { seen.push_back(m); }));
  game->SetLevelMoney(3.0f);
  game->SetLevelMoney(3.0f);
  EXPECT_EQ(seen, (std::vector<float>{3.0f, 3.0f}));
  EXPECT_EQ(game->LevelMoney(), 3.0f);
}

// The scale moves in steps of 1 and the physics step follows as 0.02 times the scale. Three
// decreases from 2 give 1, 0 and 0 again.
TEST_F(GameManagerTest, TimeScaleStepsMoveThePhysicsStepAndStopAtZero) {
  engine::LogCapture log;
  game->IncreaseTimeScale();
  EXPECT_EQ(world.time().timeScale(), 2.0f);
  EXPECT_FLOAT_EQ(world.time().fixedDeltaTime, 0.04f);
  EXPECT_TRUE(log.Has(engine::LogLevel::Info, "Time scale increased to 2"));
  game->DecreaseTimeScale();
  game->DecreaseTimeScale();
  game->DecreaseTimeScale();
  EXPECT_EQ(world.time().timeScale(), 0.0f);
  EXPECT_EQ(world.time().fixedDeltaTime, 0.0f);
  EXPECT_TRUE(log.Has(engine::LogLevel::Info, "Time scale decreased to 0"));
  world.Step(0.1f);  // no fixed steps, no spinning
  world.time().SetTimeScale(0.5f);
  game->IncreaseTimeScale();
  EXPECT_TRUE(log.Has(engine::LogLevel::Info, "Time scale increased to 1.5"));
}

}  // namespace
