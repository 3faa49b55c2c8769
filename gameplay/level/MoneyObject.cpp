#include "gameplay/level/MoneyObject.h"

#include "core/CoreManager.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "gameplay/level/LevelEffects.h"

void MoneyObject::RegisterFields(engine::TypeBuilder<MoneyObject>& t) {
  t.Field("moneyEarnAmount", &MoneyObject::moneyEarnAmount);
  t.Field("particleSystem", &MoneyObject::particleSystem);
}

void MoneyObject::OnTriggerEnter(engine::Collider& other) {
  if (!other.sceneObject().CompareTag("Player")) return;
  // Off at once: the object lives until the end of the frame and must pay only once.
  if (auto* own = GetComponent<engine::Collider>()) own->SetEnabled(false);
  PlayParticleCopy(world(), particleSystem, transform().position());
  if (auto* core = Core::Managers::CoreManager::Request()) {
    core->EarnMoney(static_cast<float>(moneyEarnAmount));
  }
  world().Destroy(sceneObject());
}
