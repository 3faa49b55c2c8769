/*
 * Passes an animation event on to the NailShooter found among the ancestors, caching that
 * reference at start or at the first event, whichever comes first.
 */
#include "gameplay/player/FingerOpenKeyEventTrigger.h"

#include "engine/core/Log.h"
#include "gameplay/player/NailShooter.h"

void FingerOpenKeyEventTrigger::RegisterFields(
    engine::TypeBuilder<FingerOpenKeyEventTrigger>& /*t*/) {}

void FingerOpenKeyEventTrigger::Start() {
  _shooter = sceneObject().GetComponentInParent<NailShooter>();
}

void FingerOpenKeyEventTrigger::StartShootingFromOtherFinger() {
  // An event may come before this component's first frame.
  if (!_shooter) _shooter = sceneObject().GetComponentInParent<NailShooter>();
  if (!_shooter) {
    engine::Log::Error("FingerOpenKeyEventTrigger has no NailShooter among its ancestors");
    return;
  }
  // PlayerAnimationController raises the same counter when its tween completes, so an opening
  // wired to both adds two.
  ++_shooter->fingerCount;
}
