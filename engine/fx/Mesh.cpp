/*
 * Holds mesh data on the CPU and lets it change only through setters that check their input before
 * storing it. Geometry comes first: skin weights are matched to the stored vertices and sub-meshes
 * to the stored indices, and new geometry resets the sub-meshes. Both the geometry and the skin
 * path end by rebuilding the derived boxes and then taking a fresh version number, which tells
 * holders of uploaded data to refresh. The codec at the end turns a mesh pointer into a name or
 * path and back, resolving it through the mesh library.
 */
#include "engine/fx/Mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/core/detail/Serial.h"
#include "engine/fx/MeshLibrary.h"

namespace engine {
namespace {

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// The mat3 drops the translation, so only the centre (w = 1) is moved by it. A quarter turn about
// z makes the absolute columns (0,1,0), (1,0,0), (0,0,1), so extents (2,1,1) become (1,2,1).
Bounds TransformBounds(const Bounds& box, const glm::mat4& matrix) {
  // The extents of a turned box are the absolute matrix applied to the extents.
  const glm::mat3 m(matrix);
  const glm::mat3 a(glm::abs(m[0]), glm::abs(m[1]), glm::abs(m[2]));
  return {glm::vec3(matrix * glm::vec4(box.center, 1.0f)), a * box.extents};
}

Bounds BoundsUnion(const Bounds& a, const Bounds& b) {
  return Bounds::FromMinMax(glm::min(a.min(), b.min()), glm::max(a.max(), b.max()));
}

Mesh::Mesh() : _version(detail::NextSerial()), _uniqueId(detail::NextSerial()) {}

// Copies all the data but draws a new version and id, so the copy is never mistaken for its
// source. The list is written by hand: a new member has to be added here or copies will silently
// lack it.
Mesh::Mesh(const Mesh& other)
    : _name(other._name),
      _path(other._path),
      _positions(other._positions),
      _normals(other._normals),
      _uvs(other._uvs),
      _indices(other._indices),
      _subMeshes(other._subMeshes),
      _bones(other._bones),
      _boneWeights(other._boneWeights),
      _bindPoses(other._bindPoses),
      _boneBounds(other._boneBounds),
      _boneVertexCounts(other._boneVertexCounts),
      _bounds(other._bounds),
      _version(detail::NextSerial()),
      _uniqueId(detail::NextSerial()) {}

// The target takes over the other mesh's data but keeps its own id, saved before the move
// overwrites it. Copying into a temporary first means a failed allocation leaves this mesh as it
// was.
Mesh& Mesh::operator=(const Mesh& other) {
  if (this == &other) return *this;
  const std::uint64_t id = _uniqueId;
  Mesh copy(other);
  *this = std::move(copy);
  _uniqueId = id;
  Touch();
  return *this;
}

void Mesh::Touch() {
  _version = detail::NextSerial();
}

std::string Mesh::Describe() const {
  return _name.empty() ? std::string("Mesh") : "Mesh '" + _name + "'";
}

// Reports the first fault found. Success is read from `why` still being empty, so callers must
// pass it in empty.
bool Mesh::CheckGeometry(const std::vector<glm::vec3>& positions,
                         const std::vector<glm::vec3>& normals, const std::vector<glm::vec2>& uvs,
                         const std::vector<std::uint32_t>& indices, std::string& why) {
  const std::size_t n = positions.size();
  if (n > std::numeric_limits<std::uint32_t>::max()) {
    why = "too many vertices";
  } else if (!normals.empty() && normals.size() != n) {
    why = std::to_string(normals.size()) + " normals for " + std::to_string(n) + " vertices";
  } else if (!uvs.empty() && uvs.size() != n) {
    why = std::to_string(uvs.size()) + " uvs for " + std::to_string(n) + " vertices";
  } else if (indices.size() % 3 != 0) {
    why = std::to_string(indices.size()) + " indices is not a whole number of triangles";
  } else {
    // Valid indices are 0 to n - 1: with 3 vertices, index 3 is refused, and with none every index
    // is. RecalculateNormals later reads positions through these indices without checking again.
    for (std::size_t i = 0; i < indices.size() && why.empty(); ++i) {
      if (indices[i] >= n)
        why = "index " + std::to_string(indices[i]) + " (at " + std::to_string(i) +
              ") is out of range for " + std::to_string(n) + " vertices";
    }
    for (std::size_t i = 0; i < n && why.empty(); ++i) {
      if (!Finite(positions[i])) why = "position " + std::to_string(i) + " is not finite";
    }
  }
  return why.empty();
}

bool Mesh::SetGeometry(std::vector<glm::vec3> positions, std::vector<glm::vec3> normals,
                       std::vector<glm::vec2> uvs, std::vector<std::uint32_t> indices) {
  std::string why;
  if (!CheckGeometry(positions, normals, uvs, indices, why)) {
    Log::Error(Describe() + ": " + why + "; geometry not changed");
    return false;
  }
  const std::size_t n = positions.size();
  // Weights are stored per vertex, so a different count leaves them without meaning and the whole
  // skin goes. With an equal count the skin stays, and RecalculateBounds below refits the bone
  // boxes to the new positions.
  if (n != _positions.size()) {
    _bones.clear();
    _boneWeights.clear();
    _bindPoses.clear();
    _boneBounds.clear();
    _boneVertexCounts.clear();
  }
  // Must be read before `normals` is moved from.
  const bool computeNormals = normals.empty();
  _positions = std::move(positions);
  _normals = std::move(normals);
  _uvs = std::move(uvs);
  _indices = std::move(indices);
  _subMeshes.clear();
  if (!_indices.empty()) _subMeshes.push_back({0, static_cast<int>(_indices.size())});
  if (computeNormals) {
    RecalculateNormals();
  } else {
    for (glm::vec3& v : _normals) {
      const float len = glm::length(v);
      // A zero, NaN or infinite length cannot be divided out, so such a normal becomes straight up
      // and the unit length rule holds.
      v = len > 1e-12f && std::isfinite(len) ? v / len : glm::vec3(0.0f, 1.0f, 0.0f);
    }
  }
  RecalculateBounds();
  Touch();
  return true;
}

// Runs are checked one by one against the indices; they may overlap or leave gaps. An empty list
// goes back to one run over everything.
bool Mesh::SetSubMeshes(std::vector<SubMesh> subMeshes) {
  const int total = indexCount();
  for (std::size_t i = 0; i < subMeshes.size(); ++i) {
    const SubMesh& s = subMeshes[i];
    // Comparing with total - indexCount avoids the overflow that start + count could have. Of 12
    // indices, (6, 6) fits because 6 is not above 6, while (9, 6) is refused.
    if (s.indexStart < 0 || s.indexCount < 0 || s.indexStart % 3 != 0 || s.indexCount % 3 != 0 ||
        s.indexStart > total - s.indexCount) {
      Log::Error(Describe() + ": sub-mesh " + std::to_string(i) + " (" +
                 std::to_string(s.indexStart) + ", " + std::to_string(s.indexCount) +
                 ") is not whole triangles inside the " + std::to_string(total) +
                 " indices; sub-meshes not changed");
      return false;
    }
  }
  if (subMeshes.empty() && total > 0) subMeshes.push_back({0, total});
  _subMeshes = std::move(subMeshes);
  Touch();
  return true;
}

void Mesh::RecalculateNormals() {
  std::vector<glm::vec3> normals(_positions.size(), glm::vec3(0.0f));
  for (std::size_t i = 0; i + 2 < _indices.size(); i += 3) {
    const glm::vec3& a = _positions[_indices[i]];
    const glm::vec3& b = _positions[_indices[i + 1]];
    const glm::vec3& c = _positions[_indices[i + 2]];
    // Unnormalised: its length is twice the area, which weights the sum.
    const glm::vec3 face = glm::cross(b - a, c - a);
    // Legs of 2 and 2 at a right angle add a vector of length 4, legs of 1 and 1 one of length 1,
    // so the larger triangle counts four times as much.
    normals[_indices[i]] += face;
    normals[_indices[i + 1]] += face;
    normals[_indices[i + 2]] += face;
  }
  for (glm::vec3& v : normals) {
    const float len = glm::length(v);
    // The sum is near zero for a vertex in no triangle, in degenerate ones only, or where faces
    // cancel out.
    v = len > 1e-12f ? v / len : glm::vec3(0.0f, 1.0f, 0.0f);
  }
  _normals = std::move(normals);
  Touch();
}

void Mesh::RecalculateBounds() {
  if (_positions.empty()) {
    _bounds = {};
  } else {
    glm::vec3 lo = _positions.front();
    glm::vec3 hi = lo;
    for (const glm::vec3& p : _positions) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    _bounds = Bounds::FromMinMax(lo, hi);
  }
  _boneBounds.assign(_bones.size(), Bounds{});
  _boneVertexCounts.assign(_bones.size(), 0);
  for (std::size_t v = 0; v < _boneWeights.size(); ++v) {
    for (int k = 0; k < 4; ++k) {
      // SetSkin checks bone indices only for weights above 0, so an unused slot may hold any
      // number and must be skipped before it is used as an index.
      if (_boneWeights[v].weights[k] <= 0.0f) continue;
      const auto bone = static_cast<std::size_t>(_boneWeights[v].bones[k]);
      // The first vertex replaces the placeholder box instead of joining it, so the placeholder
      // cannot stretch the result.
      if (_boneVertexCounts[bone]++ == 0) {
        _boneBounds[bone] = {_positions[v], glm::vec3(0.0f)};
      } else {
        _boneBounds[bone] = BoundsUnion(_boneBounds[bone], {_positions[v], glm::vec3(0.0f)});
      }
    }
  }
}

// All checks, and the scaling of the weights, work on the parameters; members are assigned only
// once nothing can be refused any more.
bool Mesh::SetSkin(std::vector<Bone> bones, std::vector<BoneWeight> weights,
                   std::vector<glm::mat4> bindPoses) {
  auto refuse = [&](const std::string& why) {
    Log::Error(Describe() + ": " + why + "; skin not changed");
    return false;
  };
  if (bones.empty()) return refuse("a skin needs at least one bone");
  if (weights.size() != _positions.size())
    return refuse(std::to_string(weights.size()) + " bone weights for " +
                  std::to_string(_positions.size()) + " vertices");
  for (std::size_t b = 0; b < bones.size(); ++b) {
    const Bone& bone = bones[b];
    // For bone 0 only -1 passes, and no bone can be its own parent. This order is what makes the
    // upward walk in BoneRestMatrix end.
    if (bone.parent < -1 || bone.parent >= static_cast<int>(b))
      return refuse("bone '" + bone.name + "' must come after its parent");
    if (bone.name.empty()) return refuse("bone " + std::to_string(b) + " has no name");
    // FindBone returns the first match, so a second bone of the same name could never be found.
    for (std::size_t o = 0; o < b; ++o) {
      if (bones[o].name == bone.name) return refuse("two bones are named '" + bone.name + "'");
    }
  }
  if (!bindPoses.empty() && bindPoses.size() != bones.size())
    return refuse(std::to_string(bindPoses.size()) + " bind poses for " +
                  std::to_string(bones.size()) + " bones");
  for (std::size_t b = 0; b < bindPoses.size(); ++b) {
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) {
        if (!std::isfinite(bindPoses[b][c][r]))
          return refuse("bone '" + bones[b].name + "' has a bad bind pose");
      }
    }
  }
  const int boneCount = static_cast<int>(bones.size());
  for (std::size_t v = 0; v < weights.size(); ++v) {
    BoneWeight& w = weights[v];
    float sum = 0.0f;
    for (int k = 0; k < 4; ++k) {
      // The negated comparison also catches NaN, which fails every ordering test.
      if (!(w.weights[k] >= 0.0f) || !std::isfinite(w.weights[k]))
        return refuse("vertex " + std::to_string(v) + " has a bad bone weight");
      if (w.weights[k] > 0.0f && (w.bones[k] < 0 || w.bones[k] >= boneCount))
        return refuse("vertex " + std::to_string(v) + " names bone " + std::to_string(w.bones[k]) +
                      " of " + std::to_string(boneCount));
      sum += w.weights[k];
    }
    if (sum <= 0.0f) return refuse("vertex " + std::to_string(v) + " has no bone weight");
    // Weights (2, 1, 1, 0) sum to 4 and are stored as (0.5, 0.25, 0.25, 0).
    w.weights /= sum;
  }
  _bones = std::move(bones);
  _boneWeights = std::move(weights);
  if (!bindPoses.empty()) {
    _bindPoses = std::move(bindPoses);
  } else {
    // BoneRestMatrix reads _bones, so these must already be the new ones. It maps bone space to
    // mesh space; the bind pose is its inverse.
    _bindPoses.resize(_bones.size());
    for (std::size_t b = 0; b < _bones.size(); ++b)
      _bindPoses[b] = glm::inverse(BoneRestMatrix(static_cast<int>(b)));
  }
  RecalculateBounds();
  Touch();
  return true;
}

