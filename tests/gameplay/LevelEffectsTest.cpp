/*
 * Checks what the player sees when something happens in a level: pickup effects, the live nail
 * levels and the particles for good, bad and lost moments. The fixture registers the component
 * types, then sets up a core that does not start a game by itself and a collider tagged as the
 * player. Effects built from templates pass through the object pool, so those tests follow a copy
 * from its spawn to its return and its reuse. Triggers are fired by calling the component hook
 * directly, and time moves only when a test steps the world.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/EngineTypes.h"
#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/BoxCollider.h"
#include "engine/pool/ObjectPool.h"
#include "engine/ui/UIText.h"
#include "engine/ui/WorldText.h"
#include "gameplay/level/FeedbackParticles.h"
#include "gameplay/level/FloatingText.h"
#include "gameplay/level/LevelEffects.h"
#include "gameplay/level/LevelTypes.h"
#include "gameplay/level/MoneyFlowController.h"
#include "gameplay/level/MoneyObject.h"
#include "gameplay/level/NoTemplateActionManager.h"
#include "gameplay/nails/NailLevelsReadout.h"
#include "gameplay/nails/NailTypes.h"
#include "tests/support/Frame.h"

namespace {

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;

using testsupport::kFrame;

class LevelEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The templates below name their components by strings, so the types have to be registered
    // before any copy is built.
    engine::RegisterEngineTypes(engine::Registry::Get());
    RegisterLevelTypes(engine::Registry::Get());
    RegisterNailTypes(engine::Registry::Get());
    world.CreateObject("Input").AddComponent<engine::TouchInput>();
    world.CreateObject("Hub").AddComponent<ActionManager>();
    world.CreateObject("Core").AddComponentWith<CoreManager>(
        [](CoreManager& c) { c.autoStart = false; });
    // Stands in for the player's hand: it is passed straight to the trigger hook, so where it
    // stands does not matter.
    hand = world.CreateObject("Hand").AddComponent<engine::BoxCollider>();
    hand->sceneObject().SetTag("Player");
  }
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i)
      world.Step(kFrame);
  }

  engine::World world;
  engine::Scene& main = world.CreateScene("Main", 1);
  engine::BoxCollider* hand = nullptr;
};

TEST_F(LevelEffectsTest, APickupsSparkleRisingAmountAndIconsReuseTheirCopies) {
  // The burst comes at the start and its particles live 0.2 s, so the sparkle is over well within
  // the 0.75 s each pickup is given.
  const engine::ObjectTemplate sparkle{nlohmann::json::parse(R"({ "name": "Sparkle",
    "components": [
      { "type": "ParticleSystem", "playOnAwake": false, "looping": false, "duration": 0.1,
        "startLifetime": 0.2, "rateOverTime": 0, "bursts": [ { "time": 0, "count": 5 } ] },
      { "type": "EffectReturn" } ] })")};
  const engine::ObjectTemplate amount{nlohmann::json::parse(R"({ "name": "Amount",
    "components": [ { "type": "FloatingText", "riseSpeed": 2, "lifetime": 0.5 } ],
    "children": [ { "name": "Text", "components": [ { "type": "WorldText" } ] } ] })")};
  world.CreateObject("Camera").AddComponent<engine::Camera>();
  auto& flowObject = world.CreateObject("Flow");
  auto* icons = flowObject.AddComponentWith<engine::ParticleSystem>([](engine::ParticleSystem& p) {
    p.playOnAwake = false;
    // The emitter gives off nothing by itself, so any rise in its particle count comes from the
    // pickup.
    p.rateOverTime = 0.0f;
    p.simulationSpace = engine::ParticleSimulationSpace::World;
  });
  flowObject.AddComponentWith<MoneyFlowController>(
      [](MoneyFlowController& f) { f.deltaBetweenEmits = 0.0f; });
  auto& pool = world.Service<engine::ObjectPool>();

  // Kept across both pickups so the second can be compared with the copies the first one used.
  engine::Ref<engine::SceneObject> firstSparkle, firstAmount;
  for (int pickup = 0; pickup < 2; ++pickup) {
    SCOPED_TRACE(pickup == 0 ? "first pickup" : "second pickup");
    auto& object = world.CreateObject("Money");
    object.transform().SetPosition({1, 0.5f, 20});
    object.AddComponentWith<engine::BoxCollider>([](auto& b) { b.isTrigger = true; });
    auto* money = object.AddComponentWith<MoneyObject>([&](MoneyObject& m) {
      m.moneyEarnAmount = 25;
      m.particleSystem = &sparkle;
      m.floatingText = &amount;
      m.flowIcons = 2;
    });
    world.Step(kFrame);
    // Icons from the first pickup may still be alive in the second round, so only the rise is
    // checked.
    const int iconsBefore = icons->particleCount();
    engine::ComponentHooks::TriggerEnter(*money, *hand);
    EXPECT_EQ(icons->particleCount(), iconsBefore + 2);

    engine::SceneObject* spark = world.FindObject("Sparkle");
    engine::SceneObject* label = world.FindObject("Amount");
    ASSERT_NE(spark, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(pool.IsSpawned(*spark));
    EXPECT_TRUE(spark->GetComponent<engine::ParticleSystem>()->isPlaying());
    // The label is made from moneyEarnAmount, with a plus sign in front of the 25.
    EXPECT_EQ(label->GetComponentInChildren<engine::WorldText>()->text(), "+25");
    if (pickup == 0) {
      firstSparkle = spark;
      firstAmount = label;
    } else {
      EXPECT_EQ(spark, firstSparkle.Get()) << "a warm copy is used again";
      EXPECT_EQ(label, firstAmount.Get());
    }
    Run(0.25f);
    // Starting at y = 0.5 and rising 2 units a second for 0.25 s gives 1.0; the tolerance covers a
    // frame's worth of movement.
    EXPECT_NEAR(label->transform().position().y, 0.5f + 2.0f * 0.25f, 0.05f) << "it rises";
    EXPECT_LT(label->GetComponentInChildren<engine::WorldText>()->color.a, 1.0f) << "and fades";
    // 0.75 s after the pickup, both the 0.5 s label and the shorter sparkle have ended.
    Run(0.5f);
    EXPECT_FALSE(pool.IsSpawned(*firstSparkle)) << "the sparkle went back when done";
    EXPECT_FALSE(pool.IsSpawned(*firstAmount)) << "the amount went back after its life";
    // The copy is switched off and not destroyed, which is why the Ref still resolves and the next
    // pickup can receive the same object.
    EXPECT_FALSE(firstSparkle->activeSelf());
  }
}

TEST_F(LevelEffectsTest, PastTheLiveCapABurstIsSkippedUntilACopyEnds) {
  const engine::ObjectTemplate spark{nlohmann::json::parse(R"({ "name": "Spark",
    "components": [
      { "type": "ParticleSystem", "playOnAwake": false, "looping": false, "duration": 0.1,
        "startLifetime": 0.2, "rateOverTime": 0, "bursts": [ { "time": 0, "count": 2 } ] },
      { "type": "EffectReturn" } ] })")};
  EffectCopies copies;
  // Fills the cap without stepping the world, so no copy can end in the meantime.
  for (int i = 0; i < EffectCopies::kMaxLive; ++i)
    ASSERT_NE(copies.Play(world, &spark, {0, 0, 0}), nullptr) << i;
  // Past the cap the call returns null, so callers must be ready to get no copy.
  EXPECT_EQ(copies.Play(world, &spark, {0, 0, 0}), nullptr);
  // The sparks last 0.3 s at most, so by now their places are free again.
  Run(0.5f);
  EXPECT_NE(copies.Play(world, &spark, {0, 0, 0}), nullptr) << "room again once copies ended";
}

TEST_F(LevelEffectsTest, TheNailLevelsReadoutFollowsEveryGateTaken) {
  world.CreateObject("Feedback").AddComponent<NoTemplateActionManager>();
  auto* upgrades = world.CreateObject("Player").AddComponent<NailUpgradeManager>();
  auto& readoutObject = world.CreateObject("Readout");
  auto* text = readoutObject.AddComponent<engine::UIText>();
  readoutObject.AddComponent<NailLevelsReadout>();
  world.Step(kFrame);
  // All three levels start at 1, and the text is there after one frame without any gate taken.
  EXPECT_EQ(text->text(), "DMG 1\nRNG 1\nRATE 1");
  using Kind = NailUpgradeManager::NailUpgrades;
  // Range goes from 1 to 3, and the text is checked with no frame in between, so the readout
  // follows the upgrade itself and does not wait for an update.
  upgrades->UpgradeNailType(Kind::range, 2);
  EXPECT_EQ(text->text(), "DMG 1\nRNG 3\nRATE 1");
  upgrades->UpgradeNailType(Kind::fireRate, 1);
  upgrades->UpgradeNailType(Kind::damage, -4);  // held at the bound, still a gate taken
  // Damage would fall to -3 but is held at 1, while the fire rate taken just before shows as 2.
  EXPECT_EQ(text->text(), "DMG 1\nRNG 3\nRATE 2");
}

TEST_F(LevelEffectsTest, EachMomentPlaysItsOwnEffectAndNoOther) {
  auto* feedback = world.CreateObject("Feedback").AddComponent<NoTemplateActionManager>();
  auto* core = CoreManager::Instance();
  auto& effects = world.CreateObject("Effects");
  // Starts with playOnAwake off, so a system found playing was started by the moment under test.
  auto system = [&](const char* name) {
    return world.CreateObject(name, &effects.transform())
        .AddComponentWith<engine::ParticleSystem>([](auto& p) { p.playOnAwake = false; });
  };
  engine::ParticleSystem* good = system("Good");
  engine::ParticleSystem* bad = system("Bad");
  engine::ParticleSystem* lost = system("Lost");
  effects.AddComponentWith<FeedbackParticles>([&](FeedbackParticles& f) {
    f.goodParticle = good;
    f.badParticle = bad;
    f.lostParticle = lost;
  });
  world.Step(kFrame);
  struct Case {
    const char* moment;
    std::function<void()> raise;
    engine::ParticleSystem* plays;
  };
  const Case cases[] = {
      {"good", [&] { feedback->TriggerGoodBad(true); }, good},
      {"bad", [&] { feedback->TriggerGoodBad(false); }, bad},
      {"lost",
       [&] {
         // A game is started first so that there is one to lose.
         core->StartGame();
         core->LostGame();
       },
       lost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    // Clears all three systems before each moment, or an effect left from the previous case would
    // look like a wrong one.
    for (engine::ParticleSystem* s : {good, bad, lost})
      s->Stop(engine::ParticleStopBehavior::StopEmittingAndClear);
    world.Step(kFrame);
    c.raise();
    // Checked right after the raise with no frame between, and on all three systems, so an extra
    // effect fails as surely as a missing one.
    for (engine::ParticleSystem* s : {good, bad, lost})
      EXPECT_EQ(s->isPlaying(), s == c.plays) << s->sceneObject().name();
  }
}

// No feedback actions exist in this world. The frame gives the component its chance to look for
// them, and their absence must not be logged as an error.
TEST_F(LevelEffectsTest, WithoutTheFeedbackHubTheEffectsWaitQuietly) {
  engine::LogCapture log;
  world.CreateObject("Effects").AddComponent<FeedbackParticles>();
  world.Step(kFrame);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
