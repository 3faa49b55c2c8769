/*
 * Turns one contact into one finger opening: a collider tagged "Player" leads through its
 * rigidbody to the hand's controller, which starts the opening, and the touched object then
 * shrinks and destroys itself.
 */
#include "gameplay/player/FingerAdder.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tween.h"
#include "gameplay/player/PlayerAnimationController.h"

void FingerAdder::RegisterFields(engine::TypeBuilder<FingerAdder>& /*t*/) {}

void FingerAdder::OnTriggerEnter(engine::Collider& other) {
  if (!other.sceneObject().CompareTag("Player")) return;
  engine::Rigidbody* body = other.attachedRigidbody();
  PlayerAnimationController* hand =
      body != nullptr ? body->GetComponent<PlayerAnimationController>() : nullptr;
  // A "Player" volume without the hand's controller is a set-up fault: leave the adder standing.
  if (hand == nullptr) {
    engine::Log::Error("FingerAdder touched a Player without a PlayerAnimationController");
    return;
  }
  hand->OpenFingerAnimation();
  // Switched off before the shrink begins, so another contact during those 0.2 seconds cannot open
  // a second finger.
  if (auto* own = GetComponent<engine::Collider>()) own->SetEnabled(false);
  engine::Tween::Scale(transform(), 0.0f, kShrinkSeconds).OnComplete([this] {
    world().Destroy(sceneObject());
  });
}
