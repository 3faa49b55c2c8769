#pragma once
// PooledObject: the object pool's mark on each copy it made. The pool adds it (last) when the copy
// is built; game code only reads it.
#include <cstddef>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Component.h"

namespace engine {

class ObjectPool;

class PooledObject final : public Component {
 public:
  PooledObject() = default;
  /// Tells the pool that a copy it handed out is gone (the copy was destroyed while spawned).
  ~PooledObject() override;

  /// The name of the template the copy was made from.
  const std::string& templateName() const;
  /// Handed out by Spawn and not despawned since.
  bool isSpawned() const { return _spawned; }
  /// How many times Spawn has handed this copy out: a holder that noted it can tell a reuse.
  int spawnCount() const { return _spawnCount; }

 private:
  friend class ObjectPool;
  ObjectPool* _pool = nullptr;
  std::size_t _bucket = 0;
  bool _spawned = false;
  int _spawnCount = 0;
  // The copy's local transform as its factory made it; every park puts it back.
  glm::vec3 _localPosition{0.0f};
  glm::quat _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 _localScale{1.0f};
};

}  // namespace engine
