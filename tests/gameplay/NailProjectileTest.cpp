/*
 * Follows a nail from its spawn on a finger through firing and flight back to the pool, and checks
 * what it carries along. The fixture has one player, whose level and look components feed the
 * nails, and a pool template that builds a nail with three shapes. A nail takes its levels and
 * look in GetCurrentUpgrades right after the spawn, so tests set those components before they call
 * SpawnNail. Time moves only through world.Step, which makes timers, delayed growth and fades
 * repeatable.
 */
#include "gameplay/nails/FingerNail.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/fx/Material.h"
#include "engine/fx/MeshRenderer.h"
#include "engine/fx/Texture.h"
#include "engine/physics/Rigidbody.h"
#include "engine/pool/ObjectPool.h"
#include "engine/scene/World.h"
#include "gameplay/nails/NailUpgradeManager.h"
#include "gameplay/nails/NailVisualController.h"

namespace {

using Upgrade = NailUpgradeManager::NailUpgrades;

// A power of two, so that flight timers add up exactly and the strict range check is testable.
constexpr float kNailFrame = 0.125f;

class NailProjectileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SceneObject& player = world.CreateObject("player");
    upgrades = player.AddComponent<NailUpgradeManager>();
    looks = player.AddComponent<NailVisualController>();
    finger = &world.CreateObject("finger", &player.transform());
    finger->transform().SetPosition({1, 0, 0});
    nailTemplate.name = "nail";
    // The lambda captures nothing, so it can run long after SetUp has returned. One test also
    // calls it directly to get a nail without the pool.
    nailTemplate.factory = [](engine::World& w) {
      engine::SceneObject& o = w.CreateObject("nail");
      o.SetTag("FingerNail");
      o.AddComponentWith<engine::Rigidbody>([](engine::Rigidbody& b) { b.isKinematic = true; });
      o.AddComponent<engine::BoxCollider>();
      std::vector<engine::Ref<engine::SceneObject>> variants;
      for (const char* name : {"shape0", "shape1", "shape2"}) {
        engine::SceneObject& v = w.CreateObject(name, &o.transform());
        v.AddComponent<engine::MeshRenderer>();
        variants.emplace_back(&v);
      }
      // The shapes have to be built before this call, because the list is copied here. A shape
      // index is a position in it: 0 is shape0, 2 is shape2.
      o.AddComponentWith<FingerNail>([&](FingerNail& n) { n.nailTypes = variants; });
      return &o;
    };
    world.Step(kNailFrame);
  }

  // Spawns a nail on the finger as the shooter does and takes the current levels and look.
  FingerNail& SpawnNail() {
    // The nail hangs on the finger until it is fired. The quaternion lists w first, so this one is
    // no rotation.
    engine::SceneObject* o = pool().Spawn(nailTemplate, finger->transform().position(),
                                          glm::quat(1, 0, 0, 0), &finger->transform());
    FingerNail& nail = *o->GetComponent<FingerNail>();
    nail.GetCurrentUpgrades(*upgrades, *looks);
    return nail;
  }
  engine::ObjectPool& pool() { return world.Service<engine::ObjectPool>(); }
  // Needs a nail with an active shape, so call it after GetCurrentUpgrades or ThumbVisualUpgrade
  // and not for a nail whose shape was refused.
  static engine::Material& MaterialOf(FingerNail& nail) {
    return nail.currentlyActiveNail->GetComponent<engine::MeshRenderer>()->material();
  }

  engine::World world;
  NailUpgradeManager* upgrades = nullptr;
  NailVisualController* looks = nullptr;
  engine::SceneObject* finger = nullptr;
  engine::PoolTemplate nailTemplate;
};

// The limit is strict. At range level 1 it is 1 s: eight frames of 0.125 s reach exactly 1.0 and
// the nail still flies, the ninth makes 1.125 and sends it back. At level 3 the limit is 5 s,
// passed in frame 41 with 5.125.
TEST_F(NailProjectileTest, NailReturnsInTheFirstFrameItHasFlownLongerThanItsRange) {
  struct Case {
    int rangeLevel;
    int framesInFlight;  // the frame in which the timer first passes 1 + 2 × (level − 1)
  };
  for (const Case c : {Case{1, 9}, Case{3, 41}}) {
    SCOPED_TRACE("range level " + std::to_string(c.rangeLevel));
    upgrades->rangeLevel = c.rangeLevel;
    FingerNail& nail = SpawnNail();
    nail.GetShooted();
    // Stops one frame short of the return, so the position is that of a nail in flight: 10 × 0.125
    // × 8 = 10 units at level 1, 50 at level 3.
    for (int frame = 1; frame < c.framesInFlight; ++frame) {
      world.Step(kNailFrame);
      ASSERT_TRUE(nail.isShooted) << "returned early, in frame " << frame;
    }
    // Along world +z only, at 10 units a second (the pool resets the position once it parks it).
    EXPECT_FLOAT_EQ(nail.transform().position().z, 10.0f * kNailFrame * (c.framesInFlight - 1));
    EXPECT_FLOAT_EQ(nail.transform().position().x, 1.0f);
    world.Step(kNailFrame);
    EXPECT_FALSE(nail.sceneObject().activeSelf());
    // A live count of 0 shows that the nail went back to the pool and was not merely switched off.
    EXPECT_EQ(pool().LiveCount(nailTemplate), 0);
  }
}

