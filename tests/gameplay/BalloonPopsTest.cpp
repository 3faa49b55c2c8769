/*
 * Exercises a balloon in a small world by calling its trigger hook directly, so no contact depends
 * on physics or aim. The fixture builds the hub, the core manager and a placed level; a helper
 * then adds a balloon and steps one frame, in which the balloon sets itself up. Nails come from
 * the object pool and go back to it when absorbed. Health, colour and scale can be read right
 * after a hit, while removal, falling drops and dying particles need further frames. The fixture's
 * part pointers refer to the balloon built last.
 */
#include "gameplay/level/BalloonPops.h"

#include <gtest/gtest.h>

#include "tests/gameplay/TestNails.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "core/LevelManager.h"
#include "engine/EngineTypes.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/pool/ObjectPool.h"
#include "gameplay/level/HeadCollider.h"
#include "gameplay/level/LevelTypes.h"
#include "gameplay/nails/FingerNail.h"
#include "gameplay/nails/NailTypes.h"
#include "tests/support/Frame.h"

namespace {

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;

using testsupport::kFrame;
// Index 0, 1 and 2 of the default list. The tests expect the entry at health mod list size, so
// health 7 gives green.
const glm::vec4 kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

class BalloonPopsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::RegisterEngineTypes(engine::Registry::Get());
    world.CreateObject("Input").AddComponent<engine::TouchInput>();
    hub = world.CreateObject("Hub").AddComponent<ActionManager>();
    // With autoStart off no game runs until a test calls StartGame, which lets the hand test begin
    // a fresh game for both kinds of balloon.
    core = world.CreateObject("Core").AddComponentWith<CoreManager>(
        [](CoreManager& c) { c.autoStart = false; });
    auto& levels = world.CreateObject("Levels");
    // The level is already a child of the Levels object when the manager is added below. Tests
    // later expect released drops and bursts under this level.
    level = &world.CreateObject("Level", &levels.transform());
    levels.AddComponent<Managers::LevelManager>();
    hub->OnGameLost.Add([this] { results.push_back("lost"); });
    hub->OnGameWin.Add([this] { results.push_back("win"); });
  }

  // A balloon in the placed level, set up by the next frame.
  BalloonPops& Balloon(int health, const std::vector<glm::vec4>& colours = {kRed, kGreen, kBlue}) {
    // Another call overwrites renderer, label, pop and drop. A test that builds several balloons
    // must copy the pointers it still needs before calling again.
    auto& object = world.CreateObject("Balloon", &level->transform());
    object.transform().SetPosition({0, 3, 10});
    object.AddComponentWith<engine::SphereCollider>([](auto& s) { s.isTrigger = true; });
    auto& base = world.CreateObject("Base", &object.transform());
    renderer = base.AddComponent<engine::MeshRenderer>();
    label = world.CreateObject("Label", &object.transform()).AddComponent<engine::WorldText>();
    pop = world.CreateObject("Pop", &object.transform())
              .AddComponentWith<engine::ParticleSystem>([](auto& p) { p.playOnAwake = false; });
    drop = &world.CreateObject("Drop", &object.transform());
    // One unit above the balloon's centre, so the drop starts at world height 3 + 1 = 4.
    drop->transform().SetLocalPosition({0, 1, 0});
    // The numbers give a scale of 1 + 0.1 per point of health. The fields are filled in before the
    // frame below, since set-up reads them.
    auto* balloon = object.AddComponentWith<BalloonPops>([&](BalloonPops& b) {
      b.balloonHealth = health;
      b.balloonBase = &base;
      b.startingScale = 1.0f;
      b.scaleIncreasePerHealth = 0.1f;
      b.balloonColors = colours;
      b.healthText = label;
      b.popParticle = pop;
      b.objectToDrop = drop;
      b.hitParticle = &spark;
    });
    world.Step(kFrame);
    return *balloon;
  }

  // Spawned half a unit in front of the balloon. An absorbed nail goes back to the pool instead of
  // being destroyed, so tests may still use the returned reference after the hit.
  FingerNail& Nail(int damageLevel) {
    engine::SceneObject* object = pool().Spawn(nailTemplate, {0, 3, 9.5f});
    auto* nail = object->GetComponent<FingerNail>();
    nail->damageLevel = damageLevel;
    return *nail;
  }
  engine::Collider& ColliderOf(FingerNail& nail) {
    return *nail.sceneObject().GetComponent<engine::Collider>();
  }
  // Calls the hook without a physics step, which lets a test deliver two contacts within the same
  // frame.
  void Hit(engine::Component& target, engine::Collider& other) {
    engine::ComponentHooks::TriggerEnter(target, other);
  }
  engine::ObjectPool& pool() { return world.Service<engine::ObjectPool>(); }
  // Looks at root objects only: one spark counts once, and its Smoke child is not counted.
  int Sparks() const {
    int count = 0;
    for (engine::SceneObject* root : main.roots())
      count += root->name() == "Spark" ? 1 : 0;
    return count;
  }

  engine::World world;
  // Initialised from world, so it has to stay declared after it.
  engine::Scene& main = world.CreateScene("Main", 1);
  ActionManager* hub = nullptr;
  CoreManager* core = nullptr;
  engine::SceneObject* level = nullptr;
  std::vector<std::string> results;
  engine::MeshRenderer* renderer = nullptr;
  engine::WorldText* label = nullptr;
  engine::ParticleSystem* pop = nullptr;
  engine::SceneObject* drop = nullptr;
  // An effect of two systems: the spark and a puff of smoke under it.
  engine::ObjectTemplate spark{nlohmann::json::parse(R"({
    "name": "Spark", "components": [ { "type": "ParticleSystem", "playOnAwake": false } ],
    "children": [ { "name": "Smoke",
                    "components": [ { "type": "ParticleSystem", "playOnAwake": false } ] } ] })")};
  engine::PoolTemplate nailTemplate = testsupport::BareNailTemplate();
};

