#pragma once
// PoolTemplate: what the object pool makes copies of. The template loader supplies the factory;
// code and tests may write their own.
#include <functional>
#include <string>

namespace engine {

class SceneObject;
class World;

struct PoolTemplate {
  /// The template's identity in the pool (its content path, say): templates with the same name
  /// share their parked copies.
  std::string name;
  /// Builds one fresh copy in the world (anywhere; the pool moves it) and returns it, or nullptr
  /// when it cannot. It must not return an object it built before.
  std::function<SceneObject*(World&)> factory;
};

}  // namespace engine
