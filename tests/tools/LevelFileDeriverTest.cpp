/*
 * Runs the deriver over small JSON documents held in memory and checks both the document it
 * changes in place and the findings it returns. The derived values are event types, component ids
 * and the walls, ground and ceiling of hollow boxes. Ids are built from a counting word source
 * instead of random words, so the expected text can be written out in full. A table covers single
 * documents; the tests after it cover scene paths, ids shared between files, and whether a loaded
 * box agrees with the derived placement. The component types are registered once, before the first
 * test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "core/CoreTypes.h"
#include "engine/EngineTypes.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/scene/World.h"
#include "tools/HollowBox.h"
#include "tools/LevelFileDeriver.h"
#include "tools/ToolTypes.h"
#include "triggers/TriggerTypes.h"

using ordered = nlohmann::ordered_json;
using Tools::FileFinding;
using Tools::LevelFileDeriver;

namespace {

void RegisterTypes() {
  engine::Registry& registry = engine::Registry::Get();
  engine::RegisterEngineTypes(registry);
  Core::RegisterCoreTypes(registry);
  RegisterGameTriggerTypes(registry);
  RegisterGameToolTypes(registry);
}

// Counting words: the first new id is 00000001-0000-4002-8000-000300000004, the next ...0008.
LevelFileDeriver CountingDeriver() {
  // The counter lives inside the lambda, so each deriver made here starts again at word 1 and
  // gives the same ids in the same order.
  return LevelFileDeriver([n = std::uint32_t{0}]() mutable { return ++n; });
}

// Four words make an id. Word 1 is the first group, word 2 gives 0000-4002 with its top digit
// replaced by the version 4, word 3 gives 8000-0003 with the variant bits set on top, and word 4
// is the last eight digits. The second id is made the same way from words 5 to 8.
constexpr const char* kFirstId = "00000001-0000-4002-8000-000300000004";
constexpr const char* kSecondId = "00000005-0000-4006-8000-000700000008";

// Gives the places of the findings that were fixed, or of those only reported, in the order the
// deriver returned them; comparing the lists therefore checks that order too.
std::vector<std::string> Places(const std::vector<FileFinding>& findings, bool fixed) {
  std::vector<std::string> places;
  for (const FileFinding& f : findings) {
    // An empty `fix` marks a finding that was reported but not changed. With `fixed` true this
    // keeps the non-empty ones, with false the empty ones.
    if (f.fix.empty() != fixed) places.push_back(f.where);
  }
  return places;
}

// One document before and after deriving. `fixed` and `notFixed` hold the expected places of the
// findings, and a place reads as file, object path, then component and field.
struct Case {
  const char* name;
  const char* in;
  const char* out;  // the whole file afterwards, key order included
  std::vector<std::string> fixed;
  std::vector<std::string> notFixed;
};

class LevelFileDeriverTest : public ::testing::Test {
 protected:
  // Once for the suite is enough, since the registry is shared and outlives the single tests.
  static void SetUpTestSuite() { RegisterTypes(); }
};

// A known event name decides its type: OnGameMoneyChanged turns Bool into Float. A type that
// already agrees stays as written, even as the number 0, and an unknown name keeps its type and is
// only reported. An id is replaced when it is missing, malformed or already used, whatever its
// letter case: D's upper-case id equals A's, so D gets the third counted id. Values in a
// template's override are derived like those in a component.
TEST_F(LevelFileDeriverTest, DerivesWhatIsMissingOrStaleAndKeepsTheRest) {
  // A wall stands half its thickness outside the box: width 1 and thickness 0.2 put Wall 1 at x =
  // 0.5 + 0.1 = 0.6, and a length of 1 + 2 * 0.2 = 1.4 covers the corners. At width 2, W1 moves to
  // 1.1, while W2 to W4 already fit and give no finding. The ceiling lies at y = 1 + 0.1 = 1.1 and
  // measures 2.2 by 1.2. When the first listed wall is gone, the default names are listed again,
  // the existing Wall 2 is reused in place and the others are appended.
  const std::vector<Case> cases = {
      {"event types from names",
       R"({ "name": "Hud", "components": [ { "type": "ActionTrigger", "Events": [
            { "eventName": "OnLevelChanged" },
            { "eventName": "OnGameMoneyChanged", "eventType": "Bool", "note": 1 },
            { "eventName": "OnGameWin", "eventType": 0 },
            { "eventName": "OnTypo", "eventType": "Int" } ] } ] })",
       R"({ "name": "Hud", "components": [ { "type": "ActionTrigger", "Events": [
            { "eventName": "OnLevelChanged", "eventType": "Int" },
            { "eventName": "OnGameMoneyChanged", "eventType": "Float", "note": 1 },
            { "eventName": "OnGameWin", "eventType": 0 },
            { "eventName": "OnTypo", "eventType": "Int" } ] } ] })",
       {"f.json: Hud: ActionTrigger.Events[0].eventType",
        "f.json: Hud: ActionTrigger.Events[1].eventType"},
       {"f.json: Hud: ActionTrigger.Events[3].eventName"}},
      {"event types in an override",
       R"({ "name": "Level", "children": [ { "name": "Copy", "template": "templates/hud.json",
            "override": { "Panel/ActionTrigger": { "Events": [
              { "eventName": "OnGameMoneyChanged", "eventType": "Void" } ] } } } ] })",
       R"({ "name": "Level", "children": [ { "name": "Copy", "template": "templates/hud.json",
            "override": { "Panel/ActionTrigger": { "Events": [
              { "eventName": "OnGameMoneyChanged", "eventType": "Float" } ] } } } ] })",
       {"f.json: Level/Copy: override Panel/ActionTrigger.Events[0].eventType"},
       {}},
      {"ids: valid kept, missing, malformed and duplicated made fresh",
       R"({ "name": "Ids", "children": [
            { "name": "A", "components": [ { "type": "GUIDGenerator",
              "_guid": "0a1b2c3d-0000-4000-8000-00000000000f" } ] },
            { "name": "B", "components": [ { "type": "GUIDGenerator" } ] },
            { "name": "C", "components": [ { "type": "GUIDGenerator", "_guid": "door" } ] },
            { "name": "D", "template": "templates/x.json", "override": { "GUIDGenerator": {
              "_guid": "0A1B2C3D-0000-4000-8000-00000000000F" } } } ] })",
       R"({ "name": "Ids", "children": [
            { "name": "A", "components": [ { "type": "GUIDGenerator",
              "_guid": "0a1b2c3d-0000-4000-8000-00000000000f" } ] },
            { "name": "B", "components": [ { "type": "GUIDGenerator",
              "_guid": "00000001-0000-4002-8000-000300000004" } ] },
            { "name": "C", "components": [ { "type": "GUIDGenerator",
              "_guid": "00000005-0000-4006-8000-000700000008" } ] },
            { "name": "D", "template": "templates/x.json", "override": { "GUIDGenerator": {
              "_guid": "00000009-0000-400a-8000-000b0000000c" } } } ] })",
       {"f.json: Ids/B: GUIDGenerator._guid", "f.json: Ids/C: GUIDGenerator._guid",
        "f.json: Ids/D: override GUIDGenerator._guid"},
       {}},
      {"a new box gets its four walls",
       R"({ "name": "Box", "components": [ { "type": "HollowBox" } ] })",
       R"({ "name": "Box", "components": [ { "type": "HollowBox",
              "walls": [ "Wall 1", "Wall 2", "Wall 3", "Wall 4" ] } ],
            "children": [
              { "name": "Wall 1", "components": [ { "type": "MeshRenderer", "mesh": "cube" },
                { "type": "BoxCollider" } ], "position": [0.6, 0.5, 0], "rotation": [0, 90, 0],
                "scale": [1.4, 1, 0.2] },
              { "name": "Wall 2", "components": [ { "type": "MeshRenderer", "mesh": "cube" },
                { "type": "BoxCollider" } ], "position": [-0.6, 0.5, 0], "rotation": [0, 90, 0],
                "scale": [1.4, 1, 0.2] },
              { "name": "Wall 3", "components": [ { "type": "MeshRenderer", "mesh": "cube" },
                { "type": "BoxCollider" } ], "position": [0, 0.5, -0.6], "scale": [1.4, 1, 0.2] },
              { "name": "Wall 4", "components": [ { "type": "MeshRenderer", "mesh": "cube" },
                { "type": "BoxCollider" } ], "position": [0, 0.5, 0.6], "scale": [1.4, 1, 0.2] }
            ] })",
       {"f.json: Box: HollowBox.walls"},
       {}},
      {"resized box: walls moved, wanted ceiling made, hand-made keys kept",
       R"({ "name": "Arena", "children": [ { "name": "Pen", "components": [ { "type": "HollowBox",
              "width": 2, "createCeil": true,
              "walls": [ "Pen/W1", "Pen/W2", "Pen/W3", "Pen/W4" ] } ], "children": [
            { "name": "W1", "tag": "Wall", "position": [0.6, 0.5, 0], "rotation": [0, 90, 0],
              "scale": [1.4, 1, 0.2] },
            { "name": "W2", "position": [-1.1, 0.5, 0], "rotation": [0, 90, 0],
              "scale": [1.4, 1, 0.2] },
            { "name": "W3", "position": [0, 0.5, -0.6], "scale": [2.4, 1, 0.2] },
            { "name": "W4", "position": [0, 0.5, 0.6], "rotation": [0, 0, 0],
              "scale": [2.4, 1, 0.2] } ] } ] })",
       R"({ "name": "Arena", "children": [ { "name": "Pen", "components": [ { "type": "HollowBox",
              "width": 2, "createCeil": true,
              "walls": [ "Pen/W1", "Pen/W2", "Pen/W3", "Pen/W4" ], "ceil": "Pen/Ceil" } ],
            "children": [
            { "name": "W1", "tag": "Wall", "position": [1.1, 0.5, 0], "rotation": [0, 90, 0],
              "scale": [1.4, 1, 0.2] },
            { "name": "W2", "position": [-1.1, 0.5, 0], "rotation": [0, 90, 0],
              "scale": [1.4, 1, 0.2] },
            { "name": "W3", "position": [0, 0.5, -0.6], "scale": [2.4, 1, 0.2] },
            { "name": "W4", "position": [0, 0.5, 0.6], "rotation": [0, 0, 0],
              "scale": [2.4, 1, 0.2] },
            { "name": "Ceil", "components": [ { "type": "MeshRenderer", "mesh": "cube" },
              { "type": "BoxCollider" } ], "position": [0, 1.1, 0], "scale": [2.2, 0.2, 1.2] }
            ] } ] })",
       {"f.json: Arena/Pen: HollowBox.ceil", "f.json: Arena/Pen/W1: position"},
       {}},
      {"a wall list whose first wall is gone is made anew, taking back same-named children",
       R"({ "name": "Pen", "components": [ { "type": "HollowBox",
              "walls": [ "Gone", "Wall 2", "Wall 3", "Wall 4" ] } ], "children": [
            { "name": "Wall 2", "position": [-0.6, 0.5, 0], "rotation": [0, 90, 0],
              "scale": [1.4, 1, 0.2] } ] })",
       R"({ "name": "Pen", "components": [ { "type": "HollowBox",
              "walls": [ "Wall 1", "Wall 2", "Wall 3", "Wall 4" ] } ], "children": [
            { "name": "Wall 2", "position": [-0.6, 0.5, 0], "rotation": [0, 90, 0],
              "scale": [1.4, 1, 0.2] },
            { "name": "Wall 1", "components": [ { "type": "MeshRenderer", "mesh": "cube" },
              { "type": "BoxCollider" } ], "position": [0.6, 0.5, 0], "rotation": [0, 90, 0],
              "scale": [1.4, 1, 0.2] },
            { "name": "Wall 3", "components": [ { "type": "MeshRenderer", "mesh": "cube" },
              { "type": "BoxCollider" } ], "position": [0, 0.5, -0.6], "scale": [1.4, 1, 0.2] },
            { "name": "Wall 4", "components": [ { "type": "MeshRenderer", "mesh": "cube" },
              { "type": "BoxCollider" } ], "position": [0, 0.5, 0.6], "scale": [1.4, 1, 0.2] }
            ] })",
       {"f.json: Pen: HollowBox.walls"},
       {}},
      {"a box with a size that is not a number is left alone",
       R"({ "name": "Pen", "components": [ { "type": "HollowBox", "width": "wide" } ] })",
       R"({ "name": "Pen", "components": [ { "type": "HollowBox", "width": "wide" } ] })",
       {},
       {"f.json: Pen: HollowBox.width"}},
      {"not a scene or a template",
       R"({ "type": "LevelData", "levelTemplate": "templates/levels/level01.json" })",
       R"({ "type": "LevelData", "levelTemplate": "templates/levels/level01.json" })",
       {},
       {"f.json"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new deriver for each case, because it remembers the ids it has seen; a shared one would
    // make the expected ids depend on the cases before.
    LevelFileDeriver deriver = CountingDeriver();
    ordered doc = ordered::parse(c.in);
    const std::vector<FileFinding> findings = deriver.Derive(doc, "f.json");
    // Comparing dumped text makes key order count, and also how numbers are written: 1 and 1.0
    // would differ. Parsing the expected text first takes its line breaks and spacing out of the
    // comparison.
    EXPECT_EQ(doc.dump(), ordered::parse(c.out).dump());
    EXPECT_EQ(Places(findings, true), c.fixed);
    EXPECT_EQ(Places(findings, false), c.notFixed);
    // Deriving again finds nothing new to set.
    EXPECT_TRUE(Places(CountingDeriver().Derive(doc, "f.json"), true).empty()) << doc.dump();
  }
}

// A scene's own name is not part of a path, but the names of its root objects are: the walls are
// listed as Room/Box/Wall 1, not Main/Room/Box/Wall 1. In a template the root is left out of the
// wall paths instead, as in Pen/W1 under Arena.
TEST_F(LevelFileDeriverTest, InASceneWallPathsStartAtItsRoots) {
  ordered doc = ordered::parse(R"({ "name": "Main", "objects": [ { "name": "Room", "children": [
      { "name": "Box", "components": [ { "type": "HollowBox", "height": 2 } ] } ] } ] })");
  const std::vector<FileFinding> findings = CountingDeriver().Derive(doc, "main.json");
  EXPECT_EQ(Places(findings, true),
            std::vector<std::string>{"main.json: Room/Box: HollowBox.walls"});
  const ordered& box = doc["objects"][0]["children"][0];
  EXPECT_EQ(box["components"][0]["walls"],
            ordered::parse(R"(["Room/Box/Wall 1", "Room/Box/Wall 2", "Room/Box/Wall 3",
                              "Room/Box/Wall 4"])"));
  // Child 3 is Wall 4. Its y is half the height, 2 / 2 = 1, and its z is 0.5 + 0.1 = 0.6.
  EXPECT_EQ(box["children"][3]["position"], ordered::parse("[0, 1, 0.6]"));
}

TEST_F(LevelFileDeriverTest, IdsStayUniqueAcrossTheFilesOfOneRun) {
  // Both files must go through this one deriver: the ids already used are kept in it between calls
  // to Derive.
  LevelFileDeriver deriver = CountingDeriver();
  const char* file = R"({ "name": "L", "components": [ { "type": "GUIDGenerator",
      "_guid": "00000001-0000-4002-8000-000300000004" } ] })";
  ordered first = ordered::parse(file);
  ordered second = ordered::parse(file);
  // The first file to use an id keeps it, so the order of the calls decides which file is changed.
  EXPECT_TRUE(deriver.Derive(first, "a.json").empty());
  const std::vector<FileFinding> findings = deriver.Derive(second, "b.json");
  ASSERT_EQ(findings.size(), 1u);
  // The message names the file and place that had the id first, so that the two can be compared by
  // hand.
  EXPECT_EQ(findings[0].problem, "duplicates the id of a.json: L: GUIDGenerator._guid");
  // The counter's first id is taken already: the next one is handed out.
  EXPECT_EQ(second["components"][0]["_guid"], kSecondId);
  EXPECT_EQ(first["components"][0]["_guid"], kFirstId);
}

TEST_F(LevelFileDeriverTest, DerivedWallsLoadWhereTheBoxItselfWouldPutThem) {
  // Width, depth, height and thickness all differ, so a mix-up between them shows. The pen also
  // stands away from the origin, which would reveal walls written in world instead of local
  // positions.
  ordered doc = ordered::parse(R"({ "name": "Arena", "children": [ { "name": "Pen",
      "position": [3, 0, 10], "components": [ { "type": "HollowBox", "width": 3, "depth": 2,
      "height": 1.5, "wallDepth": 0.25, "createGround": true, "createCeil": true } ] } ] })");
  CountingDeriver().Derive(doc, "f.json");

  engine::World world;
  world.CreateScene("Edit", -1);
  engine::ObjectBuilder builder(world, world.Service<engine::AssetStore>());
  // The builder takes plain json, so the ordered document is converted; its key order is lost,
  // which does not matter for loading.
  engine::SceneObject* root = builder.Build(nlohmann::json(doc), "f.json", nullptr);
  ASSERT_NE(root, nullptr) << builder.error();
  auto* box = root->transform().Find("Pen")->sceneObject().GetComponent<Tools::HollowBox>();
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->walls.size(), 4u);
  std::vector<engine::SceneObject*> parts;
  for (const auto& wall : box->walls)
    parts.push_back(wall.Get());
  // Ground and ceiling follow the four walls, so in the failure messages below index 4 is the
  // ground and 5 the ceiling.
  parts.push_back(box->ground.Get());
  parts.push_back(box->ceil.Get());
  struct Placed {
    glm::vec3 position, scale;
    glm::quat rotation;
  };
  // The values are copied before UpdateWalls() runs, because it works on these same transforms and
  // would leave nothing to compare with.
  std::vector<Placed> loaded;
  for (engine::SceneObject* part : parts) {
    // A null part means that a path written by the deriver did not lead to an object in the loaded
    // tree.
    ASSERT_NE(part, nullptr);
    const engine::Transform& t = part->transform();
    loaded.push_back({t.localPosition(), t.localScale(), t.localRotation()});
  }
  box->UpdateWalls();  // the component's own placement must not move anything
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const engine::Transform& t = parts[i]->transform();
    EXPECT_LT(glm::length(t.localPosition() - loaded[i].position), 1e-5f) << i;
    EXPECT_LT(glm::length(t.localScale() - loaded[i].scale), 1e-5f) << i;
    // A quaternion and its negative are the same rotation, so the absolute dot product is
    // compared; for equal unit rotations it is 1.
    EXPECT_GT(std::abs(glm::dot(t.localRotation(), loaded[i].rotation)), 1.0f - 1e-5f) << i;
  }
  // The walls hang under the box itself, not under the root, which is what makes their local
  // positions relative to the pen.
  EXPECT_EQ(box->walls[0]->transform().parent(), &box->transform());
}

}  // namespace