// Health 7 gives 1 + 7 * 0.1 = 1.7. The scale is applied to the Base child, so the collider on the
// balloon itself needs its radius set to the same value. The drop is hidden by zero scale.
TEST_F(BalloonPopsTest, SetUpShowsHealthWithSizeColourAndRadiusAndHidesTheDrop) {
  BalloonPops& balloon = Balloon(7);
  EXPECT_EQ(label->text(), "7");
  EXPECT_FLOAT_EQ(balloon.balloonBase->transform().localScale().x, 1.7f);
  EXPECT_EQ(renderer->material().color(), kGreen);  // 7 mod 3 = 1
  EXPECT_FLOAT_EQ(balloon.GetComponent<engine::SphereCollider>()->radius, 1.7f);
  EXPECT_EQ(drop->transform().localScale(), glm::vec3(0.0f));
}

// The damage is limited by the health left: 10 hit by 3 leaves 7, while 2 hit by 5 stops at 0. The
// nail returns to the pool in all four rows, even where no health is lost.
TEST_F(BalloonPopsTest, ANailTakesHealthUpToItsDamageLevelAndIsAlwaysAbsorbed) {
  struct Case {
    int health, damage, after;
    bool popped, burst;
  };
  const Case cases[] = {
      {10, 3, 7, false, true},  // three points, still alive
      {2, 5, 0, true, true},    // pops in the same hit; the rest of the damage is lost
      {0, 1, 0, true, false},   // already empty: pops at once, no burst
      {4, 0, 4, false, false},  // damage level 0: absorbed without effect
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.health) + " hit by " + std::to_string(c.damage));
    BalloonPops& balloon = Balloon(c.health);
    // Becomes false once the object is destroyed, which a plain reference could not show.
    engine::Ref<engine::SceneObject> object = &balloon.sceneObject();
    engine::ParticleSystem* burst = pop;
    FingerNail& nail = Nail(c.damage);
    Hit(balloon, ColliderOf(nail));
    EXPECT_FALSE(pool().IsSpawned(nail.sceneObject()));
    EXPECT_EQ(balloon.balloonHealth, c.after);
    EXPECT_EQ(burst->isPlaying(), c.burst);
    if (!c.popped) {
      EXPECT_EQ(label->text(), std::to_string(c.after));
      EXPECT_FLOAT_EQ(balloon.balloonBase->transform().localScale().x, 1.0f + 0.1f * c.after);
      EXPECT_EQ(renderer->material().color(), balloon.ColorFor(c.after));
    }
    if (c.burst) {  // coloured by the health it lost last, opacity written as 255
      // Going from 10 to 7, the last point is lost at health 8, and 8 mod 3 = 2 gives blue. Going
      // from 2 to 0 it is lost at 1, which gives green.
      EXPECT_EQ(burst->renderer.tint, glm::vec4(glm::vec3(balloon.ColorFor(c.after + 1)), 255.0f));
    }
    // A popped balloon is gone after this frame, so its fields are read above. Survivors are
    // destroyed by hand to leave the next row an empty place.
    world.Step(kFrame);
    EXPECT_EQ(static_cast<bool>(object), !c.popped);
    if (object) world.DestroyNow(*object);
  }
}

