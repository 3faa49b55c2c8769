#pragma once
// MeshRenderer: draws a mesh (built-in or from a file) with one material per sub-mesh.
//
// In files: { "type": "MeshRenderer", "mesh": "cube", "materials": [ "materials/gate.json" ],
//             "castShadows": true, "receiveShadows": true, "sortingOrder": 0 }
#include "engine/fx/Mesh.h"
#include "engine/fx/Renderer.h"

namespace engine {

class MeshRenderer : public Renderer {
 public:
  /// Not owned: a mesh from the MeshLibrary (or one that outlives the renderer).
  const Mesh* mesh = nullptr;

  static void RegisterFields(TypeBuilder<MeshRenderer>& t) {
    t.Field("mesh", &MeshRenderer::mesh);
    RegisterRendererFields(t);
  }

  const Mesh* drawMesh() const override { return mesh; }
  /// The mesh's bounds (an empty box at the origin without a mesh).
  Bounds localBounds() const override { return mesh != nullptr ? mesh->bounds() : Bounds{}; }
};

}  // namespace engine
