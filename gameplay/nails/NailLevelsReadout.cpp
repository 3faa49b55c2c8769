/*
 * Keeps a text in step with the nail levels. Start subscribes Refresh to the events and writes
 * once; from then on each event makes Refresh read the three levels afresh and pass them through
 * Format, so no copy of them is held here. OnDestroy undoes the subscriptions.
 */
#include "gameplay/nails/NailLevelsReadout.h"

#include "core/ActionManager.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/UITextGraphic.h"
#include "gameplay/level/NoTemplateActionManager.h"

using Core::Managers::ActionManager;

void NailLevelsReadout::RegisterFields(engine::TypeBuilder<NailLevelsReadout>& t) {
  t.Field("upgrades", &NailLevelsReadout::upgrades)
      .Field("damageName", &NailLevelsReadout::damageName)
      .Field("rangeName", &NailLevelsReadout::rangeName)
      .Field("fireRateName", &NailLevelsReadout::fireRateName);
}

void NailLevelsReadout::Start() {
  if (auto* feedback = NoTemplateActionManager::Instance()) {
    feedback->GoodThingHappened.Add<&NailLevelsReadout::Refresh>(this);
    feedback->BadThingHappened.Add<&NailLevelsReadout::Refresh>(this);
    // Remembers that the subscription was really made, as the manager may be absent at Start;
    // OnDestroy removes only what was added.
    _listeningFeedback = true;
  }
  if (auto* hub = ActionManager::Instance()) {
    hub->OnGameStarted.Add<&NailLevelsReadout::Refresh>(this);
    _listeningHub = true;
  }
  // Fills the text before the first event arrives.
  Refresh();
}

void NailLevelsReadout::OnDestroy() {
  if (_listeningFeedback) {
    if (auto* feedback = NoTemplateActionManager::Instance()) {
      feedback->GoodThingHappened.Remove<&NailLevelsReadout::Refresh>(this);
      feedback->BadThingHappened.Remove<&NailLevelsReadout::Refresh>(this);
    }
  }
  if (_listeningHub) {
    if (auto* hub = ActionManager::Instance())
      hub->OnGameStarted.Remove<&NailLevelsReadout::Refresh>(this);
  }
}

// With the default names, levels 3, 1 and 2 give the lines "DMG 3", "RNG 1" and "RATE 2".
std::string NailLevelsReadout::Format(int damage, int range, int fireRate) const {
  return damageName + " " + std::to_string(damage) + "\n" + rangeName + " " +
         std::to_string(range) + "\n" + fireRateName + " " + std::to_string(fireRate);
}

void NailLevelsReadout::Refresh() {
  // Repeated at each refresh while the reference is empty, so a holder that appears after Start is
  // still found.
  if (!upgrades) upgrades = world().FindFirstObjectByType<NailUpgradeManager>();
  auto* text = GetComponent<engine::UITextGraphic>();
  if (!upgrades || text == nullptr) return;
  text->SetText(Format(upgrades->damageLevel, upgrades->rangeLevel, upgrades->fireRateLevel));
}
