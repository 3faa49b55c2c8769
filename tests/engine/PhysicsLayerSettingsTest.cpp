/*
 * Builds a scene object from JSON and checks that the layer pairs it lists become ignored in the
 * world's PhysicsWorld, while a pair naming layer 40 costs one logged error and does not fail the
 * build.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/EngineTypes.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

TEST(PhysicsLayerSettings, AFileSetsTheIgnoredPairsAndRefusesALayerOutOfRange) {
  RegisterEngineTypes(Registry::Get());
  World world;
  LogCapture log;
  ObjectBuilder builder(world, world.Service<AssetStore>());
  const nlohmann::json node = nlohmann::json::parse(R"({
    "name": "Physics",
    "components": [ { "type": "PhysicsLayerSettings",
                      "ignoredPairs": [ { "a": 8, "b": 8 }, { "a": 3, "b": 40 }, { "a": 6, "b": 9 } ] } ]
  })");
  ASSERT_NE(builder.Build(node, "scenes/main.json", nullptr), nullptr) << builder.error();

  const PhysicsWorld& physics = world.Service<PhysicsWorld>();
  EXPECT_TRUE(physics.GetIgnoreLayerCollision(8, 8));
  // The file gives this pair as 6 then 9, so asking for 9 then 6 shows that order within a pair
  // does not matter.
  EXPECT_TRUE(physics.GetIgnoreLayerCollision(9, 6));
  EXPECT_FALSE(physics.GetIgnoreLayerCollision(8, 9));
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

}  // namespace
}  // namespace engine
