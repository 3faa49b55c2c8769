// The shooting loop: volley timing at different fire rates, one nail per open finger, the
// kick-back, the win at the level end and the stop after a loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/input/TouchInput.h"
#include "engine/scene/World.h"
#include "gameplay/nails/FingerNail.h"
#include "gameplay/nails/NailTypes.h"
#include "gameplay/nails/NailUpgradeManager.h"
#include "gameplay/nails/NailVisualController.h"
#include "gameplay/player/NailShooter.h"
#include "gameplay/player/PlayerStateController.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;

namespace {

// Steps that divide the design's timings closely, so a frame of slack is a small number.
constexpr float kShooterFrame = 0.005f;

class ShooterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterNailTypes(engine::Registry::Get());
    world.CreateObject("Input").AddComponent<engine::TouchInput>();
    hub = world.CreateObject("Hub").AddComponent<ActionManager>();
    core = world.CreateObject("Core").AddComponentWith<CoreManager>(
        [](CoreManager& c) { c.autoStart = false; });
    engine::SceneObject& player = world.CreateObject("Player");
    states = player.AddComponent<PlayerStateController>();
    upgrades = player.AddComponent<NailUpgradeManager>();
    player.AddComponent<NailVisualController>();
    hand = &world.CreateObject("Hand", &player.transform());
    for (int i = 0; i < 4; ++i) {
      engine::SceneObject& point = world.CreateObject("Tip", &hand->transform());
      point.transform().SetLocalPosition({static_cast<float>(i), 1.0f, 2.0f});
      tips.push_back(&point);
    }
    shooter = player.AddComponentWith<NailShooter>([this](NailShooter& s) {
      s.nailObject = &nailTemplate;
      for (engine::SceneObject* tip : tips)
        s.spawnPos.emplace_back(tip);
      s.fingerScale = 1.0f;
      s.shootHand = hand;
    });
    world.Step(kShooterFrame);  // Start: handlers join
  }

  // The nails now growing on tip i (children of the spawn point).
  int Growing(int i) const { return tips[static_cast<std::size_t>(i)]->transform().childCount(); }
  FingerNail* NailOn(int i) const {
    auto& t = tips[static_cast<std::size_t>(i)]->transform();
    return t.childCount() > 0 ? t.GetChild(0)->sceneObject().GetComponent<FingerNail>() : nullptr;
  }
  // Steps until `done` holds (at most `limit` seconds); the game time then.
  template <class F>
  float StepUntil(F done, float limit = 3.0f) {
    const float end = world.time().time() + limit;
    while (!done() && world.time().time() < end)
      world.Step(kShooterFrame);
    return world.time().time();
  }

  engine::ObjectTemplate nailTemplate{nlohmann::json::parse(
      R"({ "name": "Nail", "tag": "FingerNail", "components": [ { "type": "FingerNail" } ] })")};
  engine::World world;
  engine::Scene& main = world.CreateScene("Main", 1);
  ActionManager* hub = nullptr;
  CoreManager* core = nullptr;
  PlayerStateController* states = nullptr;
  NailUpgradeManager* upgrades = nullptr;
  NailShooter* shooter = nullptr;
  engine::SceneObject* hand = nullptr;
  std::vector<engine::SceneObject*> tips;
};

TEST_F(ShooterTest, VolleyTimingFollowsTheFireRateLevel) {
  struct Case {
    int fireRateLevel;
    float multiplier;  // 0.9 ^ (level - 1)
  };
  for (const Case& c : {Case{1, 1.0f}, Case{3, 0.81f}}) {
    SCOPED_TRACE(c.fireRateLevel);
    upgrades->fireRateLevel = c.fireRateLevel;
    EXPECT_NEAR(shooter->TimeMultiplier(c.fireRateLevel), c.multiplier, 1e-6f);
    const float start = world.time().time();
    core->StartGame();

    const float spawned = StepUntil([&] { return Growing(0) == 1; });
    EXPECT_NEAR(spawned - start, 0.2f, 2 * kShooterFrame) << "the first wait is fixed";
    FingerNail* first = NailOn(0);
    ASSERT_NE(first, nullptr);

    // Grown to fingerScale after nailGrowTime × m.
    StepUntil([&] { return first->transform().localScale().x >= 1.0f; });
    EXPECT_NEAR(world.time().time() - spawned, 0.2f * c.multiplier, 2 * kShooterFrame);

    const float fired = StepUntil([&] { return first->isShooted; });
    EXPECT_NEAR(fired - spawned, 0.5f * c.multiplier, 3 * kShooterFrame);
    EXPECT_EQ(Growing(0), 1) << "the next volley spawns in the frame of the firing";
    EXPECT_NE(NailOn(0), first);

    // The kick-back swings along z, reaching back towards -backMultiplier, and settles after
    // half the grow time.
    float deepest = 0.0f;
    StepUntil([&] {
      const float z = hand->transform().localPosition().z;
      deepest = std::min(deepest, z);
      return z == 0.0f && world.time().time() > fired;
    });
    EXPECT_LT(deepest, -0.2f);
    EXPECT_GE(deepest, -1.0f);
    EXPECT_NEAR(world.time().time() - fired, 0.1f * c.multiplier, 2 * kShooterFrame);

    core->LostGame();
    StepUntil([&] { return Growing(0) == 0; });
  }
}

