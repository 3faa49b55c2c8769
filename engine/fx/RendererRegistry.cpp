/*
 * Keeps the list of renderers to draw and flattens it into sorted draw items. A renderer stores
 * its own position in the list: Add writes it, and Remove uses it to find the entry without a
 * search. CollectDrawItems leaves the list as it is and asks the renderers for their mesh, matrix
 * and materials.
 */
#include "engine/fx/RendererRegistry.h"

#include <algorithm>
#include <cassert>

#include "engine/fx/Material.h"
#include "engine/fx/Mesh.h"
#include "engine/fx/Renderer.h"

namespace engine {

void RendererRegistry::Add(Renderer& renderer) {
  assert(renderer._registry == this && "a renderer joins its own world's registry once");
  renderer._registryIndex = _renderers.size();
  _renderers.push_back(&renderer);
}

void RendererRegistry::Remove(Renderer& renderer) {
  const std::size_t i = renderer._registryIndex;
  // The stored index counts only while that slot still holds this renderer, so removing one that
  // is not listed does nothing.
  if (i >= _renderers.size() || _renderers[i] != &renderer) return;
  Renderer* last = _renderers.back();
  _renderers[i] = last;
  // With A, B, C listed, removing A puts C in slot 0, so C's stored index must become 0 or its own
  // removal would miss.
  last->_registryIndex = i;
  _renderers.pop_back();
  renderer._registry = nullptr;
}

void RendererRegistry::CollectDrawItems(std::vector<DrawItem>& out) const {
  out.clear();
  for (const Renderer* r : _renderers) {
    const Mesh* mesh = r->drawMesh();
    if (mesh == nullptr || mesh->subMeshes().empty()) continue;
    const glm::mat4 matrix = r->drawMatrix();
    const int lastSubMesh = static_cast<int>(mesh->subMeshes().size()) - 1;
    // Two sub-meshes with three materials give sub-meshes 0, 1, 1; three sub-meshes with one
    // material give sub-mesh 0 alone.
    const int slots = std::max(1, r->materialCount());
    for (int slot = 0; slot < slots; ++slot) {
      const Material& material = r->drawMaterial(slot);
      out.push_back({r, mesh, std::min(slot, lastSubMesh), &material, material.renderQueue(),
                     r->sortingOrder, matrix});
    }
  }
  std::sort(out.begin(), out.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.renderQueue != b.renderQueue) return a.renderQueue < b.renderQueue;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    if (a.material->uniqueId() != b.material->uniqueId())
      return a.material->uniqueId() < b.material->uniqueId();
    if (a.mesh->uniqueId() != b.mesh->uniqueId()) return a.mesh->uniqueId() < b.mesh->uniqueId();
    return a.subMesh < b.subMesh;
  });
}

}  // namespace engine
