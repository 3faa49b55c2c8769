#include "gameplay/level/HeadCollider.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/level/NailReturn.h"
#include "gameplay/level/NoTemplateActionManager.h"
#include "gameplay/nails/FingerNail.h"

void HeadCollider::OnTriggerEnter(engine::Collider& other) {
  if (!other.sceneObject().CompareTag("FingerNail")) return;
  // The head looks on the collider's own object, not on its rigid body.
  FingerNail* nail = other.sceneObject().GetComponent<FingerNail>();
  if (nail == nullptr) {
    // Nothing to stop: refused rather than dereferencing a missing nail.
    engine::Log::Error("HeadCollider '" + name() +
                       "': a FingerNail-tagged collider without a FingerNail entered; ignored");
    return;
  }
  if (!IsNailInPlay(*nail)) return;
  NoTemplateActionManager::Announce(&NoTemplateActionManager::NailHit);
  // The pool puts a returned copy back at its factory place, so keep where it struck.
  const glm::vec3 struckAt = nail->transform().position();
  nail->GetStuck();
  nail->transform().SetParent(&transform(), true);
  nail->transform().SetPosition(struckAt);
}