// The first contact hands the nail back to the pool, and the second contact in the same step must
// then do nothing. Otherwise damage 2 would also bring the second balloon from 5 to 3.
TEST_F(BalloonPopsTest, ANailTouchingTwoBalloonsInOneStepCountsOnce) {
  BalloonPops& first = Balloon(5);
  BalloonPops& second = Balloon(5);
  FingerNail& nail = Nail(2);
  Hit(first, ColliderOf(nail));
  Hit(second, ColliderOf(nail));
  EXPECT_EQ(first.balloonHealth, 3);
  EXPECT_EQ(second.balloonHealth, 5);
}

TEST_F(BalloonPopsTest, PoppingReleasesTheDropIntoThePlacedLevel) {
  BalloonPops& balloon = Balloon(1);
  // Taken before the hit, because moving the drop to a new parent must not shift it in the world.
  const glm::vec3 dropAt = drop->transform().position();
  Hit(balloon, ColliderOf(Nail(1)));
  EXPECT_EQ(drop->transform().parent(), &level->transform());
  EXPECT_EQ(drop->transform().position(), dropAt);
  // Gives the drop time to grow from zero to full size and to come down from height 4 to 0.5.
  for (int i = 0; i < 40; ++i)
    world.Step(kFrame);
  engine::Ref<engine::SceneObject> kept = drop;
  ASSERT_TRUE(kept);
  EXPECT_TRUE(drop->activeInHierarchy());
  EXPECT_EQ(drop->transform().localScale(), glm::vec3(1.0f));
  EXPECT_FLOAT_EQ(drop->transform().position().y, 0.5f);
  // The drop was a child of this balloon, so it survives only because it moved to the level first.
  EXPECT_EQ(world.FindObject("Balloon"), nullptr);
}

TEST_F(BalloonPopsTest, HitParticlesAreThrottledOnRealTime) {
  BalloonPops& balloon = Balloon(10);
  // At this scale the 13 frames below are little more than 0.02 s of game time, so a throttle
  // counting game time would still hold back the second spark.
  world.time().SetTimeScale(0.1f);  // the throttle must not stretch with game time
  Hit(balloon, ColliderOf(Nail(1)));
  Hit(balloon, ColliderOf(Nail(1)));
  EXPECT_EQ(balloon.balloonHealth, 8);  // both nails count
  EXPECT_EQ(Sparks(), 1);
  for (int i = 0; i < 13; ++i)
    world.Step(kFrame);  // > 0.2 s of real time
  Hit(balloon, ColliderOf(Nail(1)));
  EXPECT_EQ(Sparks(), 2);
}

// Both effects have a system nested under another. Starting just the top one would leave the smoke
// out.
TEST_F(BalloonPopsTest, AHitPlaysEverySystemOfItsEffects) {
  BalloonPops& balloon = Balloon(10);
  auto* popSmoke =
      world.CreateObject("PopSmoke", &pop->transform())
          .AddComponentWith<engine::ParticleSystem>([](auto& p) { p.playOnAwake = false; });
  Hit(balloon, ColliderOf(Nail(1)));
  EXPECT_TRUE(pop->isPlaying());
  EXPECT_TRUE(popSmoke->isPlaying());
  std::vector<engine::ParticleSystem*> sparkSystems;
  for (engine::SceneObject* root : main.roots()) {
    if (root->name() == "Spark")
      root->GetComponentsInChildren<engine::ParticleSystem>(sparkSystems);
  }
  // One spark object with its Smoke child makes two systems.
  ASSERT_EQ(sparkSystems.size(), 2u);
  for (engine::ParticleSystem* system : sparkSystems)
    EXPECT_TRUE(system->isPlaying()) << system->sceneObject().name();
}

