/*
 * Builds small worlds in code and checks which objects and scenes the searches return, where new
 * objects are placed and what remains after an unload. Labelled components mark the expected hits,
 * so the order of results can be compared as a list of strings. Unloading takes a scene out of the
 * searches at once, but its objects are destroyed when World::Step ends the frame, so the unload
 * tests look both before and after a step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The label tells a test which object a search hit.
class Marker : public Component {
 public:
  explicit Marker(std::string n) : label(std::move(n)) {}
  std::string label;
};

// Adds nothing to its base, so a search by type can show that Marker also matches derived
// components while Beacon matches only its own.
class Beacon : public Marker {
 public:
  using Marker::Marker;
};

std::vector<std::string> Labels(const std::vector<Marker*>& markers) {
  std::vector<std::string> out;
  for (const Marker* m : markers) {
    out.push_back(m->label);
  }
  return out;
}

TEST(SceneSearch, FindWalksScenesInLoadOrderThenRootsDepthFirst) {
  World world;
  Scene& first = world.CreateScene("first");
  Scene& second = world.CreateScene("second");
  // Made before any object of the first scene yet expected last, so the result cannot come from
  // creation order.
  SceneObject& late = world.CreateObject("late", second);
  late.AddComponent<Marker>("second.root");
  SceneObject& root = world.CreateObject("root", first);
  SceneObject& child = world.CreateObject("child", &root.transform());
  child.AddComponent<Marker>("first.child");
  world.CreateObject("grandchild", &child.transform()).AddComponent<Marker>("first.grandchild");
  world.CreateObject("next", first).AddComponent<Beacon>("first.next");

  ASSERT_NE(world.FindFirstObjectByType<Marker>(), nullptr);
  EXPECT_EQ(world.FindFirstObjectByType<Marker>()->label, "first.child");
  EXPECT_EQ(world.FindFirstObjectByType<Beacon>()->label, "first.next");
  std::vector<Marker*> all;
  world.FindObjectsByType(all);
  EXPECT_THAT(Labels(all),
              ElementsAre("first.child", "first.grandchild", "first.next", "second.root"));
  EXPECT_EQ(world.FindObject("grandchild"), &child.transform().GetChild(0)->sceneObject());
  EXPECT_EQ(world.FindObject("missing"), nullptr);
}

TEST(SceneSearch, InactiveObjectsAreFoundOnlyWhenAsked) {
  World world;
  SceneObject& parent = world.CreateObject("parent");
  world.CreateObject("child", &parent.transform()).AddComponent<Marker>("child");
  // Only the parent is switched off; the child drops out of default searches through it.
  parent.SetActive(false);
  world.CreateObject("later").AddComponent<Marker>("later");

  EXPECT_EQ(world.FindFirstObjectByType<Marker>()->label, "later");
  EXPECT_EQ(world.FindFirstObjectByType<Marker>(true)->label, "child");
  EXPECT_EQ(world.FindObject("child"), nullptr);
  std::vector<Marker*> all;
  world.FindObjectsByType(all, true);
  EXPECT_THAT(Labels(all), ElementsAre("child", "later"));
}

TEST(SceneSearch, ObjectsMadeWithoutSceneGoToTheActiveScene) {
  World world;
  SceneObject& loose = world.CreateObject("loose");  // makes a scene when there is none
  ASSERT_NE(world.activeScene(), nullptr);
  EXPECT_EQ(&loose.scene(), world.activeScene());

  Scene& other = world.CreateScene("other", 3);
  world.SetActiveScene(other);
  SceneObject& placed = world.CreateObject("placed");
  EXPECT_EQ(&placed.scene(), &other);
  // The parent decides the scene, even though other is the active one by now.
  EXPECT_EQ(&world.CreateObject("child", &loose.transform()).scene(), &loose.scene());
  EXPECT_EQ(world.FindScene("other"), &other);
  EXPECT_EQ(world.FindSceneByBuildIndex(3), &other);
  EXPECT_EQ(world.FindScene("nope"), nullptr);

  placed.transform().SetParent(&loose.transform());  // moving under a parent changes scene
  EXPECT_EQ(&placed.scene(), &loose.scene());
  // placed was the only root of other, so the move leaves that list empty.
  EXPECT_THAT(other.roots(), IsEmpty());
}

TEST(SceneSearch, UnloadSceneDestroysItsObjectsAtFrameEnd) {
  World world;
  Scene& menu = world.CreateScene("menu");
  Scene& game = world.CreateScene("game");
  SceneObject& button = world.CreateObject("button", menu);
  SceneObject& label = world.CreateObject("label", &button.transform());
  label.AddComponent<Marker>("label");
  world.CreateObject("player", game).AddComponent<Marker>("player");
  // A Ref turns false once its object is destroyed, so it can still be asked after the step, when
  // button and label themselves must not be touched.
  const Ref<SceneObject> buttonRef(&button);
  const Ref<SceneObject> labelRef(&label);

  world.UnloadScene(menu);
  EXPECT_FALSE(menu.isLoaded());
  EXPECT_EQ(world.activeScene(), &game);
  EXPECT_EQ(world.FindScene("menu"), nullptr);
  // The search already passes over the unloaded scene, though its objects still exist.
  EXPECT_EQ(world.FindFirstObjectByType<Marker>()->label, "player");
  EXPECT_TRUE(buttonRef);  // lives until the frame ends
  EXPECT_TRUE(label.isDestroying());

  world.Step(0.01f);
  EXPECT_FALSE(buttonRef);
  EXPECT_FALSE(labelRef);
  ASSERT_EQ(world.scenes().size(), 1u);
  EXPECT_EQ(world.scenes()[0].get(), &game);
}

TEST(SceneSearch, DontDestroyOnLoadObjectSurvivesUnload) {
  World world;
  Scene& level = world.CreateScene("level");
  SceneObject& keeper = world.CreateObject("keeper", level);
  world.CreateObject("kept child", &keeper.transform()).AddComponent<Marker>("kept");
  SceneObject& other = world.CreateObject("other", level);
  SceneObject& nested = world.CreateObject("nested", &other.transform());
  const Ref<SceneObject> keeperRef(&keeper);
  const Ref<SceneObject> nestedRef(&nested);

  world.DontDestroyOnLoad(keeper);
  EXPECT_NE(&keeper.scene(), &level);
  // Children move along with their root.
  EXPECT_EQ(&keeper.transform().GetChild(0)->sceneObject().scene(), &keeper.scene());
  EXPECT_THAT(level.roots(), ElementsAre(&other));
  {
    LogCapture log;
    world.DontDestroyOnLoad(nested);  // not a root: refused
    // The refusal is logged and leaves the object where it was, so nested dies with level below.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_EQ(&nested.scene(), &level);
  }

  // Taken before the unloads; keeper survives them, and so does the scene it now lives in.
  Scene& persistent = keeper.scene();
  world.UnloadScene(level);
  world.UnloadScene(persistent);  // never unloads
  world.Step(0.01f);
  EXPECT_TRUE(keeperRef);
  EXPECT_FALSE(nestedRef);
  EXPECT_TRUE(persistent.isLoaded());
  EXPECT_EQ(world.FindFirstObjectByType<Marker>()->label, "kept");
  ASSERT_EQ(world.scenes().size(), 1u);
}

TEST(SceneSearch, ActiveWorldIsTheNewestLiveOne) {
  World outer;
  EXPECT_EQ(World::Active(), &outer);
  {
    World inner;
    // Creating a world makes it the active one, and its destruction at the closing brace hands the
    // role back to outer.
    EXPECT_EQ(World::Active(), &inner);
  }
  EXPECT_EQ(World::Active(), &outer);
}

}  // namespace
}  // namespace engine
