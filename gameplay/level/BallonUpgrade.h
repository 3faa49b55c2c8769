#pragma once
// BallonUpgrade: a pickup the hand collects by running into it: a nail statistic change, one more
// open finger, or a new nail shape. A popping balloon may release it.
#include <cstdint>
#include <vector>

#include "engine/assets/Registry.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/nails/NailUpgradeManager.h"

class BallonUpgrade : public engine::Component {
 public:
  enum class BallonUpgradeType : std::int32_t { powerUp = 0, moreFinger = 1, nailUpgrade = 2 };

  static constexpr float kShrinkSeconds = 0.5f;

  BallonUpgradeType _type = BallonUpgradeType::powerUp;
  /// Statistic icons of a powerUp pickup: entry 0 range, 1 fire rate, 2 damage.
  std::vector<engine::Ref<engine::SceneObject>> powerUpList;
  NailUpgradeManager::NailUpgrades typeToUpgrade = NailUpgradeManager::NailUpgrades::damage;
  /// Change a powerUp pickup applies (may be negative).
  int amountToUpgrade = 0;
  /// Nail shape index a nailUpgrade pickup gives.
  int indexToGive = 0;
  engine::Ref<engine::SceneObject> powerUpIcon;
  engine::Ref<engine::SceneObject> moreFingerIcon;
  engine::Ref<engine::SceneObject> nailUpgradeIcon;

  /// Collected once; true from the first touch by the hand.
  bool isCollected() const { return _collected; }

  static void RegisterFields(engine::TypeBuilder<BallonUpgrade>& t);

 protected:
  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  bool GiveReward(engine::SceneObject& player);
  bool _collected = false;
};
