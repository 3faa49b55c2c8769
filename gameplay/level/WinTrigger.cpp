#include "gameplay/level/WinTrigger.h"

#include "engine/scene/SceneObject.h"
#include "gameplay/player/PlayerStateController.h"

void WinTrigger::OnTriggerEnter(engine::Collider& other) {
  if (!other.sceneObject().CompareTag("Player")) return;
  // The state controller sits on the contact object itself, not on its rigid body.
  if (auto* state = other.sceneObject().GetComponent<PlayerStateController>()) {
    state->PlayerEnteredWinZone();
  }
}
