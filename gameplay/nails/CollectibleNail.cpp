/*
 * Shows the preview of the nail shape on offer and gives that shape to the Player who touches it.
 * The same index picks the preview in Start and goes to NailVisualController on contact; after
 * that the pickup shrinks and is destroyed.
 */
#include "gameplay/nails/CollectibleNail.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tween.h"
#include "gameplay/nails/NailVisualController.h"

void CollectibleNail::RegisterFields(engine::TypeBuilder<CollectibleNail>& t) {
  t.Field("indexToGive", &CollectibleNail::indexToGive);
  t.Field("nails", &CollectibleNail::nails);
}

void CollectibleNail::Start() {
  for (auto& preview : nails) {
    if (preview) preview->SetActive(false);
  }
  // An index outside the previews would read past the list: show none and say so.
  if (indexToGive < 0 || indexToGive >= static_cast<int>(nails.size())) {
    engine::Log::Error("CollectibleNail: indexToGive " + std::to_string(indexToGive) +
                       " is outside nails (" + std::to_string(nails.size()) + ")");
    return;
  }
  if (auto& shown = nails[static_cast<std::size_t>(indexToGive)]) shown->SetActive(true);
}

void CollectibleNail::OnTriggerEnter(engine::Collider& other) {
  if (!other.sceneObject().CompareTag("Player")) return;
  engine::Rigidbody* body = other.attachedRigidbody();
  NailVisualController* looks =
      body != nullptr ? body->GetComponent<NailVisualController>() : nullptr;
  if (looks != nullptr) {
    looks->ChangeNailIndex(indexToGive);
  } else {
    engine::Log::Error("CollectibleNail: the entering Player has no NailVisualController");
  }
  // Off before the shrink starts, because the object stays in the scene for another kShrinkTime
  // seconds and could otherwise be entered again.
  if (auto* box = GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
  // The callback runs later, when the object may already be gone, so it holds a Ref it can test
  // rather than `this`.
  engine::Ref<engine::SceneObject> self = &sceneObject();
  engine::Tween::Scale(transform(), 0.0f, kShrinkTime).OnComplete([self] {
    if (self) self->world().Destroy(*self);
  });
}