// A nail that stayed a child of the finger would be dragged from x = 1 to x = 5 by the hand's move
// below. Detaching has to keep the world position, so that the flight starts at the fingertip.
TEST_F(NailProjectileTest, FiringDetachesTheNailAndTurnsOnItsCollider) {
  FingerNail& nail = SpawnNail();
  EXPECT_FALSE(nail.coll->enabled()) << "a growing nail must not hit anything";
  nail.GetShooted();
  EXPECT_TRUE(nail.coll->enabled());
  EXPECT_EQ(nail.transform().parent(), nullptr);
  EXPECT_EQ(nail.transform().position(), glm::vec3(1, 0, 0));
  finger->transform().SetPosition({5, 0, 0});  // the hand steers away
  world.Step(kNailFrame);
  EXPECT_FLOAT_EQ(nail.transform().position().x, 1.0f);
}

// Each step is 0.1 s of real time but 0.025 s of game time. After three steps game time stands at
// 0.075 s, so a 0.2 s delay counted in game time would still be running and the scale would still
// be 1.
TEST_F(NailProjectileTest, GrowAfterFiringWaitsRealTimeNotGameTime) {
  world.time().SetTimeScale(0.25f);
  FingerNail& nail = SpawnNail();
  nail.GetShooted();
  world.Step(0.1f);
  world.Step(0.1f);  // 0.2 s real, 0.05 s of game time: the delayed grow starts now
  world.Step(0.1f);
  EXPECT_GT(nail.transform().localScale().x, 1.0f);
}

TEST_F(NailProjectileTest, StuckNailGoesBackAndComesOutOfThePoolFresh) {
  FingerNail& nail = SpawnNail();
  nail.GetShooted();
  world.Step(kNailFrame);
  // Ends the flight after 0.125 s, while the grow that firing set off is still waiting. That
  // leftover is what the second half of the test looks for.
  nail.GetStuck();
  EXPECT_FALSE(nail.isShooted);
  EXPECT_FALSE(nail.coll->enabled());
  EXPECT_EQ(pool().LiveCount(nailTemplate), 0);

  FingerNail& again = SpawnNail();
  ASSERT_EQ(&again, &nail) << "the pool should hand the parked nail out again";
  EXPECT_FALSE(again.isShooted);
  EXPECT_FALSE(again.coll->enabled());
  EXPECT_EQ(again.aliveTimer, 0.0f);
  // Eight frames make 1 s, well past the delay of a grow, so one left over from the first flight
  // would show in the scale by now.
  for (int i = 0; i < 8; ++i)
    world.Step(kNailFrame);
  EXPECT_EQ(again.transform().position(), glm::vec3(1, 0, 0)) << "an unfired nail must not fly";
  EXPECT_EQ(again.transform().localScale(), glm::vec3(1.0f))
      << "the first flight's pending grow must not reach the reused nail";
}

// Levels start at 1, so the first upgrade gives 1 + 2 = 3 and a damage of 30. The later ones give
// damage 3 + 5 = 8 and range 1 + 4 = 5, which only the second nail may show.
TEST_F(NailProjectileTest, LevelsAndLookAreFrozenAtSpawn) {
  upgrades->UpgradeNailType(Upgrade::damage, 2);
  looks->UpdateNailColor({1, 0, 0, 1});
  FingerNail& growing = SpawnNail();

  upgrades->UpgradeNailType(Upgrade::damage, 5);
  upgrades->UpgradeNailType(Upgrade::range, 4);
  looks->UpdateNailColor({0, 0, 1, 1});
  looks->ChangeNailIndex(1);
  // A nail that read the manager and the look live would give 8, 5, shape1 and blue from here on.
  EXPECT_EQ(growing.damageLevel, 3);
  EXPECT_EQ(growing.rangeLevel, 1);
  EXPECT_EQ(growing.ReturnDamageLevel(), 3);
  EXPECT_EQ(growing.ReturnDamage(), 30);
  EXPECT_EQ(growing.currentlyActiveNail->name(), "shape0");
  EXPECT_EQ(MaterialOf(growing).color(), glm::vec4(1, 0, 0, 1));

  FingerNail& next = SpawnNail();
  EXPECT_EQ(next.damageLevel, 8);
  EXPECT_EQ(next.rangeLevel, 5);
  EXPECT_EQ(next.currentlyActiveNail->name(), "shape1");
  EXPECT_EQ(MaterialOf(next).color(), glm::vec4(0, 0, 1, 1));
}

