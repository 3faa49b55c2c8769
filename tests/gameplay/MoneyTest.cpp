/*
 * Covers two separate pieces of the money display and payment. A pickup touched by the hand pays
 * through CoreManager, which announces the new total on the ActionManager and saves it in the
 * preferences. A burst of money icons is emitted into a particle system, rests until a set age and
 * is then steered to a point that moves with the camera. The pickup tests call the trigger hook by
 * hand, and the flow tests advance time in fixed frames and read the particles directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/EngineTypes.h"
#include "engine/core/Preferences.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/BoxCollider.h"
#include "gameplay/level/MoneyFlowController.h"
#include "gameplay/level/MoneyObject.h"
#include "tests/support/Frame.h"

namespace {

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;

using testsupport::kFrame;

class MoneyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The coin effect is built from JSON, which names its component by type, so the engine types
    // must be registered first.
    engine::RegisterEngineTypes(engine::Registry::Get());
    world.CreateObject("Input").AddComponent<engine::TouchInput>();
    hub = world.CreateObject("Hub").AddComponent<ActionManager>();
    core = world.CreateObject("Core").AddComponentWith<CoreManager>(
        [](CoreManager& c) { c.autoStart = false; });
    // Records the announced totals in order, so a double payment shows as a second entry.
    hub->OnGameMoneyChanged.Add([this](float total) { totals.push_back(total); });
    hand = world.CreateObject("Hand").AddComponent<engine::BoxCollider>();
    hand->sceneObject().SetTag("Player");
  }

  // Places a pickup worth 25 away from the hand, which is never moved, so the only touch is the
  // one a test makes. A null effect means a pickup without particles.
  MoneyObject& Money(const engine::ObjectTemplate* effect) {
    auto& object = world.CreateObject("Money");
    object.transform().SetPosition({2, 0, 30});
    object.AddComponentWith<engine::BoxCollider>([](auto& b) { b.isTrigger = true; });
    auto* money = object.AddComponentWith<MoneyObject>([&](MoneyObject& m) {
      m.moneyEarnAmount = 25;
      m.particleSystem = effect;
    });
    world.Step(kFrame);
    return *money;
  }

  engine::World world;
  engine::Scene& main = world.CreateScene("Main", 1);
  ActionManager* hub = nullptr;
  CoreManager* core = nullptr;
  engine::BoxCollider* hand = nullptr;
  std::vector<float> totals;
};

TEST_F(MoneyTest, APickupPaysOnceIntoTheSavedMoneyAndIsGone) {
  // With playOnAwake off, a playing copy proves that the pickup started it.
  engine::ObjectTemplate coins{nlohmann::json::parse(
      R"({ "name": "Coins", "components": [ { "type": "ParticleSystem", "playOnAwake": false } ] })")};
  for (const engine::ObjectTemplate* effect :
       {&coins, static_cast<engine::ObjectTemplate*>(nullptr)}) {
    SCOPED_TRACE(effect != nullptr ? "with effect" : "without effect");
    totals.clear();
    const float before = core->GameMoney();
    MoneyObject& money = Money(effect);
    // A Ref turns false once its object is destroyed, so it can still be tested after the step.
    engine::Ref<engine::SceneObject> object = &money.sceneObject();
    engine::ComponentHooks::TriggerEnter(money, *hand);
    // The object lives until the step below, but its collider is off at once, so a second contact
    // in the same frame cannot pay again.
    EXPECT_FALSE(money.GetComponent<engine::Collider>()->enabled());
    world.Step(kFrame);
    EXPECT_FALSE(object);
    EXPECT_EQ(totals, std::vector<float>{before + 25.0f});
    EXPECT_FLOAT_EQ(world.preferences().GetFloat(CoreManager::kMoneyKey), before + 25.0f);
    engine::SceneObject* copy = world.FindObject("Coins");
    EXPECT_EQ(copy != nullptr, effect != nullptr);
    if (copy != nullptr) {
      EXPECT_EQ(copy->transform().position(), glm::vec3(2, 0, 30));
      EXPECT_TRUE(copy->GetComponent<engine::ParticleSystem>()->isPlaying());
      // Otherwise the pass without an effect would find this copy by its name.
      world.DestroyNow(*copy);
    }
  }
}

TEST_F(MoneyTest, APickupTouchedByAnythingButTheHandStaysAndPaysNothing) {
  MoneyObject& money = Money(nullptr);
  auto& nail = world.CreateObject("Nail");
  nail.SetTag("FingerNail");
  engine::ComponentHooks::TriggerEnter(money, *nail.AddComponent<engine::BoxCollider>());
  world.Step(kFrame);
  EXPECT_NE(world.FindObject("Money"), nullptr);
  EXPECT_TRUE(totals.empty());
}

class MoneyFlowTest : public ::testing::Test {
 protected:
  // Sets up icons with no speed, spread or emission of their own, so whatever moves them is the
  // controller. Flight starts at age 1 s and ends with the icon's life: a lifetime of 2 gives a
  // one-second flight, a lifetime of 1 gives none. World space lets particle positions be compared
  // with world points directly.
  MoneyFlowController& Flow(float lifetime, float deltaBetweenEmits) {
    camera = &world.CreateObject("Camera");
    camera->AddComponent<engine::Camera>();
    auto& object = world.CreateObject("Flow");
    icons = object.AddComponentWith<engine::ParticleSystem>([&](engine::ParticleSystem& p) {
      p.playOnAwake = false;
      p.rateOverTime = 0.0f;
      p.startSpeed = 0.0f;
      p.startLifetime = lifetime;
      p.maxParticles = 16;
      p.shape.radius = 0.0f;  // every icon leaves from the burst position
      p.simulationSpace = engine::ParticleSimulationSpace::World;
    });
    auto* flow = object.AddComponentWith<MoneyFlowController>([&](MoneyFlowController& f) {
      f.flowStartLifeTime = 1.0f;
      f.deltaBetweenEmits = deltaBetweenEmits;
    });
    flow->moneyDestroyed.Add([this] { ++arrived; });
    world.Step(kFrame);
    return *flow;
  }
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i)
      world.Step(kFrame);
  }

  engine::World world;
  engine::Scene& main = world.CreateScene("Main", 1);
  engine::SceneObject* camera = nullptr;
  engine::ParticleSystem* icons = nullptr;
  int arrived = 0;
};

// Counted without a step in between, so the five icons must leave within the call itself.
TEST_F(MoneyFlowTest, ABurstWithoutPausesEmitsEveryIconAtOnce) {
  Flow(10.0f, 0.0f).Burst({1, 2, 3}, 5);
  EXPECT_EQ(icons->particleCount(), 5);
}

// The first icon leaves at once and the others follow 0.1 s apart. The long last run shows that
// the burst stops at three.
TEST_F(MoneyFlowTest, ABurstWithPausesEmitsOneIconPerPauseFromItsPosition) {
  MoneyFlowController& flow = Flow(10.0f, 0.1f);
  flow.Burst({1, 2, 3}, 3);
  EXPECT_EQ(icons->particleCount(), 1);
  EXPECT_EQ(icons->particles()[0].position, glm::vec3(1, 2, 3));
  Run(0.1f);
  EXPECT_EQ(icons->particleCount(), 2);
  Run(0.5f);
  EXPECT_EQ(icons->particleCount(), 3);
}

TEST_F(MoneyFlowTest, IconsFlyStraightToTheTargetAndReportEachArrivalOnce) {
  MoneyFlowController& flow = Flow(2.0f, 0.0f);
  const glm::vec3 start{1, 2, 3};
  flow.Burst(start, 1);
  Run(1.5f);  // halfway through the flight (1 s to 2 s of age)
  const glm::vec3 target = flow.TargetWorldPosition();
  ASSERT_EQ(icons->particleCount(), 1);
  const glm::vec3 at = icons->particles()[0].position;
  // The allowance is 3% of the path, a little under two frames of a one-second flight.
  EXPECT_NEAR(glm::distance(at, start + 0.5f * (target - start)), 0.0f,
              0.03f * glm::distance(target, start));
  // The target follows the camera.
  camera->transform().SetPosition({0, 5, 0});
  // No frame has passed since the camera moved, so the target must be worked out from its current
  // position.
  EXPECT_NEAR(flow.TargetWorldPosition().y - target.y, 5.0f, 1e-4f);
  // Brings the age to 2.1 s, just past the lifetime of 2 s.
  Run(0.6f);
  EXPECT_EQ(arrived, 1);
  EXPECT_EQ(icons->particleCount(), 0);
}

// Lifetime and flow start are both 1 s, so the icon stays at its burst position until it dies, and
// that death must not count as an arrival.
TEST_F(MoneyFlowTest, IconsThatDieBeforeTheFlowStartAreNeverSteered) {
  MoneyFlowController& flow = Flow(1.0f, 0.0f);
  flow.Burst({1, 2, 3}, 1);
  Run(0.9f);
  ASSERT_EQ(icons->particleCount(), 1);
  EXPECT_EQ(icons->particles()[0].position, glm::vec3(1, 2, 3));
  Run(0.3f);
  EXPECT_EQ(arrived, 0);
}

}  // namespace
