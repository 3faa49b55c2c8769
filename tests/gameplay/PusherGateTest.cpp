/*
 * Checks how a FatPusherGate wears down under nails, breaks, leaves its pickup to the level and
 * costs the hand the game. The fixture builds a gate with a label, a stack and a pickup, steps the
 * world once, then calls the gate's trigger hook directly, so a strike's effects can be read at
 * once without a physics step. label, stack and held refer to the gate built last, and losses
 * counts each OnGameLost the hub raises.
 */
#include "gameplay/level/FatPusherGate.h"

#include <gtest/gtest.h>

#include "tests/gameplay/TestNails.h"

#include <string>
#include <vector>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "core/LevelManager.h"
#include "engine/core/Log.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/pool/ObjectPool.h"
#include "gameplay/nails/FingerNail.h"
#include "tests/support/Frame.h"

namespace {

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;

using testsupport::kFrame;
// How far the stack and pickup sink when a strike takes the whole starting health; a smaller loss
// sinks them in proportion.
constexpr float kSink = 3.0f;

class PusherGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.CreateObject("Input").AddComponent<engine::TouchInput>();
    hub = world.CreateObject("Hub").AddComponent<ActionManager>();
    core = world.CreateObject("Core").AddComponentWith<CoreManager>(
        [](CoreManager& c) { c.autoStart = false; });
    auto& levels = world.CreateObject("Levels");
    level = &world.CreateObject("Level", &levels.transform());
    levels.AddComponent<Managers::LevelManager>();
    hub->OnGameLost.Add([this] { ++losses; });
  }

  // Rebinds label, stack and held, so an earlier gate's parts must be checked before the next
  // call. The fields are filled before the step, after which the label shows the health.
  FatPusherGate& Gate(int health) {
    auto& object = world.CreateObject("Gate", &level->transform());
    object.transform().SetPosition({0, 0, 20});
    object.AddComponentWith<engine::BoxCollider>([](auto& b) { b.isTrigger = true; });
    label = world.CreateObject("Label", &object.transform()).AddComponent<engine::WorldText>();
    stack = &world.CreateObject("Stack", &object.transform());
    stack->transform().SetLocalPosition({0, 2, 0});
    held = world.CreateObject("Pickup", &object.transform()).AddComponent<VisualPickup>();
    held->transform().SetLocalPosition({0, 1, 0});
    auto* gate = object.AddComponentWith<FatPusherGate>([&](FatPusherGate& g) {
      g.health = health;
      g.healthText = label;
      g.hexagonTotal = stack;
      g.pickup = held;
      g.nailUpgrade = VisualNailUpgrade::color;
      g.color = {1, 0, 1, 1};
      g.yDownMovement = kSink;
    });
    world.Step(kFrame);
    return *gate;
  }

  // Damage is damageLevel times damagePerLevel: Nail(2) deals 20 and Nail(1) deals 10.
  FingerNail& Nail(int damageLevel) {
    engine::SceneObject* object = pool().Spawn(nailTemplate, {0, 1, 19.5f});
    auto* nail = object->GetComponent<FingerNail>();
    nail->damageLevel = damageLevel;
    nail->damagePerLevel = 10;
    return *nail;
  }
  void Strike(FatPusherGate& gate, FingerNail& nail) {
    engine::ComponentHooks::TriggerEnter(gate,
                                         *nail.sceneObject().GetComponent<engine::Collider>());
  }
  engine::ObjectPool& pool() { return world.Service<engine::ObjectPool>(); }

  engine::World world;
  engine::Scene& main = world.CreateScene("Main", 1);
  ActionManager* hub = nullptr;
  CoreManager* core = nullptr;
  engine::SceneObject* level = nullptr;
  int losses = 0;
  engine::WorldText* label = nullptr;
  engine::SceneObject* stack = nullptr;
  VisualPickup* held = nullptr;
  engine::PoolTemplate nailTemplate = testsupport::BareNailTemplate();
};

TEST_F(PusherGateTest, SetUpConfiguresThePickupFromTheGate) {
  Gate(50);
  EXPECT_EQ(label->text(), "50");
  EXPECT_EQ(held->_visualNailUpgrade, VisualNailUpgrade::color);
  EXPECT_EQ(held->color, glm::vec4(1, 0, 1, 1));
}