// Each blend alpha goes with its own texture: 1 when the overlay is set, 0 when it is null. The
// case with layer2 alone pins down that the second overlay does not depend on the first.
TEST_F(NailProjectileTest, SpawnedNailShowsOnlyTheOverlaysTheLookHas) {
  const engine::Texture base(4, 4, {255, 255, 255, 255}), one(4, 4, {255, 0, 0, 255}),
      two(4, 4, {0, 0, 255, 255});
  struct Case {
    const char* name;
    const engine::Texture* layer1;
    const engine::Texture* layer2;
    float alpha1, alpha2;
  };
  const Case cases[] = {
      {"neither overlay", nullptr, nullptr, 0, 0},
      {"only layer2", nullptr, &two, 0, 1},
      {"both", &one, &two, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    looks->UpdateTexture(VisualNailUpgrade::baseLayer, &base);
    looks->currentNailVisual.layer1 = c.layer1;
    looks->currentNailVisual.layer2 = c.layer2;
    looks->ChangeNailIndex(2);
    // No case fires its nail, so the earlier ones stay out of the pool and each case looks at a
    // nail of its own.
    FingerNail& nail = SpawnNail();
    engine::Material& m = MaterialOf(nail);
    EXPECT_EQ(nail.currentlyActiveNail->name(), "shape2");
    for (auto& variant : nail.nailTypes) {
      EXPECT_EQ(variant->activeSelf(), variant == nail.currentlyActiveNail);
    }
    EXPECT_EQ(m.GetTexture("_MainTex"), &base);
    EXPECT_EQ(m.GetTexture("_BlendTex"), c.layer1);
    EXPECT_EQ(m.GetTexture("_BlendTex2"), c.layer2);
    EXPECT_EQ(m.GetFloat("_BlendAlpha"), c.alpha1);
    EXPECT_EQ(m.GetFloat("_BlendAlpha2"), c.alpha2);
  }
}

TEST_F(NailProjectileTest, ShapeOutsideTheNailsVariantsIsRefusedWithAnErrorLine) {
  // Has to exist before the index change, so that the single expected error is counted over both
  // that call and the spawn. Index 3 is one past the last of the three shapes.
  engine::LogCapture log;
  looks->ChangeNailIndex(3);
  FingerNail& nail = SpawnNail();
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
  for (auto& variant : nail.nailTypes)
    EXPECT_FALSE(variant->activeSelf());
}

// Textures and colour switch at once and the alphas alone are faded, in step with each other. At
// 0.15 s they lie strictly between 0 and 1, and at 0.15 + 0.2 = 0.35 s both are exactly 1.
TEST_F(NailProjectileTest, CosmeticRefreshFadesBothOverlaysInTogether) {
  const engine::Texture one(2, 2, {255, 0, 0, 255}), two(2, 2, {0, 255, 0, 255});
  engine::SceneObject& hand = world.CreateObject("cosmetic");
  // Kept from playing by itself, so that isPlaying below is the result of the refresh.
  auto* particle = hand.AddComponentWith<engine::ParticleSystem>(
      [](engine::ParticleSystem& p) { p.playOnAwake = false; });
  FingerNail& cosmetic = *nailTemplate.factory(world)->GetComponent<FingerNail>();
  cosmetic.upgradeParticle = particle;
  world.Step(kNailFrame);

  looks->currentNailVisual.layer1 = &one;
  looks->currentNailVisual.layer2 = &two;
  looks->currentNailVisual.color = {0.5f, 0.5f, 0.5f, 1};
  cosmetic.ThumbVisualUpgrade(*looks);
  engine::Material& m = MaterialOf(cosmetic);
  EXPECT_EQ(m.GetTexture("_BlendTex"), &one);
  EXPECT_EQ(m.GetTexture("_BlendTex2"), &two);
  EXPECT_EQ(m.color(), glm::vec4(0.5f, 0.5f, 0.5f, 1));
  EXPECT_TRUE(particle->isPlaying());

  world.Step(0.15f);
  const float mid = m.GetFloat("_BlendAlpha");
  EXPECT_GT(mid, 0.0f);
  EXPECT_LT(mid, 1.0f);
  EXPECT_EQ(m.GetFloat("_BlendAlpha2"), mid);
  world.Step(0.2f);
  EXPECT_EQ(m.GetFloat("_BlendAlpha"), 1.0f);
  EXPECT_EQ(m.GetFloat("_BlendAlpha2"), 1.0f);
}

}  // namespace
