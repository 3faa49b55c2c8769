#pragma once
// FingerNail: one nail. As a projectile it is pooled: spawned growing on a finger tip, fired with
// GetShooted, flies along world +z until its range time is used up or a target stops it. Damage,
// range and look are frozen at spawn (GetCurrentUpgrades). Cosmetic nails on the hand use the
// same component and are only refreshed (ThumbVisualUpgrade), never fired.
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Registry.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/nails/NailVisual.h"

class NailUpgradeManager;
class NailVisualController;

class FingerNail : public engine::Component {
 public:
  static constexpr float kTurnTime = 0.2f;
  static constexpr float kGrowDelay = 0.2f;  // unscaled seconds
  static constexpr float kGrowTime = 0.5f;
  static constexpr float kOverlayFadeTime = 0.3f;

  int damageLevel = 1;
  int rangeLevel = 1;
  bool isShooted = false;
  /// World units per second.
  float forwardMoveSpeed = 10.0f;
  /// Seconds of flight added per range level above 1.
  float rangePerLevel = 2.0f;
  /// Damage against pusher gates per damage level.
  int damagePerLevel = 10;
  /// Seconds of flight at range level 1.
  float startingRange = 1.0f;
  engine::Ref<engine::BoxCollider> coll;
  float aliveTimer = 0.0f;
  /// Shape variants; exactly one is active at a time.
  std::vector<engine::Ref<engine::SceneObject>> nailTypes;
  engine::Ref<engine::SceneObject> currentlyActiveNail;
  float scaleAfterShooting = 2.0f;
  /// Optional; played when a cosmetic nail's look changes.
  engine::Ref<engine::ParticleSystem> upgradeParticle;

  /// Called right after the spawn: copies damage and range levels and applies the current look.
  void GetCurrentUpgrades(NailUpgradeManager& nailUpgradeManager,
                          NailVisualController& nailVisualController);
  /// Fires: collider on, detached from the finger, turned to (0, 0, -90), grows after 0.2 s of
  /// real time.
  void GetShooted();
  /// A target stopped the nail: it goes back to the pool at once.
  void GetStuck();
  /// damageLevel × damagePerLevel: what a pusher gate loses.
  int ReturnDamage() const { return damageLevel * damagePerLevel; }
  /// damageLevel: the health points a balloon loses.
  int ReturnDamageLevel() const { return damageLevel; }
  /// Shows the shape variant `visualUpdate.index` (an index outside nailTypes is refused with an
  /// error line and shows none).
  void OpenNecessaryNails(const NailVisual& visualUpdate);
  /// Applies the controller's live look to a cosmetic nail, fading new overlays in over 0.3 s.
  void ThumbVisualUpgrade(NailVisualController& nailVisualController);

  /// Flight seconds after which the nail is returned (strictly more than this).
  float RangeTime() const { return startingRange + rangePerLevel * (rangeLevel - 1); }

  static void RegisterFields(engine::TypeBuilder<FingerNail>& t);

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;

 private:
  void ResetForSpawn();
  glm::vec3 _spawnScale{1.0f};  // the template's scale, put back on every reuse
  /// Returns the nail to the pool that spawned it (an unpooled nail is deactivated instead).
  void ReturnToPool();
};
