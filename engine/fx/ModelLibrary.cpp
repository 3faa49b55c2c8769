/*
 * Reads binary glTF models once per full path and turns them into scene objects on request. Load
 * imports the file and makes a material for each base colour; Instantiate creates one object per
 * node, then attaches renderers in a second pass. The second map leads from a model's address back
 * to its entry, which is how Instantiate finds the materials. Instances point at the same meshes
 * and materials instead of getting copies.
 */
#include "engine/fx/ModelLibrary.h"

#include <filesystem>

#include "engine/assets/AssetStore.h"
#include "engine/core/CappedRead.h"
#include "engine/fx/MeshRenderer.h"
#include "engine/fx/SkinnedMeshRenderer.h"
#include "engine/scene/SceneObject.h"

namespace engine {

ModelLibrary::ModelLibrary(World& world) : _world(world) {}

ModelLibrary::~ModelLibrary() = default;

const ImportedModel* ModelLibrary::Load(std::string_view rawPath, std::string& error) {
  const std::string path = AssetStore::NormalizePath(rawPath, error);
  if (path.empty()) return nullptr;
  if (path.size() < 4 || path.substr(path.size() - 4) != ".glb") {
    error = path + ": a model is a binary glTF file ending in .glb";
    return nullptr;
  }
  AssetStore& store = _world.Service<AssetStore>();
  const std::string key = (store.root() / path).string();
  if (const auto it = _models.find(key); it != _models.end()) return &it->second->model;
  std::string bytes;
  std::string why;
  if (!ReadCapped(store.root() / path, kMaxFileBytes, bytes, why)) {
    error = path + ": " + why;
    return nullptr;
  }
  auto entry = std::make_unique<Entry>();
  // On failure the entry is dropped before it reaches either map, so a later Load reads the file
  // again.
  if (!ImportGltf(bytes, path, entry->model, error)) return nullptr;
  const std::string stem = std::filesystem::path(path).stem().string();
  for (ModelMesh& mesh : entry->model.meshes) {
    mesh.mesh.SetName(stem + " " + mesh.mesh.name());
    // One list is added per mesh, even for a mesh without colours, so that a node's mesh index
    // fits materials as well as model.meshes.
    auto& slots = entry->materials.emplace_back();
    for (const glm::vec4& colour : mesh.baseColors) {
      auto material = std::make_unique<Material>("Standard");
      material->SetColor("_Color", colour);
      slots.push_back(std::move(material));
    }
  }
  // Must come before the next line, which moves entry away and leaves it null. The model's address
  // holds, since the map owns the Entry through a pointer.
  _byModel.emplace(&entry->model, entry.get());
  return &_models.emplace(key, std::move(entry)).first->second->model;
}

std::vector<SceneObject*> ModelLibrary::Instantiate(const ImportedModel& model, Transform& parent) {
  // A model read elsewhere (not from this library) has no materials here: it draws with the
  // default one.
  const auto found = _byModel.find(&model);
  const Entry* entry = found != _byModel.end() ? found->second : nullptr;
  std::vector<SceneObject*> objects;
  std::vector<SceneObject*> roots;
  objects.reserve(model.nodes.size());
  for (const ModelNode& node : model.nodes) {
    // Needs parents ahead of their children in nodes: the parent's object has to be in the list
    // already.
    Transform* above =
        node.parent >= 0 ? &objects[static_cast<std::size_t>(node.parent)]->transform() : &parent;
    SceneObject& object = _world.CreateObject(node.name, above);
    object.transform().SetLocalPosition(node.localPosition);
    object.transform().SetLocalRotation(node.localRotation);
    object.transform().SetLocalScale(node.localScale);
    objects.push_back(&object);
    if (node.parent < 0) roots.push_back(&object);
  }
  // A second pass, because a skin's joints may be nodes that come after the mesh's own node.
  for (std::size_t n = 0; n < model.nodes.size(); ++n) {
    const int meshIndex = model.nodes[n].mesh;
    if (meshIndex < 0) continue;
    const ModelMesh& mesh = model.meshes[static_cast<std::size_t>(meshIndex)];
    std::vector<Material*> materials;
    if (entry != nullptr) {
      for (const auto& m : entry->materials[static_cast<std::size_t>(meshIndex)])
        materials.push_back(m.get());
    }
    if (mesh.mesh.hasSkin()) {
      auto* renderer = objects[n]->AddComponent<SkinnedMeshRenderer>();
      // Points into the model, which therefore has to outlive the objects made here.
      renderer->mesh = &mesh.mesh;
      for (const int joint : mesh.jointNodes)
        renderer->bones.emplace_back(objects[static_cast<std::size_t>(joint)]);
      renderer->SetSharedMaterials(materials);
    } else {
      auto* renderer = objects[n]->AddComponent<MeshRenderer>();
      renderer->mesh = &mesh.mesh;
      renderer->SetSharedMaterials(materials);
    }
  }
  return roots;
}

}  // namespace engine
