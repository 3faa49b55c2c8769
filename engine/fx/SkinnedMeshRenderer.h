#pragma once
// SkinnedMeshRenderer: draws a skinned mesh whose bones follow scene objects (one per mesh
// bone, in the mesh's bone order). The GLES renderer skins on the GPU with GetSkinMatrices().
//
// In files: { "type": "SkinnedMeshRenderer", "mesh": "hand", "materials": [...],
//             "bones": [ "Palm", "Palm/Thumb1", ... ] }   (object paths inside the file)
// or leave "bones" out and call CreateBones() once the object exists.
#include <string_view>
#include <vector>

#include "engine/fx/Mesh.h"
#include "engine/fx/Renderer.h"
#include "engine/scene/Ref.h"

namespace engine {

class SkinnedMeshRenderer : public Renderer {
 public:
  /// Not owned: a mesh from the MeshLibrary (or one that outlives the renderer).
  const Mesh* mesh = nullptr;
  /// One object per mesh bone, in the mesh's order; an empty entry holds its bone in the rest
  /// pose.
  std::vector<Ref<SceneObject>> bones;

  static void RegisterFields(TypeBuilder<SkinnedMeshRenderer>& t) {
    t.Field("mesh", &SkinnedMeshRenderer::mesh).Field("bones", &SkinnedMeshRenderer::bones);
    RegisterRendererFields(t);
  }

  /// Makes one child object per mesh bone, named after it and placed in its rest pose, nested as
  /// the bones are (roots under this renderer's object), and fills `bones` with them. Refused
  /// with an error line when there is no skinned mesh or `bones` is already filled.
  bool CreateBones();
  /// The object moving the bone of this name, or nullptr.
  SceneObject* FindBone(std::string_view name) const;
  /// Per mesh bone: mesh space to this renderer's space as the bones stand now (identity for a
  /// bone without an object). Resizes `out`; no allocation once it has room.
  void GetSkinMatrices(std::vector<glm::mat4>& out) const;

  const Mesh* drawMesh() const override { return mesh; }
  /// The mesh's bounds in the rest pose.
  Bounds localBounds() const override { return mesh != nullptr ? mesh->bounds() : Bounds{}; }
  /// Around the vertices as posed now: each bone's box carried by its bone.
  Bounds bounds() const override;
};

}  // namespace engine
