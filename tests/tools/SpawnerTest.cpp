/*
 * Tests two spawners that copy an object template: an editing tool that lays copies out in
 * patterns under a named parent, and a runtime component that scatters copies inside a box
 * collider. The base fixture registers the engine types, seeds the world's random source and
 * supplies a unit-sized template. Tests set the counts, call a create or spawn method and inspect
 * the resulting children, their transforms and the logged errors. The second fixture adds a
 * spawner whose collider marks out the volume to fill.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/EngineTypes.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/World.h"
#include "tools/BoxRandomObjectSpawner.h"
#include "tools/EditMode.h"
#include "tools/ObjectSpawnerEditorTool.h"

using engine::LogLevel;
using namespace Tools;

namespace {

void ExpectVec(const glm::vec3& a, const glm::vec3& b) {
  EXPECT_NEAR(glm::length(a - b), 0.0f, 1e-4f) << a.x << "," << a.y << "," << a.z;
}

class SpawnerTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so `ball` exists before the types are registered; the
  // registration has to come before a copy is instantiated. The fixed seed makes the scattering
  // repeatable.
  SpawnerTest() {
    engine::RegisterEngineTypes(engine::Registry::Get());
    world.random().InitState(1234);
  }
  // The position is where a copy stands unless its spawner moves it, and the collider size is what
  // the scattering has to keep apart.
  engine::ObjectTemplate MakeTemplate(glm::vec3 position, glm::vec3 size) {
    return engine::ObjectTemplate(nlohmann::json{
        {"name", "Ball"},
        {"position", {position.x, position.y, position.z}},
        {"components", {{{"type", "BoxCollider"}, {"size", {size.x, size.y, size.z}}}}}});
  }
  ObjectSpawnerEditorTool& MakeTool() {
    engine::SceneObject& object = world.CreateObject("Tool");
    // The tool keeps a pointer to the template, so the template must stay alive while the tool
    // creates copies.
    return *object.AddComponentWith<ObjectSpawnerEditorTool>(
        [&](ObjectSpawnerEditorTool& t) { t.Template = &ball; });
  }
  engine::World world;
  engine::Scene& scene = world.CreateScene("Main");
  engine::ObjectTemplate ball = MakeTemplate({0, 0, 0}, {1, 1, 1});
};

std::vector<engine::Transform*> Children(engine::Transform& t) {
  return t.children();
}

}  // namespace

TEST_F(SpawnerTest, CircleLiesUnderAParentAtThePatternCentreTurnedLikeTheTool) {
  ObjectSpawnerEditorTool& tool = MakeTool();
  tool.transform().SetPosition({5, 0, 0});
  tool.transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  tool.patternCenter = {0, 0, 2};
  tool.spawnScaleFactor = 2;
  // Four copies on a radius of 2 over an arc of 180 degrees.
  engine::Transform* parent = tool.CreateCirclePattern(4, 2, 180);
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->sceneObject().name(), "Circle Pattern");
  EXPECT_EQ(parent->parent(), &tool.transform());
  ExpectVec(parent->position(), {7, 0, 0});  // local +z of the tool is world +x
  const float r3 = std::sqrt(3.0f);
  // Both ends of the arc are used, so the step is 180 / 3 = 60 degrees, starting at +y. The second
  // copy is at (-2 sin 60, 2 cos 60) = (-1.732, 1).
  const glm::vec3 expected[4] = {{0, 2, 0}, {-r3, 1, 0}, {-r3, -1, 0}, {0, -2, 0}};
  ASSERT_EQ(parent->childCount(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ExpectVec(parent->GetChild(i)->localPosition(), expected[i]);
    // The scale factor sizes the copies but does not spread them: the radius stays 2.
    ExpectVec(parent->GetChild(i)->localScale(), {2, 2, 2});
  }
}

TEST_F(SpawnerTest, EachPatternKindBuildsItsNamedParentWithItsCopies) {
  struct Case {
    Pattern pattern;
    std::string parentName;
    int copies;
    std::string firstName, lastName;
  };
  // The square has 2 * 3 = 6 copies named by width and height index, hence Point_1_2 as the last.
  // The cube has 2 * 3 * 2 = 12, but its names leave out the depth, so copies at different depths
  // share a name.
  const Case cases[] = {
      {Pattern::Line, "Line Pattern", 3, "Ball", "Ball"},
      {Pattern::Square, "Square Pattern", 6, "Point_0_0", "Point_1_2"},
      {Pattern::Circle, "Circle Pattern", 5, "Ball", "Ball"},
      {Pattern::Spiral, "Spiral Pattern", 4, "Ball", "Ball"},
      {Pattern::Cube, "Cube Pattern", 12, "Point_0_0", "Point_1_2"},
  };
  ObjectSpawnerEditorTool& tool = MakeTool();
  // The copy counts differ between all the kinds, so building the wrong pattern would show in the
  // count.
  tool.numberOfBallsLine = 3;
  tool.numberOfWidthBallSquare = 2;
  tool.numberOfHeightBallSquare = 3;
  tool.numberOfBallsCircle = 5;
  tool.numberOfBallsSpiral = 4;
  tool.numberOfWidthBallCube = 2;
  tool.numberOfHeightBallCube = 3;
  tool.numberOfDepthBallCube = 2;
  int patterns = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parentName);
    tool.builderPattern = c.pattern;
    tool.CreatePattern();
    // An assertion, because the next line indexes the newest child and needs it to exist.
    ASSERT_EQ(tool.transform().childCount(), ++patterns);  // earlier patterns stay
    engine::Transform& parent = *tool.transform().GetChild(patterns - 1);
    EXPECT_EQ(parent.sceneObject().name(), c.parentName);
    ASSERT_EQ(parent.childCount(), c.copies);
    EXPECT_EQ(parent.GetChild(0)->sceneObject().name(), c.firstName);
    EXPECT_EQ(parent.GetChild(c.copies - 1)->sceneObject().name(), c.lastName);
  }
  // Spiral copies sit at the spiral positions, in order.
  engine::Transform& spiral = *tool.transform().GetChild(3);
  // Worked out again from the unchanged settings, in the space of the pattern's parent.
  const auto positions = tool.GetSpiralPositions();
  for (int i = 0; i < 4; ++i)
    ExpectVec(spiral.GetChild(i)->localPosition(), positions[i]);
}

TEST_F(SpawnerTest, DiscGathersShrinkingRingsAndIsUndoneAsOne) {
  ObjectSpawnerEditorTool& tool = MakeTool();
  // An earlier pattern is put in place first, to show that undoing the disc leaves it alone.
  tool.CreateLinePattern();
  tool.numberOfCircles = 4;
  tool.builderPattern = Pattern::Disc;
  tool.CreatePattern();
  // The line and the disc: the rings hang below the disc, not directly below the tool.
  ASSERT_EQ(tool.transform().childCount(), 2);
  engine::Transform& disc = *tool.transform().GetChild(1);
  EXPECT_EQ(disc.sceneObject().name(), "Disc Pattern");
  ASSERT_EQ(disc.childCount(), 4);
  // From ring to ring the count drops by 2 and the radius by 10 / 4 = 2.5.
  const int counts[4] = {10, 8, 6, 4};
  const float radii[4] = {10, 7.5f, 5, 2.5f};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    engine::Transform& ring = *disc.GetChild(k);
    EXPECT_EQ(ring.sceneObject().name(), "Circle Pattern");
    EXPECT_EQ(ring.childCount(), counts[k]);
    // A ring is centred on its own parent, so the first copy's distance from it is the radius.
    EXPECT_NEAR(glm::length(ring.GetChild(0)->localPosition()), radii[k], 1e-4f);
  }

  // One call takes the disc away with all four rings. The children are counted after a step, by
  // when the removed object is gone.
  tool.RemoveLastPattern();
  world.Step(1.0f / 60);
  ASSERT_EQ(tool.transform().childCount(), 1);
  EXPECT_EQ(tool.transform().GetChild(0)->sceneObject().name(), "Line Pattern");
  tool.RemoveLastPattern();
  tool.RemoveLastPattern();  // nothing left: no effect
  world.Step(1.0f / 60);
  EXPECT_EQ(tool.transform().childCount(), 0);
}

TEST_F(SpawnerTest, RefusesADiscWithoutRingsAndCopiesWithoutATemplate) {
  ObjectSpawnerEditorTool& tool = MakeTool();
  engine::LogCapture log;
  // The number of circles is left at its initial value, which yields no rings: the tool logs one
  // error and makes no parent.
  tool.builderPattern = Pattern::Disc;
  tool.CreatePattern();
  EXPECT_EQ(tool.transform().childCount(), 0);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);

  tool.Template = nullptr;
  tool.numberOfBallsLine = 2;
  tool.CreateLinePattern();
  ASSERT_EQ(tool.transform().childCount(), 1);
  // Without a template the parent is still created, but it stays empty.
  EXPECT_EQ(tool.transform().GetChild(0)->childCount(), 0);
  // The capture spans the whole test: one error from the disc and one for each of the two copies
  // asked for.
  EXPECT_EQ(log.Count(LogLevel::Error), 3u);
}

class BoxSpawnerTest : public SpawnerTest {
 protected:
  BoxRandomObjectSpawner& MakeSpawner(glm::vec3 boxSize, const engine::ObjectTemplate& t,
                                      int count) {
    engine::SceneObject& object = world.CreateObject("Spawner");
    // Away from the origin, so a spawner that ignored its own placement would drop copies outside
    // the box.
    object.transform().SetPosition({0, 3, 20});
    // The collider's bounds are the volume to fill, so it is added ahead of the spawner.
    object.AddComponentWith<engine::BoxCollider>([&](engine::BoxCollider& b) { b.size = boxSize; });
    return *object.AddComponentWith<BoxRandomObjectSpawner>([&](BoxRandomObjectSpawner& s) {
      s.template_ = &t;
      s.numberOfObjects = count;
    });
  }
};

TEST_F(BoxSpawnerTest, ScattersCopiesInsideTheBoxWithoutOverlap) {
  BoxRandomObjectSpawner& spawner = MakeSpawner({10, 2, 10}, ball, 8);
  engine::LogCapture log;
  spawner.SpawnTemplatesRuntime();
  // No errors means that a place was found for all eight copies.
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  const engine::Bounds box = spawner.GetComponent<engine::BoxCollider>()->bounds();
  ASSERT_EQ(spawner.transform().childCount(), 8);
  std::vector<engine::Bounds> placed;
  for (engine::Transform* child : Children(spawner.transform())) {
    const engine::Bounds b = child->sceneObject().GetComponent<engine::BoxCollider>()->bounds();
    // Both boxes are axis-aligned, so having the two extreme corners inside means the whole copy
    // is inside.
    EXPECT_TRUE(box.Contains(b.min()) && box.Contains(b.max()));
    // Comparing with the copies seen so far covers each pair once.
    for (const engine::Bounds& other : placed)
      EXPECT_FALSE(b.Intersects(other));
    placed.push_back(b);
  }
}

TEST_F(BoxSpawnerTest, SurplusCopiesStayAtTheTemplatePlacementWithAnErrorEach) {
  // In a box 2 wide, the centre of a 1.5 cube can move by 0.25 either way. Two centres are then at
  // most 0.5 apart where 1.5 is needed, so one copy fits and two are surplus. The far position
  // makes those two easy to recognise.
  const engine::ObjectTemplate big = MakeTemplate({50, 50, 50}, {1.5f, 1.5f, 1.5f});
  BoxRandomObjectSpawner& spawner = MakeSpawner({2, 2, 2}, big, 3);
  // The room for a centre is small, so the search gets many trials to make sure the first copy
  // finds it.
  spawner.numberOfTrials = 2000;
  engine::LogCapture log;
  spawner.SpawnTemplatesRuntime();
  ASSERT_EQ(spawner.transform().childCount(), 3);
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Couldnt generate position in scope of trials"));
  int leftBehind = 0;
  for (engine::Transform* child : Children(spawner.transform())) {
    if (glm::length(child->position() - glm::vec3(50, 50, 50)) < 1e-4f) ++leftBehind;
  }
  EXPECT_EQ(leftBehind, 2);
}

TEST_F(BoxSpawnerTest, CreatesNothingWhileTheLevelIsEdited) {
  BoxRandomObjectSpawner& spawner = MakeSpawner({10, 2, 10}, ball, 4);
  // Set after the spawner exists and before the call, so it is the spawn method itself that
  // refuses.
  world.Service<EditMode>().editing = true;
  spawner.SpawnTemplatesRuntime();
  EXPECT_EQ(spawner.transform().childCount(), 0);
  // The spawner is the one root object, so no stray copy was left outside it either.
  EXPECT_EQ(scene.roots().size(), 1u);
}
