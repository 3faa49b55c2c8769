/*
 * Checks that the tools can be created from JSON templates by type name with their fields filled
 * in. The engine types and the game's tool types go into the shared registry first; then one
 * object carrying nine components is instantiated in a world, and its components are looked up and
 * compared with the JSON. A field renamed in code or in the registration would show up here.
 */
#include "tools/ToolTypes.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/EngineTypes.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "tools/AnimatorSetter.h"
#include "tools/BoxRandomObjectSpawner.h"
#include "tools/GUIDGenerator.h"
#include "tools/Grid2D.h"
#include "tools/HollowBox.h"
#include "tools/ObjectSpawnerEditorTool.h"
#include "tools/Photographer.h"
#include "tools/ScaleUpEffect.h"

using namespace Tools;

TEST(ToolTypes, TemplatesNameTheToolsAndTheirFields) {
  engine::RegisterEngineTypes(engine::Registry::Get());
  // Both registrations must come before Instantiate, which has to turn the type names into
  // components.
  RegisterGameToolTypes(engine::Registry::Get());
  engine::World world;
  world.CreateScene("Main");
  // Covers the different kinds of field: enums given by name, numbers, flags, strings, vectors as
  // arrays and a null template reference. The last three components have no fields, so they rely
  // on defaults alone.
  const engine::ObjectTemplate level(nlohmann::json::parse(R"({
    "name": "Tools",
    "components": [
      { "type": "ObjectSpawnerEditorTool", "builderPattern": "Spiral", "numberOfCircles": 3,
        "constantDistanceBetweenNodes": true, "patternCenter": [1, 2, 3] },
      { "type": "BoxRandomObjectSpawner", "template": null, "numberOfObjects": 4,
        "numberOfTrials": 9 },
      { "type": "Grid2D", "bounds": [4, 2], "numberOfRow": 2, "numberOfColumn": 4 },
      { "type": "HollowBox", "width": 3, "wallDepth": 0.5, "createCeil": true },
      { "type": "AnimatorSetter", "parameterName": "Open", "parameterType": "Trigger" },
      { "type": "GUIDGenerator", "_guid": "abc" },
      { "type": "ScaleUpEffect" },
      { "type": "Photographer" },
      { "type": "ObjectInitializer" }
    ] })"));
  engine::LogCapture log;
  engine::SceneObject* object = level.Instantiate(world);
  // The pointers below are dereferenced, so the test stops here if nothing was created.
  ASSERT_NE(object, nullptr);
  const auto* tool = object->GetComponent<ObjectSpawnerEditorTool>();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->builderPattern, Pattern::Spiral);
  EXPECT_EQ(tool->numberOfCircles, 3);
  EXPECT_TRUE(tool->constantDistanceBetweenNodes);
  EXPECT_EQ(tool->patternCenter, glm::vec3(1, 2, 3));
  EXPECT_EQ(tool->numberOfBallsSpiral, 10);  // unnamed fields keep their initial values
  EXPECT_EQ(object->GetComponent<BoxRandomObjectSpawner>()->numberOfTrials, 9);
  const auto* grid = object->GetComponent<Grid2D>();
  // 2 rows of 4 columns: the list has 8 cells because the fields were in place before the grid
  // sized it.
  EXPECT_EQ(grid->cells.size(), 8u);
  // Column 3 plus 4 times row 1, which also shows that the bounds were read.
  EXPECT_EQ(grid->CalculateCellIndexLocal({1.5f, 0, 0.5f}), 7);
  EXPECT_FLOAT_EQ(object->GetComponent<HollowBox>()->wallDepth, 0.5f);
  EXPECT_EQ(object->GetComponent<AnimatorSetter>()->parameterType, ParameterType::Trigger);
  // The identifier from the template is kept, not replaced by a generated one.
  EXPECT_EQ(object->GetComponent<GUIDGenerator>()->GUID(), "abc");
  EXPECT_NE(object->GetComponent<Photographer>(), nullptr);
  EXPECT_NE(object->GetComponent<ScaleUpEffect>(), nullptr);
}
