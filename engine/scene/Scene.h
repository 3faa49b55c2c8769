#pragma once
// Scene: a set of root objects with a name and a build index. Scenes load next to each other;
// a level is not a scene (it is a template copied under the level manager's object).
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class SceneObject;

class Scene {
 public:
  Scene(std::string name, int buildIndex) : _name(std::move(name)), _buildIndex(buildIndex) {}
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return _name; }
  int buildIndex() const { return _buildIndex; }
  bool isLoaded() const { return _loaded; }
  const std::vector<SceneObject*>& roots() const { return _roots; }

 private:
  friend class World;
  friend class Transform;
  std::string _name;
  int _buildIndex;
  std::uint64_t _loadOrder = 0;  // rises with each scene the world makes
  bool _loaded = true;
  std::vector<SceneObject*> _roots;
};

}  // namespace engine
