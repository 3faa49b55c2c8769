#include "gameplay/nails/NailUpgradeManager.h"

#include <algorithm>

#include "core/ActionManager.h"
#include "engine/core/Saturating.h"
#include "gameplay/level/NoTemplateActionManager.h"

void NailUpgradeManager::RegisterFields(engine::TypeBuilder<NailUpgradeManager>& t) {
  t.Field("damageLevel", &NailUpgradeManager::damageLevel);
  t.Field("fireRateLevel", &NailUpgradeManager::fireRateLevel);
  t.Field("rangeLevel", &NailUpgradeManager::rangeLevel);
  t.Field("upgradeParticle", &NailUpgradeManager::upgradeParticle);
}

void NailUpgradeManager::Start() {
  if (_listening) return;
  // Never removed: the player lives for the whole run, and the event drops a deleted target.
  if (auto* hub = Core::Managers::ActionManager::Instance()) {
    hub->OnNewLevelLoaded.Add<&NailUpgradeManager::OnNewLevelLoaded>(this);
    _listening = true;
  }
}

void NailUpgradeManager::OnNewLevelLoaded() {
  damageLevel = kMinLevel;
  fireRateLevel = kMinLevel;
  rangeLevel = kMinLevel;
}

void NailUpgradeManager::UpgradeNailType(NailUpgrades upgrade, int upgradeAmount) {
  int* level = nullptr;
  switch (upgrade) {
    case NailUpgrades::damage:
      level = &damageLevel;
      break;
    case NailUpgrades::range:
      level = &rangeLevel;
      break;
    case NailUpgrades::fireRate:
      level = &fireRateLevel;
      break;
  }
  // Saturated first: any int is a designer's amount. Then the upper bound and the lower one, so
  // the result always lies in 1..100.
  if (level != nullptr) {
    *level = std::max(std::min(engine::SaturatingAdd(*level, upgradeAmount), kMaxLevel), kMinLevel);
  }

  if (upgradeParticle) upgradeParticle->PlayWithChildren();

  // Raised even when the level sat at its bound and did not move.
  if (auto* feedback = NoTemplateActionManager::Instance()) {
    if (upgradeAmount >= 1) {
      feedback->GoodThingHappened.Raise();
    } else {
      feedback->BadThingHappened.Raise();
    }
  }
}
