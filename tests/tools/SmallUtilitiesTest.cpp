/*
 * Runs the small tools inside a real engine world: an initializer that calls into a subtree, a
 * component that sets animator parameters, debug drawing with scoped colours, and identifier
 * generation. The fixture gives each test its own world with one scene. Components get their
 * fields in the callback passed to AddComponentWith, and the results are read back from the
 * component, a world service or a captured log. The shape test builds its own world without a
 * scene, since it needs just the DebugDraw service.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/fx/Animator.h"
#include "engine/scene/World.h"
#include "tools/AnimatorSetter.h"
#include "tools/DebugDraw.h"
#include "tools/EditMode.h"
#include "tools/GUIDGenerator.h"
#include "tools/IObjectInit.h"
#include "tools/ObjectInitializer.h"

using engine::LogLevel;
using namespace Tools;

namespace {

// Initialize writes through this pointer without a check, so a test must aim it at a live vector
// before anything can call Initialize.
std::vector<std::string>* gInitialized = nullptr;

// Appends its object's name on each call, so one comparison of the list checks which objects were
// reached, in what order and how often.
struct Initializable : engine::Component, IObjectInit {
  void Initialize() override { gInitialized->push_back(sceneObject().name()); }
};

class UtilitiesTest : public ::testing::Test {
 protected:
  // Must stay above `scene`: members are initialised in declaration order, and the scene is made
  // by this world.
  engine::World world;
  engine::Scene& scene = world.CreateScene("Main");
};

}  // namespace

TEST_F(UtilitiesTest, InitializerCallsEverySubtreeInitOnceParentsFirstInactiveIncluded) {
  std::vector<std::string> calls;
  gInitialized = &calls;
  engine::SceneObject& root = world.CreateObject("Root");
  engine::SceneObject& a = world.CreateObject("A", &root.transform());
  engine::SceneObject& a1 = world.CreateObject("A1", &a.transform());
  engine::SceneObject& b = world.CreateObject("B", &root.transform());
  engine::SceneObject& outside = world.CreateObject("Outside");
  // A gets no Initializable, so its name cannot appear in the list. Outside gets one but is no
  // child of Root, so its absence shows that the search stays within the subtree.
  for (engine::SceneObject* o : {&root, &a1, &b, &outside})
    o->AddComponent<Initializable>();
  // A1 hangs below the inactive A, so finding "A1" in the list proves that the walk goes on
  // through inactive objects.
  a.SetActive(false);
  root.AddComponent<ObjectInitializer>();
  // Adding the initializer calls nothing by itself; the calls come with a world step.
  EXPECT_TRUE(calls.empty());
  // The first step makes the calls, and the second would add duplicate names if they were
  // repeated.
  world.Step(1.0f / 60);
  world.Step(1.0f / 60);
  EXPECT_EQ(calls, (std::vector<std::string>{"Root", "A1", "B"}));
  // The vector is local to this test, so the global pointer is cleared before it dies.
  gInitialized = nullptr;
}

TEST_F(UtilitiesTest, AnimatorSetterSetsTheParameterOfItsTypeAtCreation) {
  using P = engine::AnimatorParameterType;
  engine::AnimatorController controller;
  controller.parameters = {{.name = "Speed", .type = P::Float},
                           {.name = "Level", .type = P::Int},
                           {.name = "Grounded", .type = P::Bool},
                           {.name = "Open", .type = P::Trigger}};
  struct Case {
    ParameterType type;
    const char* parameter;
  };
  const Case cases[] = {{ParameterType::Float, "Speed"},
                        {ParameterType::Int, "Level"},
                        {ParameterType::Boolean, "Grounded"},
                        {ParameterType::Trigger, "Open"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    engine::LogCapture log;
    engine::SceneObject& object = world.CreateObject("Hand");
    // The animator goes on first because the setter acts on it while being created: the checks
    // below follow with no world step between.
    auto* animator = object.AddComponentWith<engine::Animator>(
        [&](engine::Animator& a) { a.controller = &controller; });
    // All the values are filled in for each case, so a setter that wrote the wrong type would
    // disturb one of the other three parameters.
    object.AddComponentWith<AnimatorSetter>([&](AnimatorSetter& s) {
      s.parameterName = c.parameter;
      s.parameterType = c.type;
      s.floatValue = 2.5f;
      s.intValue = 7;
      s.booleanValue = true;
    });
    // Only the matching value is taken; a trigger takes none of them.
    EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), c.type == ParameterType::Float ? 2.5f : 0.0f);
    EXPECT_EQ(animator->GetInteger("Level"), c.type == ParameterType::Int ? 7 : 0);
    EXPECT_EQ(animator->GetBool("Grounded"), c.type == ParameterType::Boolean);
    // A pending trigger reads as true here; no step has run that could consume it.
    EXPECT_EQ(animator->GetBool("Open"), c.type == ParameterType::Trigger);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  }
  engine::LogCapture log;
  // With no animator on the object, the setter reports exactly one error. The captures in the loop
  // ended with their iterations, so this count covers the bare object alone.
  world.CreateObject("Bare").AddComponent<AnimatorSetter>();
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(UtilitiesTest, ColorScopesRestoreInReverseAndTheZeroColourKeepsTheCurrent) {
  DebugDraw& draw = world.Service<DebugDraw>();
  const glm::vec4 white(1.0f), red(1, 0, 0, 1), blue(0, 0, 1, 1);
  {
    // A scope sets the colour when built and puts the old one back when destroyed, so the nested
    // braces decide when each restore happens.
    ColorScope outer(draw, red);
    EXPECT_EQ(draw.color, red);
    {
      ColorScope inner(draw, blue);
      EXPECT_EQ(inner.oldColor, red);
      EXPECT_EQ(draw.color, blue);
      {
        // An all-zero colour asks for no change. The scope still restores on exit, and what it
        // puts back is the blue that was current when it began.
        ColorScope keep(draw, glm::vec4(0.0f));
        EXPECT_EQ(draw.color, blue);
      }
      EXPECT_EQ(draw.color, blue);
    }
    EXPECT_EQ(draw.color, red);
  }
  // White is the colour the service started with, so the outermost scope has undone its red.
  EXPECT_EQ(draw.color, white);
}

TEST_F(UtilitiesTest, DebugDrawingRecordsOnlyWhileEnabledInTheCurrentColour) {
  DebugDraw& draw = world.Service<DebugDraw>();
  // The service starts disabled, and shapes requested now are dropped, not kept for later: the
  // list still holds nothing but the new shapes after enabling.
  draw.Line({0, 0, 0}, {1, 0, 0});
  draw.Box({0, 0, 0}, {1, 1, 1});
  draw.Circle({0, 0, 0}, {0, 1, 0}, 1.0f, 8);
  EXPECT_TRUE(draw.shapes().empty());

  draw.enabled = true;
  const glm::vec4 green(0, 1, 0, 1);
  {
    ColorScope scope(draw, green);
    // A ray takes an origin and an offset, so it ends at (1, 2, 3) + (0, 0, 2) = (1, 2, 5).
    draw.Ray({1, 2, 3}, {0, 0, 2});
  }
  draw.Sphere({0, 0, 0}, 2.0f);
  draw.Circle({0, 0, 0}, {0, 1, 0}, 1.0f, 8);
  // One ray, one sphere and eight circle segments make 10. The circle therefore fills entries 2 to
  // 9, which the closing check below relies on.
  ASSERT_EQ(draw.shapes().size(), 10u);
  EXPECT_EQ(draw.shapes()[0].color, green);
  EXPECT_EQ(draw.shapes()[0].b, glm::vec3(1, 2, 5));
  EXPECT_EQ(draw.shapes()[1].kind, DebugDraw::Kind::Sphere);
  // The sphere was drawn after the green scope ended, so it has the restored white.
  EXPECT_EQ(draw.shapes()[1].color, glm::vec4(1.0f));
  // The circle closes on itself and keeps its radius.
  EXPECT_NEAR(glm::length(draw.shapes()[2].a - draw.shapes()[9].b), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::length(draw.shapes()[5].a), 1.0f, 1e-5f);
  draw.Clear();
  EXPECT_TRUE(draw.shapes().empty());
}

TEST_F(UtilitiesTest, IdentifiersAreMadeOnlyWhileEditingAndNeverReplaced) {
  world.Service<EditMode>().editing = true;
  std::set<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    // The identifier is made as the component is added; no step is needed.
    const auto* g = world.CreateObject("G").AddComponent<GUIDGenerator>();
    // The text form of a UUID is 32 hex digits and 4 hyphens, 36 characters. Index 8 is the first
    // hyphen and index 14 the version digit, 4 for random ones. The assertion stops the test
    // before it could index a shorter string.
    ASSERT_EQ(g->GUID().size(), 36u);
    EXPECT_EQ(g->GUID()[14], '4');
    EXPECT_EQ(g->GUID()[8], '-');
    seen.insert(g->GUID());
  }
  EXPECT_EQ(seen.size(), 3u);
  // The callback sets the identifier before the generator does its work, so a value that came with
  // the level survives even while editing.
  const auto* kept = world.CreateObject("K").AddComponentWith<GUIDGenerator>(
      [](GUIDGenerator& g) { g._guid = "level-1-gate"; });
  EXPECT_EQ(kept->GUID(), "level-1-gate");

  world.Service<EditMode>().editing = false;
  // Outside editing a missing identifier is left empty.
  EXPECT_TRUE(world.CreateObject("P").AddComponent<GUIDGenerator>()->GUID().empty());
}

namespace {

// The built shapes are their parts: counts show nothing is left out, and a few points show the
// parts sit where the shape says.
TEST(DebugDrawShapes, BuiltShapesAreMadeOfTheirParts) {
  engine::World world;
  DebugDraw& draw = world.Service<DebugDraw>();
  draw.Cylinder({0, 0, 0}, {0, 2, 0}, 1.0f, 8);
  draw.Cone({0, 0, 0}, {0, 0, 3}, 1.0f, 8);
  EXPECT_TRUE(draw.shapes().empty());  // off: nothing

  draw.enabled = true;
  struct Case {
    const char* name;
    std::size_t shapes;
    void (*make)(DebugDraw&);
  };
  const Case cases[] = {
      {"cylinder: two circles and four sides", 2 * 8 + 4,
       [](DebugDraw& d) {
         d.Cylinder({0, 0, 0}, {0, 2, 0}, 1.0f, 8);
       }},
      {"cone: one circle and four sides", 8 + 4,
       [](DebugDraw& d) {
         d.Cone({0, 0, 0}, {0, 0, 3}, 1.0f, 8);
       }},
      {"capsule: two spheres and four sides", 2 + 4,
       [](DebugDraw& d) {
         d.Capsule({0, 0, 0}, {0, 0, 1}, 0.5f);
       }},
      {"plane: four edges and the normal", 4 + 1,
       [](DebugDraw& d) {
         d.Plane({0, 0, 0}, {0, 1, 0}, 2.0f);
       }},
      {"box cast: two boxes and eight sweeps", 2 + 8,
       [](DebugDraw& d) {
         d.BoxCast({0, 0, 0}, {1, 1, 1}, {0, 0, 1}, 5.0f);
       }},
      {"degenerate cylinder: nothing", 0,
       [](DebugDraw& d) {
         d.Cylinder({1, 1, 1}, {1, 1, 1}, 1.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied before each case, so the count belongs to that case's shapes alone.
    draw.Clear();
    c.make(draw);
    EXPECT_EQ(draw.shapes().size(), c.shapes);
  }

  draw.Clear();
  draw.Cylinder({0, 0, 0}, {0, 2, 0}, 1.0f, 8);
  // The two circles of 8 segments take entries 0 to 15, so entry 16 is the first side line.
  const DebugDraw::Shape& side = draw.shapes()[16];
  EXPECT_NEAR(side.a.y, 0.0f, 1e-5f);
  EXPECT_NEAR(side.b.y, 2.0f, 1e-5f);
  // The axis runs along y, so the distance from it is measured in x and z.
  EXPECT_NEAR(glm::length(glm::vec2(side.a.x, side.a.z)), 1.0f, 1e-5f);

  draw.Clear();
  // The first four corners form the face at z = 1 and the last four the face at z = 5, in the same
  // order, so corner i + 4 matches corner i.
  const glm::vec3 corners[8] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
                                {-2, -2, 5}, {2, -2, 5}, {2, 2, 5}, {-2, 2, 5}};
  draw.Frustum(corners);
  // A frustum has 12 edges, four on each face and four joining them. Entry 8 is the first joining
  // edge, from corner 0 to corner 4.
  ASSERT_EQ(draw.shapes().size(), 12u);
  EXPECT_EQ(draw.shapes()[8].a, corners[0]);
  EXPECT_EQ(draw.shapes()[8].b, corners[4]);
}

}  // namespace
