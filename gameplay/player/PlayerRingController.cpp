/*
 * Hides the whole list before it looks at the index, so a refused index leaves no ring showing;
 * the list itself is filled through the registered field.
 */
#include "gameplay/player/PlayerRingController.h"

#include <string>

#include "engine/core/Log.h"

void PlayerRingController::RegisterFields(engine::TypeBuilder<PlayerRingController>& t) {
  t.Field("rings", &PlayerRingController::rings);
}

void PlayerRingController::OpenRing(int indexToOpen) {
  for (const engine::Ref<engine::SceneObject>& ring : rings) {
    if (ring) ring->SetActive(false);
  }
  if (indexToOpen < 0 || indexToOpen >= static_cast<int>(rings.size())) {
    engine::Log::Error("PlayerRingController has no ring at index " + std::to_string(indexToOpen));
    return;
  }
  // An empty slot within range shows nothing and logs nothing.
  if (const engine::Ref<engine::SceneObject>& ring = rings[static_cast<std::size_t>(indexToOpen)])
    ring->SetActive(true);
}
