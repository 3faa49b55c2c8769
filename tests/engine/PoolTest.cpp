/*
 * Checks that the object pool hands out copies of a template, takes them back and reuses them
 * without building more than needed. A template is a name with a factory; Spawn takes a waiting
 * copy or calls the factory, and Despawn resets the copy and parks it under an inactive root. The
 * fixture counts factory calls in built, and the Nail component counts its hooks, so the tests can
 * tell a reused copy from a new one. Live and free counts are checked alongside, also after
 * objects or whole scenes are destroyed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/pool/ObjectPool.h"
#include "engine/scene/Rotation.h"
#include "engine/scene/World.h"
#include "tests/support/Frame.h"

namespace engine {
namespace {

using testsupport::kFrame;

// Compares by distance, so small rounding in the transforms passes, and prints the actual point on
// failure.
void ExpectAt(const glm::vec3& actual, const glm::vec3& expected) {
  EXPECT_NEAR(glm::distance(actual, expected), 0.0f, 1e-5f)
      << "(" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

// Counts its hooks and notes where its object stood when it was enabled.
class Nail : public Component {
 public:
  int enables = 0;
  int disables = 0;
  int starts = 0;
  // Taken inside OnEnable, so it shows whether the pool placed the copy before enabling it or
  // after.
  glm::vec3 enabledAt{0.0f};

 protected:
  void OnEnable() override {
    ++enables;
    enabledAt = transform().position();
  }
  void Start() override { ++starts; }
  void OnDisable() override { ++disables; }
};

class Pool : public ::testing::Test {
 protected:
  World world;
  ObjectPool& pool = world.Service<ObjectPool>();
  int built = 0;
  // The factory gives the object a local offset and a scale of 2, both unlike the defaults, so a
  // return to the template's own pose can be told from a reset to identity.
  PoolTemplate nail{"templates/nail.json", [this](World& w) -> SceneObject* {
                      ++built;
                      SceneObject& o = w.CreateObject("Nail");
                      o.transform().SetLocalPosition({0, 1, 0});
                      o.transform().SetLocalScale(glm::vec3(2.0f));
                      o.AddComponent<Nail>();
                      return &o;
                    }};
};

TEST_F(Pool, SpawnPlacesTheCopyAndReuseResetsItWithAFreshEnable) {
  SceneObject& hand = world.CreateObject("hand");
  hand.transform().SetPosition({5, 0, 0});
  SceneObject& tip = world.CreateObject("tip", &hand.transform());
  tip.transform().SetLocalPosition({0, 0, 1});

  // The tip stands at (5, 0, 1) in the world. Spawn takes a world position even with a parent;
  // read as a local one, it would put the copy at (10, 0, 2). The yaw of 90 turns forward from z
  // to x.
  SceneObject* copy = pool.Spawn(nail, {5, 0, 1}, Euler({0, 90, 0}), &tip.transform());
  ASSERT_NE(copy, nullptr);
  Nail& n = *copy->GetComponent<Nail>();
  EXPECT_EQ(copy->transform().parent(), &tip.transform());
  ExpectAt(copy->transform().position(), {5, 0, 1});
  ExpectAt(copy->transform().forward(), {1, 0, 0});
  ExpectAt(n.enabledAt, {5, 0, 1});  // OnEnable ran with the copy in place
  EXPECT_EQ(n.enables, 2);           // the first pair ran inside the build
  EXPECT_EQ(n.disables, 1);
  EXPECT_TRUE(copy->activeInHierarchy());
  EXPECT_TRUE(pool.IsSpawned(*copy));
  world.Step(kFrame);
  EXPECT_EQ(n.starts, 1);

  // The game moves it about, then gives it back.
  copy->transform().SetParent(nullptr);
  // Together with the dropped parent and the new rotation, this leaves the copy far from its
  // template, so the checks after Despawn have something to undo.
  copy->transform().SetLocalScale(glm::vec3(7.0f));
  copy->transform().SetLocalEulerAngles({0, 0, -90});
  ASSERT_TRUE(pool.Despawn(*copy));
  EXPECT_EQ(n.disables, 2);
  EXPECT_FALSE(copy->activeSelf());
  ASSERT_NE(copy->transform().parent(), nullptr);
  EXPECT_FALSE(copy->transform().parent()->sceneObject().activeSelf());  // the hidden root
  // The template's own local pose is back while the copy is still parked, before any new spawn.
  ExpectAt(copy->transform().localPosition(), {0, 1, 0});
  ExpectAt(copy->transform().localScale(), glm::vec3(2.0f));
  ExpectAt(copy->transform().localRotation() * kForward, kForward);
  EXPECT_EQ(pool.LiveCount(nail), 0);
  EXPECT_EQ(pool.FreeCount(nail), 1);

  SceneObject* again = pool.Spawn(nail, {0, 0, 10});
  EXPECT_EQ(again, copy);
  EXPECT_EQ(built, 1);
  // Just one more than after the first spawn: reuse does not run the factory, so there is no extra
  // enable from a build.
  EXPECT_EQ(n.enables, 3);
  ExpectAt(n.enabledAt, {0, 0, 10});
  EXPECT_EQ(again->transform().parent(), nullptr);
  ExpectAt(again->transform().localScale(), glm::vec3(2.0f));
  EXPECT_TRUE(again->activeInHierarchy());
  // Counts both spawns of the same object, which lets a holder of an old pointer notice that the
  // copy has been reused.
  EXPECT_EQ(again->GetComponent<PooledObject>()->spawnCount(), 2);
  world.Step(kFrame);
  // Start belongs to the component's first life and does not run again on reuse, so per-spawn
  // setup has to go in OnEnable.
  EXPECT_EQ(n.starts, 1);
}

TEST_F(Pool, NoCopyIsBuiltOnceWarm) {
  pool.Prewarm(nail, 4);
  EXPECT_EQ(built, 4);
  EXPECT_EQ(pool.FreeCount(nail), 4);
  SceneObject& tip = world.CreateObject("tip");
  // Taken after the prewarm and after the tip exists, so any growth from here on comes from
  // spawning.
  const auto objects = Object::LiveCount();

  std::vector<SceneObject*> volley;
  for (int frame = 0; frame < 50; ++frame) {
    for (SceneObject* copy : volley)
      EXPECT_TRUE(pool.Despawn(*copy));
    volley.clear();
    // Volleys run through 1, 2, 3 and 4 copies, never more than were prewarmed. The last frame is
    // 49, and 49 % 4 is 1, so two copies are live at the end and two are free.
    for (int i = 0; i <= frame % 4; ++i)
      volley.push_back(pool.Spawn(nail, {0, 0, frame}, {1, 0, 0, 0}, &tip.transform()));
    world.Step(kFrame);
  }
  EXPECT_EQ(built, 4);
  EXPECT_EQ(Object::LiveCount(), objects);
  EXPECT_EQ(pool.LiveCount(nail), 2);
  EXPECT_EQ(pool.FreeCount(nail), 2);

  pool.Prewarm(nail, 2);  // already waiting
  EXPECT_EQ(built, 4);
  // The number is how many copies should be waiting, not how many to add: two are free, so asking
  // for three builds one.
  pool.Prewarm(nail, 3);
  EXPECT_EQ(built, 5);
}

TEST_F(Pool, RefusalsChangeNothing) {
  SceneObject& stranger = world.CreateObject("stranger");
  SceneObject& forged = world.CreateObject("forged");
  // Carries the pool's component without having come from the pool.
  forged.AddComponent<PooledObject>();
  // One copy stays out and one goes back, so each refusal can be checked against a live count and
  // a free count of one.
  SceneObject* live = pool.Spawn(nail);
  SceneObject* back = pool.Spawn(nail);
  ASSERT_TRUE(live && back);
  ASSERT_TRUE(pool.Despawn(*back));

  struct Case {
    const char* what;
    std::function<bool()> act;
    std::string error;
  };
  const Case cases[] = {
      {"an object the pool did not make", [&] { return pool.Despawn(stranger); },
       "Despawn of 'stranger' refused: it did not come from the object pool"},
      {"a mark added by hand", [&] { return pool.Despawn(forged); },
       "Despawn of 'forged' refused: it did not come from the object pool"},
      {"a second despawn", [&] { return pool.Despawn(*back); },
       "Despawn of 'Nail' refused: it is already back in the object pool"},
      {"a template without a factory",
       [&] {
         return pool.Spawn({"empty", nullptr}) != nullptr;
       },
       "Spawn of 'empty' refused: the template has no factory"},
      {"a template without a name",
       [&] {
         return pool.Spawn({"", nail.factory}) != nullptr;
       },
       "Spawn refused: the template has no name"},
      {"a factory that builds nothing",
       [&] {
         return pool.Spawn({"broken", [](World&) -> SceneObject* { return nullptr; }}) != nullptr;
       },
       "Object pool: the factory of 'broken' built nothing"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so a count of one means the expected error and nothing else.
    LogCapture log;
    EXPECT_FALSE(c.act()) << c.what;
    EXPECT_TRUE(log.Has(LogLevel::Error, c.error)) << c.what;
    EXPECT_EQ(log.Count(), 1u) << c.what;
    EXPECT_TRUE(stranger.activeSelf());
    EXPECT_EQ(stranger.transform().parent(), nullptr);
    EXPECT_TRUE(live->activeInHierarchy());
    EXPECT_FALSE(back->activeSelf());
    EXPECT_EQ(pool.LiveCount(nail), 1);
    EXPECT_EQ(pool.FreeCount(nail), 1);
  }
  // Just the two spawns at the top; none of the refused calls ran the nail factory.
  EXPECT_EQ(built, 2);
}

TEST_F(Pool, DestroyedCopiesLeaveThePool) {
  SceneObject& level = world.CreateObject("level");
  SceneObject& head = world.CreateObject("head", &level.transform());
  // These are held as Ref because they are tested after their objects are destroyed, when a plain
  // pointer would dangle.
  const Ref<SceneObject> flying = pool.Spawn(nail, {}, {1, 0, 0, 0}, &level.transform());
  const Ref<SceneObject> late = pool.Spawn(nail, {}, {1, 0, 0, 0}, &level.transform());
  const Ref<SceneObject> stuck = pool.Spawn(nail);
  ASSERT_TRUE(pool.Despawn(*stuck));
  // Moves a parked copy out from under the hidden root. It still counts as free until its new
  // parent is destroyed.
  stuck->transform().SetParent(&head.transform());  // a head keeps the nail it caught
  EXPECT_EQ(pool.LiveCount(nail), 2);
  EXPECT_EQ(pool.FreeCount(nail), 1);

  world.Destroy(level);
  {
    // A nail returning in the frame its level goes stays with the level, quietly.
    LogCapture log;
    EXPECT_FALSE(pool.Despawn(*late));
    EXPECT_EQ(log.Count(), 0u);
  }
  // The free count drops as soon as the level is marked for destruction, before the step, so a
  // spawn in this same frame could not pick up the doomed copy.
  EXPECT_EQ(pool.FreeCount(nail), 0);
  world.Step(kFrame);
  EXPECT_FALSE(flying || stuck || late);
  EXPECT_EQ(pool.LiveCount(nail), 0);
  EXPECT_EQ(pool.FreeCount(nail), 0);

  EXPECT_NE(pool.Spawn(nail), nullptr);
  // Three were built at the start; with none left in the pool, this spawn needs a fourth.
  EXPECT_EQ(built, 4);
}

TEST_F(Pool, ParkedCopiesGoWithTheSceneTheRootIsIn) {
  Scene& loading = world.CreateScene("loading");
  Scene& main = world.CreateScene("main");
  // The parked copies end up in the loading scene, and so they go when it is unloaded.
  pool.Prewarm(nail, 2);
  EXPECT_EQ(built, 2);

  world.SetActiveScene(main);
  world.UnloadScene(loading);
  world.Step(kFrame);
  EXPECT_EQ(pool.FreeCount(nail), 0);

  // The old root went with its scene, so the pool has to build a new copy, and on return a new
  // root, in the scene now active.
  SceneObject* copy = pool.Spawn(nail);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(built, 3);
  EXPECT_EQ(&copy->scene(), &main);
  ASSERT_TRUE(pool.Despawn(*copy));
  EXPECT_EQ(&copy->transform().parent()->sceneObject().scene(), &main);
}

}  // namespace
}  // namespace engine
