#include "gameplay/level/Obstacle.h"

#include "core/CoreManager.h"
#include "engine/scene/SceneObject.h"

void Obstacle::RegisterFields(engine::TypeBuilder<Obstacle>& t) {
  t.Field("cause", &Obstacle::cause);
}

void Obstacle::OnTriggerEnter(engine::Collider& other) {
  if (!other.sceneObject().CompareTag("Player")) return;
  // The game controller refuses a loss while no game runs, so a second hit changes nothing.
  if (auto* core = Core::Managers::CoreManager::Request()) core->LoseTo(cause);
}