TEST_F(PusherGateTest, EachStrikeDealsFullDamageAndSinksStackAndPickup) {
  struct Case {
    int health, damageLevel, after;
    const char* label;
    // Damage over starting health, not capped at 1: 20 / 100 is 0.2, and 20 / 15 is 1 1/3.
    float lost;
    bool breaks;
  };
  const Case cases[] = {
      {100, 2, 80, "80", 0.2f, false},
      {15, 2, -5, "-5", 1.0f + 1.0f / 3.0f, true},  // sinks past the bottom, then breaks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FatPusherGate& gate = Gate(c.health);
    FingerNail& nail = Nail(c.damageLevel);
    Strike(gate, nail);
    EXPECT_EQ(gate.health, c.after);
    EXPECT_EQ(label->text(), c.label);
    EXPECT_FALSE(pool().IsSpawned(nail.sceneObject()));  // stopped
    // At 0.2 lost both parts drop 0.6, to 1.4 and 0.4; at 1 1/3 they drop 4, to -2 and -3.
    EXPECT_NEAR(stack->transform().position().y, 2.0f - kSink * c.lost, 1e-4f);
    EXPECT_NEAR(held->transform().position().y, 1.0f - kSink * c.lost, 1e-4f);
    EXPECT_EQ(gate.isBreaking(), c.breaks);
    EXPECT_EQ(gate.GetComponent<engine::BoxCollider>()->enabled(), !c.breaks);
    world.DestroyNow(gate.sceneObject());
  }
}

TEST_F(PusherGateTest, ABrokenGateShrinksAwayAndLeavesItsPickupInTheLevel) {
  FatPusherGate& gate = Gate(10);
  engine::Ref<engine::SceneObject> gateObject = &gate.sceneObject();
  engine::Ref<VisualPickup> pickup = held;
  Strike(gate, Nail(1));
  // The pickup changes parent within the strike itself, before any frame runs, so destroying the
  // gate later does not take it along.
  EXPECT_EQ(held->transform().parent(), &level->transform());
  // A breaking gate ignores the hand and nails still in flight.
  core->StartGame();
  auto& hand = world.CreateObject("Hand");
  hand.SetTag("Player");
  engine::ComponentHooks::TriggerEnter(gate, *hand.AddComponent<engine::BoxCollider>());
  FingerNail& late = Nail(1);
  Strike(gate, late);
  EXPECT_EQ(losses, 0);
  // A standing gate sends the nail that hits it back to the pool; this one stays spawned because
  // the gate is already breaking.
  EXPECT_TRUE(pool().IsSpawned(late.sceneObject()));
  for (int i = 0; i < 40; ++i)
    world.Step(kFrame);
  EXPECT_FALSE(gateObject);
  ASSERT_TRUE(pickup);
  // Losing all 10 health sinks the pickup by 3, from 1 to -2; by the time the gate is gone it has
  // come to 0.5.
  EXPECT_FLOAT_EQ(pickup->transform().position().y, 0.5f);
}

TEST_F(PusherGateTest, TheHandLosesOnAStandingGateHoweverWornDown) {
  FatPusherGate& gate = Gate(100);
  gate.health = 1;
  auto& hand = world.CreateObject("Hand");
  hand.SetTag("Player");
  core->StartGame();
  auto* handCollider = hand.AddComponent<engine::BoxCollider>();
  engine::ComponentHooks::TriggerEnter(gate, *handCollider);
  EXPECT_EQ(losses, 1);
  EXPECT_EQ(gate.health, 1);
  // Once the game is lost, touching it again does nothing, and asks for no second loss.
  engine::LogCapture log;
  engine::ComponentHooks::TriggerEnter(gate, *handCollider);
  EXPECT_EQ(losses, 1);
  // An unchanged loss count alone would not reveal a second request that was turned down with an
  // error line.
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(PusherGateTest, ANailTaggedColliderWithoutANailIsIgnored) {
  FatPusherGate& gate = Gate(100);
  auto& stray = world.CreateObject("Stray");
  stray.SetTag("FingerNail");
  // The tag matches but there is no FingerNail to read damage from, so the gate has to check for
  // the component too.
  engine::ComponentHooks::TriggerEnter(gate, *stray.AddComponent<engine::BoxCollider>());
  EXPECT_EQ(gate.health, 100);
  EXPECT_FALSE(gate.isBreaking());
}

}  // namespace