TEST_F(BalloonPopsTest, TheHandLosesOnABalloonAndWinsOnALevelEndBalloon) {
  auto& hand = world.CreateObject("Hand");
  // The hand carries no nail component; the tag marks it as the player.
  hand.SetTag("Player");
  auto* handCollider = hand.AddComponent<engine::BoxCollider>();
  for (bool levelEnd : {false, true}) {
    SCOPED_TRACE(levelEnd ? "level end" : "ordinary");
    BalloonPops& balloon = Balloon(5);
    // Set after the balloon's set-up frame, so the flag has to be read when the contact happens.
    balloon.isLevelEnd = levelEnd;
    results.clear();
    // The previous round ended its game, so the second balloon needs a new one before a win can be
    // reported.
    core->StartGame();
    Hit(balloon, *handCollider);
    EXPECT_EQ(results, std::vector<std::string>{levelEnd ? "win" : "lost"});
    EXPECT_EQ(balloon.balloonHealth, 5);
    // Touched again once the game is over (the win zone in the same step): nothing more.
    engine::LogCapture log;
    Hit(balloon, *handCollider);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
    world.DestroyNow(balloon.sceneObject());
  }
}

TEST_F(BalloonPopsTest, AnEmptyColourListIsReportedInsteadOfDividingByZero) {
  // Must exist before the balloon is built, because the error is logged during set-up.
  engine::LogCapture log;
  BalloonPops& balloon = Balloon(3, {});
  EXPECT_TRUE(log.Has(engine::LogLevel::Error,
                      "BalloonPops 'Balloon' has no balloonColors; its colour stays"));
  // The hit must still count without colours: health goes from 3 to 2, and a colour index taken
  // modulo an empty list is never computed.
  Hit(balloon, ColliderOf(Nail(1)));
  EXPECT_EQ(balloon.balloonHealth, 2);
}

TEST_F(BalloonPopsTest, AHeadStopsTheNailAndKeepsItUnderItself) {
  auto& head = world.CreateObject("Head", &level->transform());
  head.transform().SetPosition({1, 2, 3});
  auto* catcher = head.AddComponent<HeadCollider>();
  FingerNail& nail = Nail(3);
  const glm::vec3 at = nail.transform().position();
  Hit(*catcher, ColliderOf(nail));
  EXPECT_FALSE(pool().IsSpawned(nail.sceneObject()));
  EXPECT_FALSE(nail.isShooted);
  // Although back in the pool, the nail hangs under the head at the world position where it was
  // stopped, half a unit in front of z = 10 and not at the head's own place.
  EXPECT_EQ(nail.transform().parent(), &head.transform());
  EXPECT_EQ(nail.transform().position(), at);
}

TEST_F(BalloonPopsTest, ABalloonTemplateLoadsWithItsReferencesAndSetsItselfUp) {
  // The template names components of these groups by their type strings, so they are registered
  // before it is instantiated.
  RegisterNailTypes(engine::Registry::Get());
  RegisterLevelTypes(engine::Registry::Get());
  engine::ObjectTemplate balloonTemplate{nlohmann::json::parse(R"({
    "name": "Balloon",
    "components": [
      { "type": "SphereCollider", "isTrigger": true },
      { "type": "BalloonPops", "balloonHealth": 4, "balloonBase": "Base", "startingScale": 2,
        "scaleIncreasePerHealth": 0.5, "balloonColors": [[1, 0, 0, 1], [0, 0, 1, 1]],
        "healthText": "Label", "objectToDrop": "Drop", "hitParticleTimer": 0.1 } ],
    "children": [
      { "name": "Base", "components": [ { "type": "MeshRenderer" } ] },
      { "name": "Label", "components": [ { "type": "WorldText" } ] },
      { "name": "Drop", "components": [ { "type": "BallonUpgrade", "_type": "moreFinger" } ] } ]
  })")};
  // Names such as "Base" and "Label" have to resolve to the children of this copy. The step
  // afterwards runs the set-up: scale 2 + 4 * 0.5 = 4, and colour 4 mod 2 = 0, red.
  engine::SceneObject* copy = balloonTemplate.Instantiate(world, &level->transform());
  ASSERT_NE(copy, nullptr);
  world.Step(kFrame);
  auto* balloon = copy->GetComponent<BalloonPops>();
  ASSERT_NE(balloon, nullptr);
  EXPECT_EQ(balloon->balloonBase->transform().localScale(), glm::vec3(4.0f));
  EXPECT_EQ(balloon->healthText->text(), "4");
  EXPECT_EQ(balloon->objectToDrop->transform().localScale(), glm::vec3(0.0f));
  EXPECT_EQ(balloon->ColorFor(4), glm::vec4(1, 0, 0, 1));
  EXPECT_FLOAT_EQ(balloon->hitParticleTimer, 0.1f);
}

}  // namespace

