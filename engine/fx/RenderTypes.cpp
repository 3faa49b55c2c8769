/*
 * Ties the type names that content files use for the material asset and the renderer components to
 * their C++ classes in the registry.
 */
#include "engine/fx/RenderTypes.h"

#include "engine/assets/Registry.h"
#include "engine/fx/Material.h"
#include "engine/fx/MeshRenderer.h"
#include "engine/fx/SkinnedMeshRenderer.h"
#include "engine/fx/SpriteRenderer.h"

namespace engine {

void RegisterRenderTypes(Registry& registry) {
  registry.AddAsset<Material>("Material");
  registry.AddComponent<MeshRenderer>("MeshRenderer");
  registry.AddComponent<SkinnedMeshRenderer>("SkinnedMeshRenderer");
  registry.AddComponent<SpriteRenderer>("SpriteRenderer");
}

}  // namespace engine
