#pragma once
// Small helpers the level objects share.
#include <initializer_list>
#include <string>
#include <utility>

#include <glm/glm.hpp>

#include "engine/pool/PoolTemplate.h"

namespace engine {
class ObjectTemplate;
class SceneObject;
class World;
}  // namespace engine

/// Copies of one effect template taken from the world's object pool, so a burst played again
/// and again builds nothing once its copies are warm. Kept by the component that plays it; a
/// copy goes back to the pool by the template's EffectReturn (without one it stays or ends by
/// its own stop action).
class EffectCopies {
 public:
  /// Copies of one template playing at once, at most: past it a burst is skipped. A screen full
  /// of bursts shows no more for it, and a dense level's cost stays flat.
  static constexpr int kMaxLive = 24;

  /// A copy of `effect` at `position` with no rotation, every particle system in it playing;
  /// nullptr without an effect or when kMaxLive copies already play.
  engine::SceneObject* Play(engine::World& world, const engine::ObjectTemplate* effect,
                            const glm::vec3& position);

 private:
  const engine::ObjectTemplate* _source = nullptr;
  engine::PoolTemplate _pool;
};

/// Moves `object` under the placed level (LevelManager.ActiveLevelObject), keeping its world
/// position, so it vanishes with the level. Without a placed level it becomes a root of its
/// scene, which still takes it out of the object that released it.
void AdoptIntoLevel(engine::SceneObject& object);

/// Writes one error line "<who> is missing <a>, <b>" naming every field whose flag is false, or
/// nothing when all are set. The object then plays on without what is missing.
void ReportMissingFields(const std::string& who,
                         std::initializer_list<std::pair<const char*, bool>> fields);
