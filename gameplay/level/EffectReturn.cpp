/*
 * Gathers the particle systems of its object once, then polls them every LateUpdate and ends the
 * object on the first poll that finds none alive after an earlier one did.
 */
#include "gameplay/level/EffectReturn.h"

#include "engine/pool/ObjectPool.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

void EffectReturn::RegisterFields(engine::TypeBuilder<EffectReturn>&) {}

void EffectReturn::Awake() {
  std::vector<engine::ParticleSystem*> found;
  sceneObject().GetComponentsInChildren<engine::ParticleSystem>(found, true);
  _systems.assign(found.begin(), found.end());
}

void EffectReturn::OnEnable() {
  // A copy enabled again must be seen playing anew, or the flag from its last run would end it at
  // once.
  _seenAlive = false;
}

void EffectReturn::LateUpdate() {
  bool alive = false;
  for (const auto& system : _systems) {
    if (const engine::ParticleSystem* s = system.Get(); s != nullptr && s->isAlive()) {
      alive = true;
      break;
    }
  }
  // A copy that has not played yet (parked, or enabled before its Play) is not done.
  if (alive) {
    _seenAlive = true;
    return;
  }
  if (!_seenAlive) return;
  // Cleared before the copy ends, so one run ends it once.
  _seenAlive = false;
  auto& pool = world().Service<engine::ObjectPool>();
  if (pool.IsSpawned(sceneObject())) {
    pool.Despawn(sceneObject());
  } else {
    world().Destroy(sceneObject());
  }
}
