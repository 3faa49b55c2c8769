#pragma once
// MeshLibrary: one world's meshes: the built-in ones (made on first use with MeshBuilder's
// defaults) and mesh files from the content folder (loaded once each). It owns them for the
// life of the world, so a `const Mesh*` from here stays valid as long as the world does.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/fx/Mesh.h"
#include "engine/scene/World.h"

namespace engine {

class MeshLibrary final : public WorldService {
 public:
  explicit MeshLibrary(World& world);
  ~MeshLibrary() override;

  /// "cube", "sphere", "cylinder", "capsule", "hexagon", "quad", "hand".
  static const std::vector<std::string>& BuiltinNames();

  /// The built-in mesh `name`; an unknown name gives an error line and nullptr.
  const Mesh* Builtin(std::string_view name);
  /// The mesh file at content path `path` (see Mesh.h); a missing or bad file gives an error line
  /// and nullptr.
  const Mesh* Load(std::string_view path);
  /// A built-in name, or a content path ending in ".json"; nullptr with `error` set (and no
  /// log line) when it cannot be had.
  const Mesh* Find(std::string_view nameOrPath, std::string& error);

 private:
  const Mesh* LoadFile(std::string_view path, std::string& error);

  World& _world;
  std::unordered_map<std::string, std::unique_ptr<Mesh>> _builtins;
  // Keyed by the file's full path, so a changed content root never serves a stale file.
  std::unordered_map<std::string, std::unique_ptr<Mesh>> _files;
};

}  // namespace engine
