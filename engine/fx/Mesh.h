#pragma once
// Mesh: triangles on the CPU (positions, normals, uvs, indices), split into sub-meshes (one per
// material slot), optionally skinned to bones. The GLES renderer uploads the arrays as they are
// and again whenever version() changes.
//
// Winding: triangles wind clockwise seen from their front (left-handed, like the world), so
// cross(b - a, c - a) points out of the front face. uv (0, 0) is the texture's lower left.
//
// Setters check everything first and change nothing on a fault (one error line), so a mesh is
// always drawable: every index names a vertex, every sub-mesh lies inside the indices.
//
// In files (a content path ending in ".json"):
//   { "type": "Mesh", "positions": [[x, y, z], ...], "normals": [...], "uvs": [[u, v], ...],
//     "indices": [0, 1, 2, ...] }
// normals and uvs may be left out (normals are then computed).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/FieldCodec.h"
#include "engine/core/Bounds.h"

namespace engine {

/// The box around `box` carried through `matrix` (an affine transform).
Bounds TransformBounds(const Bounds& box, const glm::mat4& matrix);
/// The smallest box holding both.
Bounds BoundsUnion(const Bounds& a, const Bounds& b);

/// A run of indices drawn with one material slot.
struct SubMesh {
  int indexStart = 0;
  /// A multiple of 3.
  int indexCount = 0;
};

/// Up to four bones moving one vertex; weights sum to 1 (unused bones have weight 0).
struct BoneWeight {
  glm::ivec4 bones{0};
  glm::vec4 weights{1.0f, 0.0f, 0.0f, 0.0f};
};

/// One bone of a skinned mesh, in its rest pose relative to its parent (the mesh's space for
/// the root).
struct Bone {
  std::string name;
  /// Index of the parent bone, before this one in the list; -1 for a root.
  int parent = -1;
  glm::vec3 localPosition{0.0f};
  glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

class Mesh {
 public:
  Mesh();

  const std::string& name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  /// The content path of the file it was loaded from; empty for meshes made in code.
  const std::string& path() const { return _path; }

  int vertexCount() const { return static_cast<int>(_positions.size()); }
  int indexCount() const { return static_cast<int>(_indices.size()); }
  const std::vector<glm::vec3>& positions() const { return _positions; }
  /// One per vertex, unit length.
  const std::vector<glm::vec3>& normals() const { return _normals; }
  /// One per vertex, or empty.
  const std::vector<glm::vec2>& uvs() const { return _uvs; }
  /// Three per triangle.
  const std::vector<std::uint32_t>& indices() const { return _indices; }
  /// At least one whenever there are indices.
  const std::vector<SubMesh>& subMeshes() const { return _subMeshes; }
  /// In the mesh's own space.
  const Bounds& bounds() const { return _bounds; }

  /// Replaces the geometry, as one sub-mesh over all indices. normals: one per position, or
  /// empty to compute them; uvs: one per position or empty; indices: three per triangle, each
  /// below the vertex count. A skin is kept only if the vertex count stays. false, with an
  /// error line and nothing changed, when the arrays do not fit together.
  bool SetGeometry(std::vector<glm::vec3> positions, std::vector<glm::vec3> normals,
                   std::vector<glm::vec2> uvs, std::vector<std::uint32_t> indices);
  /// What SetGeometry checks: false with `why` set when the arrays do not fit together.
  static bool CheckGeometry(const std::vector<glm::vec3>& positions,
                            const std::vector<glm::vec3>& normals,
                            const std::vector<glm::vec2>& uvs,
                            const std::vector<std::uint32_t>& indices, std::string& why);
  /// Splits the indices into runs for several material slots. Each run must lie inside the
  /// indices and hold whole triangles.
  bool SetSubMeshes(std::vector<SubMesh> subMeshes);
  /// Smooth normals: each vertex takes the area-weighted normals of its triangles.
  void RecalculateNormals();

  // Skin.
  /// Binds the vertices to `bones`. One weight per vertex; every bone index must name a bone;
  /// parents must come before their children. bindPoses: per bone, mesh space to the bone's
  /// space when the vertices were bound (finite, one per bone), or empty to bind in the bones'
  /// rest pose.
  bool SetSkin(std::vector<Bone> bones, std::vector<BoneWeight> weights,
               std::vector<glm::mat4> bindPoses = {});
  bool hasSkin() const { return !_bones.empty(); }
  const std::vector<Bone>& bones() const { return _bones; }
  const std::vector<BoneWeight>& boneWeights() const { return _boneWeights; }
  /// Per bone: mesh space to the bone's space in the rest pose.
  const std::vector<glm::mat4>& bindPoses() const { return _bindPoses; }
  /// Per bone, in mesh space: the box around the vertices it moves (size 0 and
  /// boneHasVertices false for a bone that moves none).
  const std::vector<Bounds>& boneBounds() const { return _boneBounds; }
  bool boneHasVertices(int bone) const;
  /// The bone's index, or -1.
  int FindBone(std::string_view name) const;
  /// The bone's rest pose in mesh space.
  glm::mat4 BoneRestMatrix(int bone) const;

  /// Changes with every change of the arrays; never the same for two states in one run.
  std::uint64_t version() const { return _version; }
  /// Distinct for every mesh made in the run, copies included (draw lists group by it).
  std::uint64_t uniqueId() const { return _uniqueId; }

  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);
  Mesh(Mesh&& other) noexcept = default;
  Mesh& operator=(Mesh&& other) noexcept = default;

 private:
  friend class MeshLibrary;
  void Touch();
  void RecalculateBounds();
  std::string Describe() const;

  std::string _name;
  std::string _path;
  std::vector<glm::vec3> _positions;
  std::vector<glm::vec3> _normals;
  std::vector<glm::vec2> _uvs;
  std::vector<std::uint32_t> _indices;
  std::vector<SubMesh> _subMeshes;
  std::vector<Bone> _bones;
  std::vector<BoneWeight> _boneWeights;
  std::vector<glm::mat4> _bindPoses;
  std::vector<Bounds> _boneBounds;
  std::vector<int> _boneVertexCounts;
  Bounds _bounds;
  std::uint64_t _version = 0;
  std::uint64_t _uniqueId = 0;
};

/// Meshes in files: a built-in name ("cube", see MeshLibrary) or the content path of a mesh
/// file ("meshes/gate.json"); null or "" for none.
template <>
struct FieldCodec<const Mesh*> {
  static std::string TypeName() { return "mesh"; }
  static bool Read(const nlohmann::json& j, const Mesh*& out, ReadContext& ctx);
  static nlohmann::json Write(const Mesh* v);
};

}  // namespace engine
