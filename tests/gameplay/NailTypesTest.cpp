/*
 * Writes a small object template to a temporary folder, loads it through the asset store and
 * checks that the nail and gate components carry the values from the text. The types are
 * registered before the load, because the text names them as strings.
 */
#include "gameplay/nails/NailTypes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/EngineTypes.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Registry.h"
#include "engine/scene/World.h"
#include "gameplay/nails/DoorScript.h"
#include "gameplay/nails/FingerNail.h"

namespace {

namespace fs = std::filesystem;

// A nail and a gate as level files write them: enum values by name, references by object path.
constexpr const char* kTemplate = R"({
  "name": "Pieces",
  "children": [
    { "name": "Nail", "tag": "FingerNail",
      "components": [
        { "type": "BoxCollider" },
        { "type": "FingerNail", "startingRange": 1.5, "nailTypes": ["Nail/Round", "Nail/Sharp"] }
      ],
      "children": [ { "name": "Round" }, { "name": "Sharp" } ] },
    { "name": "Gate", "layer": 11,
      "components": [ { "type": "DoorScript", "upgradeType": "fireRate", "upgradeAmount": -2 } ] }
  ]
})";

TEST(NailTypesTest, LevelFilesNameNailFieldsAndEnumValues) {
  engine::Registry& registry = engine::Registry::Get();
  engine::RegisterEngineTypes(registry);
  RegisterNailTypes(registry);
  // The process id keeps test processes that run at the same time out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("ff_nailtypes_" + std::to_string(::getpid()));
  fs::create_directories(root);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the store reads the file.
  std::ofstream(root / "pieces.json") << kTemplate;

  engine::World world;
  world.Service<engine::AssetStore>().SetRoot(root);
  const auto* pieces =
      world.Service<engine::AssetStore>().Load<engine::ObjectTemplate>("pieces.json");
  ASSERT_NE(pieces, nullptr);
  engine::SceneObject* copy = pieces->Instantiate(world, nullptr);
  ASSERT_NE(copy, nullptr);

  auto* nail = copy->GetComponentInChildren<FingerNail>();
  ASSERT_NE(nail, nullptr);
  EXPECT_EQ(nail->startingRange, 1.5f);
  ASSERT_EQ(nail->nailTypes.size(), 2u);
  // The path "Nail/Sharp" starts below the root object and has become a reference to an object, in
  // the order of the list.
  EXPECT_EQ(nail->nailTypes[1]->name(), "Sharp");
  auto* gate = copy->GetComponentInChildren<DoorScript>();
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->upgradeType, NailUpgradeManager::NailUpgrades::fireRate);
  EXPECT_EQ(gate->upgradeAmount, -2);
  fs::remove_all(root);
}

}  // namespace
