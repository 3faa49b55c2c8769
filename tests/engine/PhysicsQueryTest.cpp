/*
 * Checks ray casts and sphere overlaps against box and sphere colliders placed in a World. The
 * fixture puts walls along the z axis, and the tests shoot from the origin, so expected distances
 * follow from a wall's position and its half thickness. Some calls go through the static Physics
 * functions, which take no world and still find the fixture's one. Several tests change the scene
 * and query without a step in between, because queries must see the current state and not that of
 * the last step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kAimLayer = 6;
constexpr float kAimDistance = 100.0f;

class PhysicsQueryTest : public ::testing::Test {
 protected:
  // Builds a box 4 by 4 across and 1 thick, centred at z, so its near face lies at z - 0.5: a wall
  // at 10 is hit from the origin at distance 9.5.
  BoxCollider& Wall(const char* name, float z, int layer, bool trigger = false) {
    SceneObject& o = world.CreateObject(name);
    o.SetLayer(layer);
    o.transform().SetPosition({0, 0, z});
    return *o.AddComponentWith<BoxCollider>([&](BoxCollider& c) {
      c.size = {4, 4, 1};
      c.isTrigger = trigger;
    });
  }
  std::vector<std::string> Names(const std::vector<Collider*>& colliders) {
    std::vector<std::string> names;
    for (Collider* c : colliders)
      names.push_back(c->sceneObject().name());
    return names;
  }

  World world;
  // Initialised from world, so it must stay declared after it.
  PhysicsWorld& physics = world.Service<PhysicsWorld>();
};

TEST_F(PhysicsQueryTest, RayOnTheAimLayerIgnoresOtherLayersAndReturnsTheNearestHit) {
  Wall("near, other layer", 5, 0);
  BoxCollider& aim = Wall("aim", 10, kAimLayer);
  Wall("behind", 15, kAimLayer);
  RaycastHit hit;
  // The direction has length 2, yet the distance below is 9.5 and not 4.75, so the cast measures
  // in world units whatever the direction's length.
  ASSERT_TRUE(
      Physics::Raycast({0.5f, 0, 0}, {0, 0, 2}, kAimDistance, LayerMask::GetMask(kAimLayer), hit));
  EXPECT_EQ(hit.collider, &aim);
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
  EXPECT_NEAR(hit.point.x, 0.5f, 1e-4f);
  EXPECT_NEAR(hit.point.z, 9.5f, 1e-3f);
  // The normal faces back toward the ray's origin, along negative z.
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
  EXPECT_EQ(hit.transform(), &aim.transform());
  // Walls have no Rigidbody, and such a hit gives null here.
  EXPECT_EQ(hit.rigidbody(), nullptr);
}

TEST_F(PhysicsQueryTest, QueriesFindCollidersOfALayerThatIgnoresItself) {
  // Such a layer's colliders are kept apart from the others: the queries look there as well.
  physics.IgnoreLayerCollision(kAimLayer, kAimLayer);
  BoxCollider& near = Wall("near, ignores itself", 5, kAimLayer);
  Wall("behind", 10, 0);
  // This wall spans 5 to 6 and overlaps the one spanning 4.5 to 5.5. The ray must still report the
  // nearer face, at 4.5.
  Wall("beside, ignores itself", 5.5f, kAimLayer);
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, kAimDistance, LayerMask::kEverything, hit));
  EXPECT_EQ(hit.collider, &near);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  std::vector<Collider*> found;
  // The sphere reaches from 4.5 to 10.5 along z, enough to touch all three walls, whichever layer
  // they are on.
  physics.OverlapSphere({0, 0, 7.5f}, 3, LayerMask::kEverything, found);
  EXPECT_THAT(Names(found), ::testing::UnorderedElementsAre("near, ignores itself", "behind",
                                                            "beside, ignores itself"));
}

TEST_F(PhysicsQueryTest, RayStopsAtItsMaxDistance) {
  Wall("wall", 10, kAimLayer);
  struct Case {
    float maxDistance;
    bool hits;
  };
  // The near face is at 9.5, so 9.4 falls short and 9.6 reaches it. A length of zero finds
  // nothing, and infinity is accepted as no limit.
  for (const Case& c : {Case{9.4f, false}, Case{9.6f, true}, Case{0.0f, false},
                        Case{std::numeric_limits<float>::infinity(), true}}) {
    RaycastHit hit;
    EXPECT_EQ(physics.Raycast({0, 0, 0}, {0, 0, 1}, c.maxDistance, LayerMask::kEverything, hit),
              c.hits)
        << "max distance " << c.maxDistance;
  }
}

TEST_F(PhysicsQueryTest, QueriesMeetTriggersUnlessToldOtherwise) {
  Wall("trigger", 5, 0, true);
  Wall("solid", 10, 0);
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, kAimDistance, LayerMask::kEverything, hit));
  EXPECT_EQ(hit.collider->sceneObject().name(), "trigger");
  // With triggers ignored the ray passes through the wall at 5 and goes on to the solid one at 10,
  // rather than stopping with no hit.
  ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, kAimDistance, LayerMask::kEverything, hit,
                              QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider->sceneObject().name(), "solid");

  // This flag is the default for queries that name no trigger choice. The explicit Collide
  // argument further down overrides it.
  physics.queriesHitTriggers = false;
  std::vector<Collider*> found;
  physics.OverlapSphere({0, 0, 5}, 1, LayerMask::kEverything, found);
  EXPECT_THAT(found, IsEmpty());
  physics.OverlapSphere({0, 0, 5}, 1, LayerMask::kEverything, found,
                        QueryTriggerInteraction::Collide);
  EXPECT_THAT(Names(found), ElementsAre("trigger"));
}

TEST_F(PhysicsQueryTest, SphereQueryFindsTheGateWithinItsRadiusOnTheMaskedLayer) {
  constexpr int kGateLayer = 11;
  auto gate = [&](const char* name, float x, int layer) {
    SceneObject& o = world.CreateObject(name);
    o.SetLayer(layer);
    o.transform().SetPosition({x, 0, 0});
    o.AddComponentWith<BoxCollider>([](BoxCollider& c) {
      c.size = {0.5f, 2.0f, 0.2f};
      c.isTrigger = true;
    });
  };
  gate("2.5 away", 2.5f, kGateLayer);
  gate("4 away", 4.0f, kGateLayer);
  gate("other layer", 1.0f, 3);
  gate("behind", -2.0f, kGateLayer);
  std::vector<Collider*> found;
  // Gates are 0.5 wide, so the one at 2.5 begins at 2.25 and the one at -2 ends at -1.75, both
  // inside the radius of 3. The one at 4 begins at 3.75, outside it, and the one at 1 is close
  // enough but on layer 3. The return value is the number found.
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 3.0f, LayerMask::GetMask(kGateLayer), found), 2);
  EXPECT_THAT(Names(found), ::testing::UnorderedElementsAre("2.5 away", "behind"));
}

TEST_F(PhysicsQueryTest, QueriesSeeThisFramesMovesAndSkipCollidersOutOfPlay) {
  BoxCollider& wall = Wall("wall", 10, 0);
  world.Step(0.02f);
  wall.transform().SetPosition({0, 0, 3});  // no physics step since
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, kAimDistance, LayerMask::kEverything, hit));
  // The near face is now at 3 - 0.5. A query answered from the last step would say 9.5.
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);

  // Each case takes the wall out of play and then restores it for the next. Destruction comes last
  // because it has no way back.
  struct Case {
    const char* name;
    std::function<void()> leave;
    std::function<void()> back;
  };
  SceneObject& object = wall.sceneObject();
  for (const Case& c :
       {Case{"disabled collider", [&] { wall.SetEnabled(false); }, [&] { wall.SetEnabled(true); }},
        Case{"inactive object", [&] { object.SetActive(false); }, [&] { object.SetActive(true); }},
        Case{"destroyed this frame", [&] { world.Destroy(object); }, [] {}}}) {
    // No step follows, so the very next queries must already miss the wall.
    c.leave();
    std::vector<Collider*> found;
    EXPECT_FALSE(physics.Raycast({0, 0, 0}, {0, 0, 1}, kAimDistance, LayerMask::kEverything, hit))
        << c.name;
    EXPECT_EQ(physics.OverlapSphere({0, 0, 3}, 1, LayerMask::kEverything, found), 0) << c.name;
    c.back();
  }
}

TEST_F(PhysicsQueryTest, ColliderHiddenAtZeroScaleAndMovedIsFoundWhereItStandsOnceShown) {
  // Shrunk on its own object (a pickup), or under a shrunk parent (a hidden group).
  for (const bool shrinkParent : {false, true}) {
    SceneObject& holder = world.CreateObject("holder");
    BoxCollider& coin = Wall("coin", 10, 0, true);
    coin.transform().SetParent(&holder.transform());
    world.Step(0.02f);
    Transform& shrunk = shrinkParent ? holder.transform() : coin.transform();
    // A box scaled to zero has no volume to collide with. Scaling the holder also pulls the coin's
    // world position onto the holder, so its true place is known again only when the scale
    // returns.
    shrunk.SetLocalScale(glm::vec3(0.0f));
    world.Step(0.02f);
    for (float z : {10.0f, 20.0f}) {  // carried away while hidden, over steps
      holder.transform().SetPosition({0, 0, z});
      world.Step(0.02f);
    }

    shrunk.SetLocalScale(glm::vec3(1.0f));  // no step since: the query syncs it
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, kAimDistance, LayerMask::kEverything, hit))
        << shrinkParent;
    EXPECT_EQ(hit.collider, &coin) << shrinkParent;
    // The holder ends at 20 and the coin sits 10 further on, at 30, with its near face at 29.5.
    EXPECT_NEAR(hit.distance, 29.5f, 1e-3f) << shrinkParent;
    std::vector<Collider*> found;
    // Nothing may be left behind at the place where the coin was first seen.
    EXPECT_EQ(physics.OverlapSphere({0, 0, 10}, 1, LayerMask::kEverything, found), 0)
        << shrinkParent;
    // Takes the coin along with its parent, so the second pass's ray cannot meet this pass's coin.
    world.Destroy(holder);
    world.Step(0.02f);
  }
}

TEST_F(PhysicsQueryTest, DynamicBodiesAreQueriedByTheirColliders) {
  SceneObject& ball = world.CreateObject("ball");
  ball.transform().SetPosition({0, 0, 5});
  ball.AddComponent<SphereCollider>();
  auto* body = ball.AddComponent<Rigidbody>();
  // Without this the ball would start to fall during the step.
  body->useGravity = false;
  world.Step(0.02f);
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, kAimDistance, LayerMask::kEverything, hit));
  EXPECT_EQ(hit.rigidbody(), body);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}

TEST_F(PhysicsQueryTest, BadQueryInputIsReportedAndFindsNothing) {
  Wall("wall", 0, 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  LogCapture log;
  RaycastHit hit;
  // Starts with an entry in it, to show that a refused overlap still empties the list.
  std::vector<Collider*> found{nullptr};
  EXPECT_FALSE(physics.Raycast({0, 0, -5}, {0, 0, 0}, 10, LayerMask::kEverything, hit));
  EXPECT_FALSE(physics.Raycast({nan, 0, -5}, {0, 0, 1}, 10, LayerMask::kEverything, hit));
  EXPECT_EQ(physics.OverlapSphere({0, 0, 0}, -1, LayerMask::kEverything, found), 0);
  EXPECT_THAT(found, IsEmpty());
  // The layer out of range is dropped and reported, while 6 and 11 still make it into the mask.
  EXPECT_EQ(LayerMask::GetMask(kAimLayer, 32, 11), (1u << kAimLayer) | (1u << 11));
  physics.IgnoreLayerCollision(3, 40);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Raycast: the direction is zero"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "LayerMask::GetMask: layer 32 is outside 0..31"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "IgnoreLayerCollision: layers 3 and 40 must lie in 0..31"));
  // One error for each bad call: zero direction, NaN origin, negative radius, layer 32 and the
  // pair 3 and 40.
  EXPECT_EQ(log.Count(LogLevel::Error), 5u);
}

}  // namespace
}  // namespace engine
