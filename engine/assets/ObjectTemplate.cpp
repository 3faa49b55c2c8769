/*
 * Hands the stored JSON node, the asset's path and any placement to a builder made for this one
 * call; the template itself is not changed.
 */
#include "engine/assets/ObjectTemplate.h"

#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"

namespace engine {

SceneObject* ObjectTemplate::Instantiate(World& world, Transform* parent,
                                         std::optional<glm::vec3> position,
                                         std::optional<glm::quat> rotation) const {
  ObjectBuilder builder(world, world.Service<AssetStore>());
  return builder.Build(_node, path(), parent, {position, rotation});
}

}  // namespace engine
