#pragma once
// ModelLibrary: one world's models (binary glTF files from the content folder, see
// GltfImporter.h), each read once through the capped reader and kept for the life of the world,
// with a material per primitive in its base colour.
//
// In files, an object names a model with "model": its nodes become child objects named as in the
// file, each mesh drawn by a MeshRenderer (or a SkinnedMeshRenderer whose bones are the joint
// objects), and children the object lists by those names add to them:
//   { "name": "Model", "model": "models/hand/left.glb", "scale": [10, 10, 10],
//     "children": [ { "name": "Armature", "children": [
//       { "name": "index-finger-tip", "children": [ { "name": "Nail", ... } ] } ] } ] }
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/fx/GltfImporter.h"
#include "engine/fx/Material.h"
#include "engine/scene/World.h"

namespace engine {

class ModelLibrary final : public WorldService {
 public:
  /// The largest model file read.
  static constexpr std::size_t kMaxFileBytes = 16u << 20;

  explicit ModelLibrary(World& world);
  ~ModelLibrary() override;

  /// The model at content path `path` (a ".glb"); nullptr with `error` set (naming the file and
  /// the part that failed, no log line) when it cannot be had.
  const ImportedModel* Load(std::string_view path, std::string& error);
  /// Makes the model's nodes as children of `parent`, parents first, and returns its root nodes'
  /// objects. The objects wake as `parent` does.
  std::vector<SceneObject*> Instantiate(const ImportedModel& model, Transform& parent);

 private:
  struct Entry {
    ImportedModel model;
    // Per mesh, per sub-mesh: its base colour.
    std::vector<std::vector<std::unique_ptr<Material>>> materials;
  };

  World& _world;
  // Keyed by the file's full path, so a changed content root never serves a stale file.
  std::unordered_map<std::string, std::unique_ptr<Entry>> _models;
  std::unordered_map<const ImportedModel*, const Entry*> _byModel;
};

}  // namespace engine
