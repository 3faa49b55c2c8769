#pragma once
// ObjectBuilder: turns the JSON of scenes and templates into objects.
//
// An object node:
//   { "name": "Balloon", "tag": "Untagged", "layer": 0, "active": true,
//     "position": [0, 0, 5], "rotation": [0, 90, 0], "scale": [1, 1, 1],       (local)
//     "components": [ { "type": "SphereCollider", "radius": 0.5, "isTrigger": true } ],
//     "children": [ { ...object node... } ] }
// A template instance is a node with "template": "templates/balloon.json"; its other keys apply
// over the template's root, and "override": { "BalloonPops": { "balloonHealth": 14 },
// "Label/TextLabel": { "text": "14" } } sets fields of components inside the copy.
// "model": "models/hand/left.glb" makes the nodes of a model (see engine/fx/ModelLibrary.h) as
// children of the object; a child node named as one of them adds to it instead of making another.
// A scene file: { "name": "Main", "buildIndex": 1, "objects": [ ...object nodes... ] }.
//
// A build is all or nothing: the tree is made inactive, fields are read, references resolved;
// only then does it wake (Awake, OnEnable). Reading goes on past a fault so that every fault of
// the file is found (faults()); on any, one error line names the first (file, object path and
// field), and nothing of the file stays in the world.
//
// Before anything is made, the objects a build would make are counted, templates expanded (each
// template counted once): a file that would make more than kMaxObjects is refused whole, so a few
// hundred bytes of templates nesting each other cannot ask for millions of objects.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/FieldCodec.h"

namespace engine {

class AssetStore;
class Scene;
class World;

class ObjectBuilder final : public ObjectResolver {
 public:
  /// The most objects one build (an object tree or a whole scene file) may make.
  static constexpr std::uint64_t kMaxObjects = 50000;
  /// The most templates one object may nest inside each other (a template naming a template...).
  static constexpr std::size_t kMaxTemplateNesting = 32;

  ObjectBuilder(World& world, AssetStore& assets) : _world(world), _assets(assets) {}

  struct Placement {
    std::optional<glm::vec3> localPosition;
    std::optional<glm::quat> localRotation;
  };

  /// Builds `node` (read from `file`) under `parent` (nullptr: a root of the active scene).
  /// nullptr on a fault (see error()).
  SceneObject* Build(const nlohmann::json& node, std::string_view file, Transform* parent,
                     const Placement& placement = {});
  /// Loads the scene file at content path `path` as a new loaded scene; nullptr on a fault.
  Scene* LoadScene(std::string_view path);
  /// Loads an already parsed scene document (named `file` in error lines).
  Scene* LoadScene(const nlohmann::json& doc, const std::string& file);

  /// The first fault of the last failed call (also written to the log).
  const std::string& error() const { return _error; }
  /// Every fault of the last failed call, in file order (empty after a success).
  const std::vector<LoadFault>& faults() const { return _faults; }

  SceneObject* Find(SceneObject* scope, std::string_view path) const override;

 private:
  bool Fill(SceneObject& object, const nlohmann::json& node, const std::string& file,
            const std::string& objectPath, bool& active, ReadContext& ctx);
  bool AddComponents(SceneObject& object, const nlohmann::json& list, const std::string& where,
                     ReadContext& ctx);
  bool ApplyOverrides(SceneObject& object, const nlohmann::json& overrides,
                      const std::string& where, ReadContext& ctx);
  bool Fail(ReadContext& ctx, const std::string& where, const std::string& message);
  struct Expansion;
  struct CountPath;
  std::uint64_t CountObjects(const nlohmann::json& node, const std::string& file,
                             const CountPath& objectPath, Expansion& expansion);
  std::uint64_t CountTemplate(const std::string& path, Expansion& expansion);
  bool RefuseOversized(const Expansion& expansion);
  void MarkModelMade(SceneObject& object);

  World& _world;
  AssetStore& _assets;
  Scene* _scene = nullptr;  // while a scene file loads: where unscoped paths look
  std::vector<std::string> _templateStack;
  std::unordered_set<const SceneObject*> _modelMade;     // objects of models, while a build runs
  std::unordered_set<const SceneObject*> _modelParents;  // objects holding model nodes
  std::string _error;
  std::vector<LoadFault> _faults;
};

}  // namespace engine
