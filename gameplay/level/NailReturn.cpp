/*
 * Finds the nail behind a collider and takes it out of play. A target calls NailOfCollider, checks
 * for nullptr, asks IsNailInPlay and only then calls ReturnNailToPool.
 */
#include "gameplay/level/NailReturn.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/pool/ObjectPool.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "gameplay/nails/FingerNail.h"

FingerNail* NailOfCollider(const engine::Collider& collider) {
  engine::Rigidbody* body = collider.attachedRigidbody();
  return body != nullptr ? body->sceneObject().GetComponent<FingerNail>() : nullptr;
}

bool IsNailInPlay(const FingerNail& nail) {
  // Both tests are needed: a despawned or deactivated nail is inactive, while one marked for
  // destruction may still be active.
  return nail.sceneObject().activeInHierarchy() && !nail.sceneObject().isDestroying();
}

void ReturnNailToPool(FingerNail& nail) {
  engine::SceneObject& object = nail.sceneObject();
  auto& pool = object.world().Service<engine::ObjectPool>();
  if (pool.IsSpawned(object)) {
    pool.Despawn(object);
  } else if (!object.isDestroying()) {
    // A nail placed by hand (not from the pool) still has to leave play.
    object.SetActive(false);
  }
}
