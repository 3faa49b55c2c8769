/*
 * Hands out meshes by built-in name or file path, making each on first request and returning the
 * cached one afterwards. Find picks the route by the .json ending and passes errors back, while
 * Builtin and Load log them. A failed request leaves nothing in the caches, so the next one tries
 * again. A file's geometry is checked before a Mesh is made from it.
 */
#include "engine/fx/MeshLibrary.h"

#include <algorithm>
#include <filesystem>

#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/fx/MeshBuilder.h"

namespace engine {
namespace {

bool EndsWithJson(std::string_view s) {
  // The length is tested first, because size() - 5 would wrap for a shorter text. The match is
  // case-sensitive.
  return s.size() >= 5 && s.substr(s.size() - 5) == ".json";
}

// A name without a branch here ends up as the hand. Find only passes names listed in BuiltinNames,
// so a name added there needs a branch here too.
Mesh MakeBuiltin(std::string_view name) {
  if (name == "cube") return MeshBuilder::Cube();
  if (name == "sphere") return MeshBuilder::Sphere();
  if (name == "cylinder") return MeshBuilder::Cylinder();
  if (name == "capsule") return MeshBuilder::Capsule();
  if (name == "hexagon") return MeshBuilder::HexagonPrism();
  if (name == "quad") return MeshBuilder::Quad();
  return MeshBuilder::Hand();
}

}  // namespace

MeshLibrary::MeshLibrary(World& world) : _world(world) {}

MeshLibrary::~MeshLibrary() = default;

const std::vector<std::string>& MeshLibrary::BuiltinNames() {
  static const std::vector<std::string> names = {"cube",    "sphere", "cylinder", "capsule",
                                                 "hexagon", "quad",   "hand"};
  return names;
}

const Mesh* MeshLibrary::Builtin(std::string_view name) {
  std::string error;
  // Find would load a path, so a .json name is turned away here and Find is not called.
  if (EndsWithJson(name)) error = std::string(name) + " is a file; use Load";
  const Mesh* mesh = error.empty() ? Find(name, error) : nullptr;
  if (mesh == nullptr) Log::Error("MeshLibrary: " + error);
  return mesh;
}

const Mesh* MeshLibrary::Load(std::string_view path) {
  std::string error;
  const Mesh* mesh = LoadFile(path, error);
  if (mesh == nullptr) Log::Error(error);
  return mesh;
}

const Mesh* MeshLibrary::Find(std::string_view nameOrPath, std::string& error) {
  if (EndsWithJson(nameOrPath)) return LoadFile(nameOrPath, error);
  const std::string name(nameOrPath);
  if (const auto it = _builtins.find(name); it != _builtins.end()) return it->second.get();
  const auto& names = BuiltinNames();
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    std::string known;
    for (const std::string& n : names)
      known += (known.empty() ? "" : ", ") + n;
    error = "no built-in mesh '" + name + "' (built-in: " + known + "; files end in .json)";
    return nullptr;
  }
  auto mesh = std::make_unique<Mesh>(MakeBuiltin(name));
  return _builtins.emplace(name, std::move(mesh)).first->second.get();
}

const Mesh* MeshLibrary::LoadFile(std::string_view rawPath, std::string& error) {
  const std::string path = AssetStore::NormalizePath(rawPath, error);
  if (path.empty()) return nullptr;
  AssetStore& store = _world.Service<AssetStore>();
  const std::string key = (store.root() / path).string();
  if (const auto it = _files.find(key); it != _files.end()) return it->second.get();
  const nlohmann::json* doc = store.ReadJson(path, error);
  if (doc == nullptr) return nullptr;

  ReadContext ctx;
  ctx.location = path + ": Mesh";
  // Reports at ctx's current location and copies the finished text to error, so the location has
  // to be set before the call.
  auto fail = [&](const std::string& why) -> const Mesh* {
    ctx.Fail(why);
    error = ctx.error();
    return nullptr;
  };
  if (!doc->is_object()) return fail("expected an object, got " + JsonKind(*doc));
  const auto type = doc->find("type");
  if (type == doc->end() || *type != "Mesh") {
    ctx.location = path + ": type";
    return fail("expected \"Mesh\"");
  }
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<std::uint32_t> indices;
  // Fields may come in any order, and the first bad or unknown one ends the load. Absent normals
  // or uvs stay empty, and CheckGeometry decides whether that is acceptable.
  for (const auto& [field, value] : doc->items()) {
    ctx.location = path + ": Mesh." + field;
    bool ok = true;
    if (field == "type") {
      continue;
    } else if (field == "positions") {
      ok = FieldCodec<std::vector<glm::vec3>>::Read(value, positions, ctx);
    } else if (field == "normals") {
      ok = FieldCodec<std::vector<glm::vec3>>::Read(value, normals, ctx);
    } else if (field == "uvs") {
      ok = FieldCodec<std::vector<glm::vec2>>::Read(value, uvs, ctx);
    } else if (field == "indices") {
      ok = FieldCodec<std::vector<std::uint32_t>>::Read(value, indices, ctx);
    } else {
      ok = ctx.Fail("no such field");
    }
    if (!ok) {
      error = ctx.error();
      return nullptr;
    }
  }
  ctx.location = path + ": Mesh";
  std::string why;
  if (positions.empty()) return fail("has no positions");
  if (indices.empty()) return fail("has no indices");
  if (!Mesh::CheckGeometry(positions, normals, uvs, indices, why)) return fail(why);

  auto mesh = std::make_unique<Mesh>();
  // The name is the file name without folder or ending: meshes/gate.json gives gate.
  mesh->SetName(std::filesystem::path(path).stem().string());
  mesh->_path = path;
  mesh->SetGeometry(std::move(positions), std::move(normals), std::move(uvs), std::move(indices));
  // The Mesh lives on the heap behind a unique_ptr, so pointers handed out earlier stay good as
  // the map grows.
  return _files.emplace(key, std::move(mesh)).first->second.get();
}

}  // namespace engine
