#include "gameplay/level/Obstacle.h"

#include "core/CoreManager.h"
#include "engine/scene/SceneObject.h"

void Obstacle::RegisterFields(engine::TypeBuilder<Obstacle>& t) {
  t.Field("cause", &Obstacle::cause);
}

void Obstacle::OnTriggerEnter(engine::Collider& other) {
  if (!other.sceneObject().CompareTag("Player")) return;
  // A hazard still moving once the game is over may strike the hand again: nothing happens then.
  auto* core = Core::Managers::CoreManager::Request();
  if (core != nullptr && core->IsGameStarted()) core->LoseTo(cause);
}