bool Mesh::boneHasVertices(int bone) const {
  return bone >= 0 && static_cast<std::size_t>(bone) < _boneVertexCounts.size() &&
         _boneVertexCounts[static_cast<std::size_t>(bone)] > 0;
}

int Mesh::FindBone(std::string_view name) const {
  for (std::size_t b = 0; b < _bones.size(); ++b) {
    if (_bones[b].name == name) return static_cast<int>(b);
  }
  return -1;
}

// A root at (0,1,0) with an unrotated child at (0,2,0) starts with the child's translation, then
// puts the root's on the left, giving (0,3,0). A negative index gives the identity.
glm::mat4 Mesh::BoneRestMatrix(int bone) const {
  glm::mat4 m(1.0f);
  // Parents come first, so walking up builds parent × ... × bone from the right.
  for (int b = bone; b >= 0; b = _bones[static_cast<std::size_t>(b)].parent) {
    const Bone& info = _bones[static_cast<std::size_t>(b)];
    m = glm::translate(glm::mat4(1.0f), info.localPosition) * glm::mat4_cast(info.localRotation) *
        m;
  }
  return m;
}

// `out` is cleared first, so a failed read leaves no mesh. Null and "" succeed before the asset
// store is needed, so "none" can be read even where meshes cannot be named.
bool FieldCodec<const Mesh*>::Read(const nlohmann::json& j, const Mesh*& out, ReadContext& ctx) {
  out = nullptr;
  if (j.is_null()) return true;
  if (!j.is_string())
    return ctx.Fail("expected a mesh name or the path of a mesh file, got " + JsonKind(j));
  const std::string value = j.get<std::string>();
  if (value.empty()) return true;
  if (ctx.assets == nullptr) return ctx.Fail("meshes cannot be named here ('" + value + "')");
  std::string error;
  const Mesh* mesh = ctx.assets->world().Service<MeshLibrary>().Find(value, error);
  if (mesh == nullptr) return ctx.Fail(error);
  out = mesh;
  return true;
}

// The path wins because it is what finds a file mesh again; a mesh without one is written by name.
nlohmann::json FieldCodec<const Mesh*>::Write(const Mesh* v) {
  if (v == nullptr) return nullptr;
  return v->path().empty() ? v->name() : v->path();
}

}  // namespace engine
