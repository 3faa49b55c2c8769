/*
 * Shows the one icon that matches a pickup's reward and hands that reward over when the hand
 * touches it. Start picks the icon from the same _type that GiveReward later switches on, so the
 * picture and the effect follow one field. A touch passes through OnTriggerEnter to GiveReward,
 * which changes a component on the player's rigid body object. Only a reward that was really given
 * marks the pickup collected, shrinks it and then destroys it.
 */
#include "gameplay/level/BallonUpgrade.h"

#include <string>

#include "core/HapticManager.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/HapticsPlayer.h"
#include "engine/tween/Tween.h"
#include "gameplay/nails/NailVisualController.h"
#include "gameplay/player/PlayerAnimationController.h"

namespace {
// Positions in powerUpList of each statistic's icon.
constexpr std::size_t kRangeIcon = 0;
constexpr std::size_t kFireRateIcon = 1;
constexpr std::size_t kDamageIcon = 2;

// An unset reference is passed over silently, so a pickup may leave out icons it does not use.
void SetActiveIfSet(const engine::Ref<engine::SceneObject>& object, bool active) {
  if (object) object->SetActive(active);
}
}  // namespace

void BallonUpgrade::RegisterFields(engine::TypeBuilder<BallonUpgrade>& t) {
  t.Field("_type", &BallonUpgrade::_type);
  t.Field("powerUpList", &BallonUpgrade::powerUpList);
  t.Field("typeToUpgrade", &BallonUpgrade::typeToUpgrade);
  t.Field("amountToUpgrade", &BallonUpgrade::amountToUpgrade);
  t.Field("indexToGive", &BallonUpgrade::indexToGive);
  t.Field("powerUpIcon", &BallonUpgrade::powerUpIcon);
  t.Field("moreFingerIcon", &BallonUpgrade::moreFingerIcon);
  t.Field("nailUpgradeIcon", &BallonUpgrade::nailUpgradeIcon);
}

void BallonUpgrade::Start() {
  // All three icons are hidden first, so whatever the scene left active, at most the one chosen
  // below shows.
  SetActiveIfSet(powerUpIcon, false);
  SetActiveIfSet(moreFingerIcon, false);
  SetActiveIfSet(nailUpgradeIcon, false);
  switch (_type) {
    case BallonUpgradeType::powerUp: {
      SetActiveIfSet(powerUpIcon, true);
      std::size_t icon = powerUpList.size();
      switch (typeToUpgrade) {
        case NailUpgradeManager::NailUpgrades::damage:
          icon = kDamageIcon;
          break;
        case NailUpgradeManager::NailUpgrades::range:
          icon = kRangeIcon;
          break;
        case NailUpgradeManager::NailUpgrades::fireRate:
          icon = kFireRateIcon;
          break;
        default:
          return;  // outside the enumeration: no icon
      }
      // A list shorter than three would index past its end: refused, no statistic icon.
      if (icon >= powerUpList.size()) {
        // For example, a damage pickup asks for entry 2; with two entries in the list, 2 >= 2
        // lands here, and powerUpIcon stays on without a statistic icon.
        engine::Log::Error("BallonUpgrade '" + name() + "': powerUpList has no entry " +
                           std::to_string(icon) + " for its statistic icon");
        return;
      }
      SetActiveIfSet(powerUpList[icon], true);
      break;
    }
    case BallonUpgradeType::moreFinger:
      SetActiveIfSet(moreFingerIcon, true);
      break;
    case BallonUpgradeType::nailUpgrade:
      SetActiveIfSet(nailUpgradeIcon, true);
      break;
    default:
      break;
  }
}

void BallonUpgrade::OnTriggerEnter(engine::Collider& other) {
  // The tag is read from the collider's own object, while the reward goes to the object holding
  // the rigid body, which may be a different one.
  if (_collected || !other.sceneObject().CompareTag("Player")) return;
  engine::Rigidbody* body = other.attachedRigidbody();
  if (body == nullptr) {
    engine::Log::Error("BallonUpgrade '" + name() + "': the Player collider has no rigid body");
    return;
  }
  // The reward comes before _collected is set: a refused one leaves the pickup uncollected, so a
  // later touch tries again.
  if (!GiveReward(body->sceneObject())) return;
  _collected = true;
  if (auto* box = GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
  // The object lives on for the half second of shrinking; _collected keeps further touches in that
  // time from paying twice.
  engine::Tween::Scale(transform(), 0.0f, kShrinkSeconds).OnComplete([this] {
    world().Destroy(sceneObject());
  });
  if (auto* haptics = Managers::HapticManager::Instance()) {
    haptics->Haptic(static_cast<int>(engine::HapticPreset::SoftImpact));
  }
}

bool BallonUpgrade::GiveReward(engine::SceneObject& player) {
  // A missing player component is a scene fault: refused with an error, the pickup stays.
  auto missing = [this](const char* what) {
    // Returns false so that each case can log and refuse in a single return statement.
    engine::Log::Error("BallonUpgrade '" + name() + "': the player has no " + what);
    return false;
  };
  switch (_type) {
    case BallonUpgradeType::powerUp: {
      auto* upgrades = player.GetComponent<NailUpgradeManager>();
      if (upgrades == nullptr) return missing("NailUpgradeManager");
      upgrades->UpgradeNailType(typeToUpgrade, amountToUpgrade);
      return true;
    }
    case BallonUpgradeType::moreFinger: {
      auto* fingers = player.GetComponent<PlayerAnimationController>();
      if (fingers == nullptr) return missing("PlayerAnimationController");
      fingers->OpenFingerAnimation();
      return true;
    }
    case BallonUpgradeType::nailUpgrade: {
      auto* looks = player.GetComponent<NailVisualController>();
      if (looks == nullptr) return missing("NailVisualController");
      looks->ChangeNailIndex(indexToGive);
      return true;
    }
  }
  // Reached only when _type holds a number outside the three cases, since each of them returns.
  engine::Log::Error("BallonUpgrade '" + name() + "': reward type " +
                     std::to_string(static_cast<int>(_type)) + " is out of range");
  return false;
}
