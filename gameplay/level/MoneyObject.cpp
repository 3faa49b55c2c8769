/*
 * Turns the Player's touch into a payment and the show around it. The trigger hook switches the
 * pickup's collider off, announces the event, plays the optional effect, label and icons at the
 * pickup's position, pays through the core manager and destroys the object last, since the earlier
 * steps still use it.
 */
#include "gameplay/level/MoneyObject.h"

#include <string>

#include "core/CoreManager.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "gameplay/level/FloatingText.h"
#include "gameplay/level/LevelEffects.h"
#include "gameplay/level/MoneyFlowController.h"
#include "gameplay/level/NoTemplateActionManager.h"

void MoneyObject::RegisterFields(engine::TypeBuilder<MoneyObject>& t) {
  t.Field("moneyEarnAmount", &MoneyObject::moneyEarnAmount);
  t.Field("particleSystem", &MoneyObject::particleSystem);
  t.Field("floatingText", &MoneyObject::floatingText);
  t.Field("flowIcons", &MoneyObject::flowIcons);
}

void MoneyObject::OnTriggerEnter(engine::Collider& other) {
  if (!other.sceneObject().CompareTag("Player")) return;
  // Off at once: the object lives until the end of the frame and must pay only once.
  if (auto* own = GetComponent<engine::Collider>()) own->SetEnabled(false);
  NoTemplateActionManager::Announce(&NoTemplateActionManager::MoneyCollected);
  const glm::vec3 at = transform().position();
  _effect.Play(world(), particleSystem, at);
  if (engine::SceneObject* label = _label.Play(world(), floatingText, at)) {
    if (auto* rising = label->GetComponent<FloatingText>())
      rising->Show("+" + std::to_string(moneyEarnAmount));
  }
  // The icons are only a picture: the full amount is paid below whether or not they fly, and their
  // number need not match it.
  if (flowIcons > 0) {
    if (auto* flow = MoneyFlowController::Instance()) flow->Burst(at, flowIcons);
  }
  if (auto* core = Core::Managers::CoreManager::Request()) {
    core->EarnMoney(static_cast<float>(moneyEarnAmount));
  }
  world().Destroy(sceneObject());
}