TEST_F(ShooterTest, FireRateGainedDuringAVolleyTimesTheNextOne) {
  core->StartGame();
  StepUntil([&] { return Growing(0) == 1; });
  upgrades->fireRateLevel = 3;
  FingerNail* first = NailOn(0);
  const float spawned = world.time().time();
  StepUntil([&] { return first->isShooted; });
  EXPECT_NEAR(world.time().time() - spawned, 0.5f, 3 * kShooterFrame);
  FingerNail* second = NailOn(0);
  const float secondSpawned = world.time().time();
  StepUntil([&] { return second->isShooted; });
  EXPECT_NEAR(world.time().time() - secondSpawned, 0.5f * 0.81f, 3 * kShooterFrame);
}

TEST_F(ShooterTest, EachOpenFingerFiresOneNailFromItsOwnTip) {
  shooter->fingerCount = 3;
  core->StartGame();
  StepUntil([&] { return Growing(0) == 1; });
  EXPECT_EQ((std::vector<int>{Growing(0), Growing(1), Growing(2), Growing(3)}),
            (std::vector<int>{1, 1, 1, 0}));
  std::vector<FingerNail*> volley{NailOn(0), NailOn(1), NailOn(2)};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(volley[static_cast<std::size_t>(i)]->transform().position(),
              tips[static_cast<std::size_t>(i)]->transform().position());
  }
  StepUntil([&] { return volley[0]->isShooted; });
  for (FingerNail* nail : volley) {
    EXPECT_TRUE(nail->isShooted) << "a volley fires together";
    EXPECT_EQ(nail->transform().parent(), nullptr);
  }
}

TEST_F(ShooterTest, MoreFingersThanTipsFireFromTheTipsThereAreAndSaySoOnce) {
  shooter->fingerCount = 5;
  engine::LogCapture log;
  core->StartGame();
  StepUntil([&] { return Growing(3) == 1; });
  StepUntil([&] { return NailOn(3) != nullptr && NailOn(3)->isShooted; });
  StepUntil([&] { return Growing(3) == 1; });  // second volley
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "NailShooter has 4 spawn points for 5 fingers"));
}

TEST_F(ShooterTest, ReachingTheLevelEndWinsAtOnceAndTheBegunVolleyStillFires) {
  core->StartGame();
  StepUntil([&] { return Growing(0) == 1; });
  FingerNail* nail = NailOn(0);
  states->PlayerEnteredWinZone();
  EXPECT_FALSE(core->IsGameStarted()) << "WinGame ran inside the phase change";
  StepUntil([&] { return nail->isShooted; });
  EXPECT_TRUE(nail->isShooted);
  world.Step(1.0f);
  EXPECT_EQ(Growing(0), 0) << "no volley after the level end";
}

TEST_F(ShooterTest, ALevelEndReachedOnceTheGameIsWonWinsNothingMore) {
  core->StartGame();
  core->WinGame();  // a level-end balloon in the same step as the win zone
  engine::LogCapture log;
  states->PlayerEnteredWinZone();
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(ShooterTest, AfterALossTheVolleyCompletesThenShootingStopsAndANewLevelHasOneFinger) {
  shooter->fingerCount = 2;
  core->StartGame();
  StepUntil([&] { return Growing(0) == 1; });
  FingerNail* nail = NailOn(1);
  core->LostGame();
  StepUntil([&] { return nail->isShooted; });
  EXPECT_TRUE(nail->isShooted);
  world.Step(1.0f);
  EXPECT_EQ(Growing(0) + Growing(1), 0);

  hub->OnNewLevelLoaded.Raise();
  EXPECT_EQ(shooter->fingerCount, 1);
}

TEST_F(ShooterTest, ANewLevelTakesBackTheLastGamesNailsAndARetryShootsOneVolleyAtATime) {
  // Nails in play: spawned by the pool and not taken back (parked copies are inactive).
  const auto inPlay = [&] {
    std::vector<FingerNail*> nails;
    world.FindObjectsByType<FingerNail>(nails);
    return nails.size();
  };
  shooter->fingerCount = 2;
  core->StartGame();
  FingerNail* flying = nullptr;
  StepUntil([&] { return (flying = NailOn(0)) != nullptr; });
  StepUntil([&] { return flying->isShooted; });
  StepUntil([&] { return Growing(0) == 1; });  // the next volley on the fingers
  core->LostGame();
  ASSERT_EQ(inPlay(), 4u) << "a volley in flight and one growing";

  // Retried at once, before the begun volley would have fired.
  hub->OnNewLevelLoaded.Raise();
  EXPECT_EQ(inPlay(), 0u) << "nothing of the last game reaches the new level";
  shooter->fingerCount = 2;
  core->StartGame();
  const float start = world.time().time();
  StepUntil([&] { return world.time().time() - start > 2.0f; }, 2.5f);
  // Volleys every 0.5 s after a first wait of 0.2 s, two nails each, each flying 1 s: two
  // volleys in flight and one growing. The lost game's routine as well would double that.
  EXPECT_EQ(inPlay(), 6u);
}

}  // namespace
