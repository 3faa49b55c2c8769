#pragma once
// RendererRegistry: the renderers of one world that are enabled on active objects, for the
// GLES renderer to walk once a frame. Renderers join in OnEnable and leave in OnDisable (O(1):
// the last entry takes the leaver's place), so the list holds no dead entries and costs nothing
// for renderers that are switched off.
//
// CollectDrawItems flattens the list into one item per material slot, sorted so that items with
// the same queue, material and mesh lie side by side: instanced drawing takes each run of equal
// mesh + material as one draw.
#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/World.h"

namespace engine {

class Material;
class Mesh;
class Renderer;

struct DrawItem {
  const Renderer* renderer = nullptr;
  const Mesh* mesh = nullptr;
  int subMesh = 0;
  const Material* material = nullptr;
  int renderQueue = 0;
  int sortingOrder = 0;
  /// Mesh space to world space.
  glm::mat4 matrix{1.0f};
};

class RendererRegistry final : public WorldService {
 public:
  explicit RendererRegistry(World& /*world*/) {}

  /// Enabled renderers on active objects, in no set order. Valid until a renderer is enabled,
  /// disabled or destroyed.
  const std::vector<Renderer*>& renderers() const { return _renderers; }

  /// Replaces `out` with the draw items of every listed renderer that has a mesh: slot i draws
  /// sub-mesh i (the last sub-mesh for slots beyond), a renderer without materials one item with
  /// its default material. Sorted by render queue, sorting order, material, mesh. Allocates
  /// nothing once `out` has room.
  void CollectDrawItems(std::vector<DrawItem>& out) const;

 private:
  friend class Renderer;
  void Add(Renderer& renderer);
  void Remove(Renderer& renderer);

  std::vector<Renderer*> _renderers;
};

}  // namespace engine
