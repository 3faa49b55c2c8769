#pragma once
// NailUpgradeManager: the damage, range and fire-rate levels of the nails for the current level
// of play. Nails copy damage and range at spawn; the shooter reads fireRateLevel per volley.
#include <cstdint>

#include "engine/assets/Registry.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class NailUpgradeManager : public engine::Component {
 public:
  enum class NailUpgrades : std::int32_t { damage = 0, range = 1, fireRate = 2 };

  static constexpr int kMinLevel = 1;
  static constexpr int kMaxLevel = 100;

  int damageLevel = 1;
  int fireRateLevel = 1;
  int rangeLevel = 1;
  /// Optional; played at every upgrade request.
  engine::Ref<engine::ParticleSystem> upgradeParticle;

  /// Adds `upgradeAmount` to the level `upgrade` names, kept within 1..100 (other values change
  /// no level); plays upgradeParticle; raises GoodThingHappened for an amount of 1 or more, else
  /// BadThingHappened, on the NoTemplateActionManager when there is one.
  void UpgradeNailType(NailUpgrades upgrade, int upgradeAmount);
  /// Handler of ActionManager.OnNewLevelLoaded: every level back to 1.
  void OnNewLevelLoaded();

  static void RegisterFields(engine::TypeBuilder<NailUpgradeManager>& t);

 protected:
  void Start() override;

 private:
  bool _listening = false;
};
