#pragma once
// ObjectTemplate: an object tree described by a JSON file that the game copies into scenes.
#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/Asset.h"

namespace engine {

class SceneObject;
class Transform;
class World;

class ObjectTemplate : public Asset {
 public:
  explicit ObjectTemplate(nlohmann::json node) : _node(std::move(node)) {}

  /// A new copy under `parent` (nullptr: a root of the active scene), placed at the given local
  /// position and rotation when given, else as the template says. The copy wakes (Awake,
  /// OnEnable) already placed. nullptr, with one error line and nothing left behind, when the
  /// template does not build.
  SceneObject* Instantiate(World& world, Transform* parent = nullptr,
                           std::optional<glm::vec3> position = std::nullopt,
                           std::optional<glm::quat> rotation = std::nullopt) const;

  const nlohmann::json& node() const { return _node; }

 private:
  nlohmann::json _node;
};

}  // namespace engine
