/*
 * Checks how upgrade requests change the three nail levels and what else they set off: a particle
 * effect and one good or bad announcement. A request adds its amount to the chosen level, holds
 * the result within 1 to 100, plays the effect and announces by the sign of the amount. The
 * fixture connects the recorder before any request is made, so tests can compare the full list of
 * what was heard. A new-level event from the hub puts the levels back.
 */
#include "gameplay/nails/NailUpgradeManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/ActionManager.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/World.h"
#include "gameplay/level/NoTemplateActionManager.h"
#include "tests/support/Frame.h"

namespace {

using Core::Managers::ActionManager;
using Upgrade = NailUpgradeManager::NailUpgrades;

using testsupport::kFrame;

// Keeps the announcements in order, so that comparing with a one-entry list fails on a missing,
// doubled or wrong one.
struct FeedbackRecorder : engine::Component {
  std::vector<std::string> heard;
  void Good() { heard.push_back("good"); }
  void Bad() { heard.push_back("bad"); }
};

class NailUpgradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hub = world.CreateObject("hub").AddComponent<ActionManager>();
    feedback = world.CreateObject("feedback").AddComponent<NoTemplateActionManager>();
    recorder = world.CreateObject("recorder").AddComponent<FeedbackRecorder>();
    feedback->GoodThingHappened.Add<&FeedbackRecorder::Good>(recorder);
    feedback->BadThingHappened.Add<&FeedbackRecorder::Bad>(recorder);
    engine::SceneObject& player = world.CreateObject("player");
    particle = player.AddComponentWith<engine::ParticleSystem>(
        [](engine::ParticleSystem& p) { p.playOnAwake = false; });
    upgrades = player.AddComponentWith<NailUpgradeManager>(
        [&](NailUpgradeManager& m) { m.upgradeParticle = particle; });
    world.Step(kFrame);
  }

  engine::World world;
  ActionManager* hub = nullptr;
  NoTemplateActionManager* feedback = nullptr;
  FeedbackRecorder* recorder = nullptr;
  engine::ParticleSystem* particle = nullptr;
  NailUpgradeManager* upgrades = nullptr;
};

TEST_F(NailUpgradeTest, LevelsStayWithinOneToHundredAndEveryRequestGivesFeedback) {
  struct Case {
    Upgrade upgrade;
    int before;
    int amount;
    int after;
    const char* feedback;
  };
  // Feedback follows the sign of the amount and not the change in level: 100 + 1 stays at 100 and
  // is good, an amount of 0 is bad. A plain int sum of INT_MAX + 1 would overflow before it could
  // be cut to 100, so the bound has to hold without one.
  const Case cases[] = {
      {Upgrade::damage, 1, -3, 1, "bad"},       // never below 1
      {Upgrade::fireRate, 99, 5, 100, "good"},  // never above 100
      {Upgrade::range, 4, 0, 4, "bad"},         // amount 0 is a bad gate
      {Upgrade::range, 3, 2, 5, "good"},
      {Upgrade::damage, 100, 1, 100, "good"},  // at the bound: still good feedback
      // Amounts and levels at the ends of int saturate rather than wrap round.
      {Upgrade::damage, 5, INT_MAX, 100, "good"},
      {Upgrade::range, 50, INT_MIN, 1, "bad"},
      {Upgrade::fireRate, INT_MAX, 1, 100, "good"},
      {Upgrade::range, INT_MIN, -1, 1, "bad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.upgrade)) + " " + std::to_string(c.before) +
                 " + " + std::to_string(c.amount));
    // Written directly, past the bounds that a request applies, so a case can begin from a level
    // such as INT_MAX.
    upgrades->damageLevel = upgrades->rangeLevel = upgrades->fireRateLevel = c.before;
    recorder->heard.clear();
    upgrades->UpgradeNailType(c.upgrade, c.amount);
    // Listed in the order of the enum values, because the index is compared with the requested one
    // below. The other two levels must keep their value even when it lies outside 1 to 100.
    const int levels[] = {upgrades->damageLevel, upgrades->rangeLevel, upgrades->fireRateLevel};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(levels[i], i == static_cast<int>(c.upgrade) ? c.after : c.before) << "level " << i;
    }
    EXPECT_EQ(recorder->heard, std::vector<std::string>{c.feedback});
  }
}

TEST_F(NailUpgradeTest, TheUpgradeEffectPlaysWithItsChildSystemsAndRestartsOnEveryRequest) {
  auto* glow = world.CreateObject("Glow", &particle->transform())
                   .AddComponentWith<engine::ParticleSystem>([](engine::ParticleSystem& p) {
                     p.playOnAwake = false;
                     // One burst of 2 at time 0 and no steady rate turn the particle count into a
                     // count of starts: 2 after the first request, 4 after the second, with the
                     // first pair still alive.
                     p.bursts = {{.time = 0.0f, .count = 2}};
                     p.rateOverTime = 0.0f;
                   });
  upgrades->UpgradeNailType(Upgrade::damage, 1);
  EXPECT_TRUE(particle->isPlaying());
  EXPECT_TRUE(glow->isPlaying());
  world.Step(kFrame);
  ASSERT_EQ(glow->particleCount(), 2);
  upgrades->UpgradeNailType(Upgrade::damage, 1);  // the effect is still emitting: it starts again
  world.Step(kFrame);
  EXPECT_EQ(glow->particleCount(), 4);
}

TEST_F(NailUpgradeTest, UnknownStatisticChangesNothingButStillPlaysAndGivesFeedback) {
  // No statistic has the value 7, so no level may move. The amount 3 is positive, hence the good
  // feedback.
  upgrades->UpgradeNailType(static_cast<Upgrade>(7), 3);
  EXPECT_EQ(upgrades->damageLevel, 1);
  EXPECT_EQ(upgrades->rangeLevel, 1);
  EXPECT_EQ(upgrades->fireRateLevel, 1);
  EXPECT_TRUE(particle->isPlaying());
  EXPECT_EQ(recorder->heard, std::vector<std::string>{"good"});
}

TEST_F(NailUpgradeTest, NewLevelPutsAllThreeLevelsBackToOne) {
  upgrades->UpgradeNailType(Upgrade::damage, 4);
  upgrades->UpgradeNailType(Upgrade::range, 2);
  upgrades->UpgradeNailType(Upgrade::fireRate, 9);
  // The levels stand at 5, 3 and 10 before the event, so each of them has to come down.
  hub->OnNewLevelLoaded.Raise();
  EXPECT_EQ(upgrades->damageLevel, 1);
  EXPECT_EQ(upgrades->rangeLevel, 1);
  EXPECT_EQ(upgrades->fireRateLevel, 1);
}

TEST_F(NailUpgradeTest, WorksWithoutFeedbackHubOrParticle) {
  // The object behind `feedback` is gone after this call, so the pointer must not be used again in
  // this test.
  world.DestroyNow(feedback->sceneObject());
  upgrades->upgradeParticle.Reset();
  upgrades->UpgradeNailType(Upgrade::range, 2);
  EXPECT_EQ(upgrades->rangeLevel, 3);
}

}  // namespace
