#pragma once
// ObjectPool: copies of object templates handed out and taken back, so that a spawner (the
// nails) makes no objects once warm. One per world: World::Service<ObjectPool>().
//
// A copy's life: the template's factory builds it; the pool marks it (PooledObject) and parks it:
// inactive, under the pool's hidden root, its root's local position, rotation and scale put back
// as the factory made them. Spawn takes a parked copy (or builds one, which is parked first),
// moves it under the parent at the world position and rotation, and activates it, so that its
// components' OnEnable runs with the copy already in place. Despawn deactivates it (OnDisable,
// routines stopped) and parks it again. A copy built by Spawn or Prewarm has therefore seen one
// OnEnable and OnDisable inside the build before its first Spawn.
//
// A reused copy is the same object: Refs to it and handlers bound to its components stay valid
// through Despawn and Spawn, and Start does not run again. Components reset their own state in
// OnEnable or OnDisable; the pool resets only the copy's root transform and active flag, nothing
// of its children, its fields or its tweens. A holder that must notice a reuse notes
// PooledObject::spawnCount() or checks activeInHierarchy.
//
// The pool's root is made in the active scene when first needed; a copy spawned without a parent
// becomes a root of the scene it is in (the root's). A copy destroyed by the game, with its parent,
// or with the root when that scene unloads simply leaves the pool; the next Spawn builds anew.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/pool/PoolTemplate.h"
#include "engine/pool/PooledObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/World.h"

namespace engine {

class ObjectPool : public WorldService {
 public:
  explicit ObjectPool(World& world);
  ~ObjectPool() override;

  /// An active copy of `objectTemplate` under `parent` (nullptr: see the top of this file) at the
  /// world `position` and `rotation`. nullptr, with an error line, when the template has no name
  /// or no factory or its factory builds nothing (or a hook destroyed the copy at once). Once the
  /// template has parked copies it builds nothing and allocates nothing.
  SceneObject* Spawn(const PoolTemplate& objectTemplate,
                     const glm::vec3& position = glm::vec3(0.0f),
                     const glm::quat& rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                     Transform* parent = nullptr);
  /// Takes back a copy that Spawn handed out: deactivates and parks it. Refused with an error line,
  /// changing nothing, for an object this pool did not hand out or one already despawned. A copy
  /// that is being destroyed (with its level, say) is left to that and false is returned quietly.
  bool Despawn(SceneObject& copy);
  /// Builds parked copies of `objectTemplate` until `count` of them wait for Spawn.
  void Prewarm(const PoolTemplate& objectTemplate, int count);

  /// Copies of the template handed out and not yet despawned or destroyed.
  int LiveCount(const PoolTemplate& objectTemplate) const;
  /// Parked copies of the template ready for Spawn.
  int FreeCount(const PoolTemplate& objectTemplate) const;
  /// `object` is a copy this pool has handed out and not taken back.
  bool IsSpawned(const SceneObject& object) const;

 private:
  friend class PooledObject;
  struct Bucket {
    std::string name;
    std::vector<Ref<PooledObject>> parked;  // newest last; Spawn reuses it first
    int live = 0;
  };

  bool IsUsable(const PoolTemplate& objectTemplate, std::string_view verb) const;
  std::size_t BucketIndex(const std::string& name);
  const Bucket* FindBucket(std::string_view name) const;
  PooledObject* TakeParked(Bucket& bucket);
  bool Build(const PoolTemplate& objectTemplate, std::size_t bucket);
  void Park(PooledObject& member);
  SceneObject& Root();
  void CopyGone(std::size_t bucket) { --_buckets[bucket]->live; }

  World& _world;
  Ref<SceneObject> _root;
  // Behind pointers: a factory may spawn other templates, adding buckets while one is in use.
  std::vector<std::unique_ptr<Bucket>> _buckets;
};

}  // namespace engine
