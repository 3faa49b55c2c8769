/*
 * Gives the registry the tool enums and components, each under a text name equal to its type name
 * without the namespace.
 */
#include "tools/ToolTypes.h"

#include "engine/assets/Registry.h"
#include "tools/AnimatorSetter.h"
#include "tools/BoxRandomObjectSpawner.h"
#include "tools/GUIDGenerator.h"
#include "tools/Grid2D.h"
#include "tools/HollowBox.h"
#include "tools/ObjectInitializer.h"
#include "tools/ObjectSpawnerEditorTool.h"
#include "tools/Photographer.h"
#include "tools/ScaleUpEffect.h"

void RegisterGameToolTypes(engine::Registry& registry) {
  // The labels stand in the order of the enum's values, Line = 0 to Cube = 5, so value 3 pairs
  // with "Disc". A kind added or moved in the enum needs the same change here.
  registry.AddEnum<Tools::Pattern>("Pattern",
                                   {"Line", "Square", "Circle", "Disc", "Spiral", "Cube"});
  registry.AddEnum<Tools::ParameterType>("ParameterType", {"Float", "Int", "Boolean", "Trigger"});
  registry.AddComponent<Tools::ObjectSpawnerEditorTool>("ObjectSpawnerEditorTool");
  // The one entry here that also registers a method by name.
  registry.AddComponent<Tools::BoxRandomObjectSpawner>("BoxRandomObjectSpawner")
      .Method("SpawnTemplatesRuntime", &Tools::BoxRandomObjectSpawner::SpawnTemplatesRuntime);
  registry.AddComponent<Tools::Grid2D>("Grid2D");
  registry.AddComponent<Tools::HollowBox>("HollowBox");
  registry.AddComponent<Tools::ObjectInitializer>("ObjectInitializer");
  registry.AddComponent<Tools::AnimatorSetter>("AnimatorSetter");
  registry.AddComponent<Tools::GUIDGenerator>("GUIDGenerator");
  registry.AddComponent<Tools::ScaleUpEffect>("ScaleUpEffect");
  registry.AddComponent<Tools::Photographer>("Photographer");
}