TEST_F(BalloonPopsTest, TheLastBurstOutlivesThePoppedBalloonAndThenEndsItself) {
  BalloonPops& balloon = Balloon(1);
  engine::Ref<engine::SceneObject> object = &balloon.sceneObject();
  // A looping system would not end by itself. Here emission lasts 0.1 s and particles live 0.3 s,
  // so the burst is over well within the 60 frames below.
  pop->looping = false;
  pop->duration = 0.1f;
  pop->startLifetime = 0.3f;
  pop->bursts = {engine::ParticleBurst{}};
  engine::Ref<engine::ParticleSystem> burst = pop;
  Hit(balloon, ColliderOf(Nail(1)));
  world.Step(kFrame);
  EXPECT_FALSE(object) << "the balloon popped";
  ASSERT_TRUE(burst) << "the burst went with the balloon";
  EXPECT_GT(burst->particleCount(), 0);
  // The burst was a child of the balloon, so it must change parent before the balloon goes.
  EXPECT_EQ(burst->transform().parent(), &level->transform()) << "it leaves with the level";
  for (int i = 0; i < 60 && burst; ++i)
    world.Step(kFrame);
  EXPECT_FALSE(burst) << "the released burst stays after its particles died";
}

TEST_F(BalloonPopsTest, APooledPopEffectBurstsInTheColourTheBalloonHadAtEachNail) {
  RegisterLevelTypes(engine::Registry::Get());
  const engine::ObjectTemplate burst{nlohmann::json::parse(R"({ "name": "Burst",
    "components": [
      { "type": "ParticleSystem", "playOnAwake": false, "looping": false, "duration": 0.1,
        "startLifetime": 0.2, "rateOverTime": 0, "bursts": [ { "time": 0, "count": 4 } ] },
      { "type": "EffectReturn" } ] })")};
  BalloonPops& balloon = Balloon(5);  // 5 mod 3: blue, then 4: green
  // Used in place of the child system. The tint keeps the list's opacity of 1 here, whereas the
  // child system gets 255.
  balloon.popEffect = &burst;
  const glm::vec4 expected[] = {kBlue, kGreen};
  engine::Ref<engine::SceneObject> first;
  for (const glm::vec4& colour : expected) {
    Hit(balloon, ColliderOf(Nail(1)));
    engine::SceneObject* copy = world.FindObject("Burst");
    ASSERT_NE(copy, nullptr);
    auto* system = copy->GetComponent<engine::ParticleSystem>();
    EXPECT_TRUE(system->isPlaying());
    EXPECT_EQ(system->renderer.tint, colour);
    EXPECT_EQ(copy->transform().position(), balloon.transform().position());
    // Remembers the first round's copy, so the second round can prove that the pool handed out the
    // same object.
    if (!first) first = copy;
    EXPECT_EQ(copy, first.Get()) << "the copy that ended is used again";
    // Long enough for the 0.2 s particles to die, after which EffectReturn gives the copy back.
    for (int i = 0; i < 30; ++i)
      world.Step(kFrame);
    EXPECT_FALSE(pool().IsSpawned(*copy)) << "back in the pool once its particles died";
  }
}
