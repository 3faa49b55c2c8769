#include "gameplay/autopilot/TrackSurvey.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <typeindex>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Registry.h"
#include "engine/core/Bounds.h"
#include "engine/core/Saturating.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/WorldText.h"
#include "gameplay/level/BallonUpgrade.h"
#include "gameplay/level/BalloonPops.h"
#include "gameplay/level/FatPusherGate.h"
#include "gameplay/level/HeadCollider.h"
#include "gameplay/level/LevelEndBlock.h"
#include "gameplay/level/MoneyObject.h"
#include "gameplay/level/Obstacle.h"
#include "gameplay/level/WinTrigger.h"
#include "gameplay/nails/DoorScript.h"
#include "gameplay/nails/FingerNail.h"
#include "gameplay/nails/NailUpgradeManager.h"
#include "gameplay/nails/VisualPickup.h"
#include "gameplay/player/FingerAdder.h"
#include "gameplay/player/NailShooter.h"
#include "gameplay/player/PlayerMovement.h"

using Kind = TrackThing::Kind;
using Upgrade = NailUpgradeManager::NailUpgrades;

namespace {

// What things are worth to the planner, in one currency. A level of a nail statistic is the unit
// everything else is measured against: it makes every later target easier.
constexpr float kStatLevelWorth = 30.0f;
// Range matters less than damage and fire rate while the targets stand close.
constexpr float kRangeShare = 0.8f;
// A zero gate changes nothing but still counts as a bad choice.
constexpr float kZeroGateWorth = -10.0f;
constexpr float kMoneyWorthPerCoin = 0.5f;
constexpr float kFingerWorth = 45.0f;
constexpr float kLookWorth = 8.0f;
constexpr float kShapeWorth = 10.0f;
constexpr float kEndBlockWorthPerMultiple = 10.0f;
constexpr float kWinWorth = 100.0f;
// A popped balloon's reward, when it holds nothing the survey can value.
constexpr float kPlainPopWorth = 2.0f;
// A thing whose height misses the hand's by this much passes over (or under) it.
constexpr float kHeightMargin = 0.2f;
// A spinning thing whose box centre is this close to its pivot turns in place.
constexpr float kSpinInPlaceRadius = 0.3f;
// Samples of a moving thing's path while the hand is level with it.
constexpr int kMotionSamples = 5;
constexpr float kEpsilon = 1e-4f;

// Where the hand is, for placing things in time.
struct HandFrame {
  float frontZ = 0.0f;
  float backZ = 0.0f;
  float minY = 0.0f;
  float maxY = 0.0f;
  float speed = 1.0f;
  float horizon = 25.0f;
  float now = 0.0f;
};

// A motion component's fields, read by name: the helper library that owns it is not ours to link.
class MotionReader {
 public:
  MotionReader(const engine::Component& component, const engine::TypeInfo& info)
      : _component(component), _info(info) {}

  float Float(const char* name, float fallback) const {
    const nlohmann::json v = Value(name);
    return v.is_number() ? v.get<float>() : fallback;
  }
  bool Bool(const char* name) const {
    const nlohmann::json v = Value(name);
    return v.is_boolean() && v.get<bool>();
  }
  glm::vec3 Vec3(const char* name) const {
    const nlohmann::json v = Value(name);
    if (!v.is_array() || v.size() < 3) return glm::vec3(0.0f);
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  }
  /// An enumeration field is `valueName` (files write names; plain numbers by index).
  bool Is(const char* name, const char* valueName, int valueIndex) const {
    const nlohmann::json v = Value(name);
    return v.is_string() ? v.get<std::string>() == valueName
                         : v.is_number_integer() && v.get<int>() == valueIndex;
  }

 private:
  nlohmann::json Value(const char* name) const {
    const engine::FieldInfo* field = _info.FindField(name);
    return field != nullptr ? field->write(&_component) : nlohmann::json();
  }
  const engine::Component& _component;
  const engine::TypeInfo& _info;
};

// A motion component moving `object`: on it or on an ancestor (a spinning arm hangs off its hub).
struct Motion {
  const engine::SceneObject* mover = nullptr;
  const engine::Component* component = nullptr;
  const engine::TypeInfo* info = nullptr;
  bool spins = false;  // RotateAround; otherwise DynamicObstacle
};

Motion FindMotion(const engine::SceneObject& object) {
  for (const engine::Transform* t = &object.transform(); t != nullptr; t = t->parent()) {
    for (const auto& component : t->sceneObject().components()) {
      if (!component->enabled()) continue;
      const engine::TypeInfo* found =
          engine::Registry::Get().Find(std::type_index(typeid(*component)));
      if (found == nullptr) continue;
      if (found->name == "DynamicObstacle" || found->name == "RotateAround")
        return {&t->sceneObject(), component.get(), found, found->name == "RotateAround"};
    }
  }
  return {};
}

glm::vec3 OrbitOffset(const glm::vec3& direction, float distance, float degrees) {
  return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 0.0f, 1.0f)) * direction * distance;
}

// Where a point carried by a DynamicObstacle is `ahead` seconds from now. A swinging orbit could
// be on its way up or down (its phase is not a field), so it gives both branches.
int PredictSwingOrOrbit(const engine::SceneObject& mover, const MotionReader& motion, float now,
                        float ahead, const glm::vec3& point, std::array<glm::vec3, 2>& out) {
  if (motion.Is("movementType", "Rotation", 1)) {
    const glm::vec3 direction = motion.Vec3("orbitDirection");
    const float distance = motion.Float("orbitDistance", 0.0f);
    const float speed = motion.Float("rotateSpeed", 0.0f);
    const float angle = motion.Float("angle", 0.0f);
    const glm::vec3 here = OrbitOffset(direction, distance, angle);
    if (!motion.Bool("pingPong")) {
      const float turn = speed * ahead * (motion.Bool("reversed") ? -1.0f : 1.0f);
      out[0] = point + here - OrbitOffset(direction, distance, angle + turn);
      return 1;
    }
    const float half = motion.Float("rotateAngle", 0.0f) * 0.5f;
    if (std::abs(half) < kEpsilon) {
      out[0] = point;
      return 1;
    }
    const float phase = std::asin(std::clamp(angle / half, -1.0f, 1.0f));
    const float branches[2] = {phase, glm::pi<float>() - phase};
    for (int i = 0; i < 2; ++i) {
      const float later = half * std::sin(branches[i] + speed * ahead);
      out[i] = point + here - OrbitOffset(direction, distance, later);
    }
    return 2;
  }
  // A swing along an axis on the shared clock: x(t) = origin + d - 2d * ratio(t).
  glm::vec3 axis = motion.Vec3("movementAxis");
  const float length = glm::length(axis);
  axis = length > kEpsilon ? axis / length : glm::vec3(0.0f);
  if (motion.Is("movementSpace", "Self", 1)) axis = mover.transform().TransformDirection(axis);
  const glm::vec3 d = axis * motion.Float("movementDistance", 0.0f) * 0.5f;
  const float speed = motion.Float("movementSpeed", 0.0f);
  const float ratioNow = motion.Float("movementRatio", 0.5f);
  const float ratioLater = (std::sin((now + ahead) * speed) + 1.0f) * 0.5f;
  out[0] = point - 2.0f * d * (ratioLater - ratioNow);
  return 1;
}

// Where a point carried by a RotateAround turning about its own object is `ahead` seconds from
// now. A swing between limits could be turning either way (not a field): both branches.
int PredictSpin(const engine::SceneObject& mover, const MotionReader& motion, float ahead,
                const glm::vec3& point, std::array<glm::vec3, 2>& out) {
  glm::vec3 axis = motion.Bool("useLimits") ? glm::vec3(0.0f, 1.0f, 0.0f) : motion.Vec3("axis");
  if (!motion.Bool("useLimits") && motion.Is("space", "Self", 1))
    axis = mover.transform().TransformDirection(axis);
  const float length = glm::length(axis);
  if (length < kEpsilon) {
    out[0] = point;
    return 1;
  }
  const glm::vec3 centre = mover.transform().position();
  const float degrees = motion.Float("speed", 0.0f) * ahead;
  const int branches = motion.Bool("useLimits") ? 2 : 1;
  for (int i = 0; i < branches; ++i) {
    const glm::quat turn = glm::angleAxis(glm::radians(i == 0 ? degrees : -degrees), axis / length);
    out[static_cast<std::size_t>(i)] = centre + turn * (point - centre);
  }
  return branches;
}

// The first enabled collider of an object on which it is active, or nullptr (taken, hidden).
const engine::Collider* ContactOf(const engine::SceneObject& object) {
  for (const auto& component : object.components()) {
    const auto* collider = dynamic_cast<const engine::Collider*>(component.get());
    if (collider != nullptr && collider->isActiveAndEnabled()) return collider;
  }
  return nullptr;
}

// Places `object` in time and space for the planner; false when it is behind the hand, beyond
// the horizon, hidden, or passes over the hand.
bool Place(const engine::SceneObject& object, const HandFrame& frame, TrackThing& thing) {
  const engine::Collider* collider = ContactOf(object);
  if (collider == nullptr) return false;
  const engine::Bounds box = collider->bounds();
  // A reward still hidden inside its balloon has no size yet.
  if (box.extents.x < kEpsilon || box.extents.z < kEpsilon) return false;
  Motion motion = FindMotion(object);
  // Spinning in place (a turning coin) moves nothing sideways: its box of now is good enough.
  if (motion.spins &&
      glm::distance(box.center, motion.mover->transform().position()) < kSpinInPlaceRadius)
    motion = {};
  // A turning box covers more than its box of now at other angles: allow its whole diagonal.
  const glm::vec3 reach = motion.spins ? glm::vec3(glm::length(box.extents)) : box.extents;
  const float nearZ = box.center.z - reach.z;
  const float farZ = box.center.z + reach.z;
  if (farZ < frame.backZ) return false;
  if (nearZ - frame.frontZ > frame.horizon) return false;
  thing.tIn = std::max(0.0f, nearZ - frame.frontZ) / frame.speed;
  thing.tOut = std::max(0.0f, farZ - frame.backZ) / frame.speed;

  if (motion.component == nullptr) {
    if (box.min().y > frame.maxY + kHeightMargin || box.max().y < frame.minY - kHeightMargin)
      return false;
    thing.xMin = box.min().x;
    thing.xMax = box.max().x;
    return true;
  }
  const MotionReader fields(*motion.component, *motion.info);
  bool touches = false;
  thing.xMin = INFINITY;
  thing.xMax = -INFINITY;
  for (int i = 0; i < kMotionSamples; ++i) {
    const float ahead = thing.tIn + (thing.tOut - thing.tIn) * static_cast<float>(i) /
                                        static_cast<float>(kMotionSamples - 1);
    std::array<glm::vec3, 2> centres{};
    const int count = motion.spins ? PredictSpin(*motion.mover, fields, ahead, box.center, centres)
                                   : PredictSwingOrOrbit(*motion.mover, fields, frame.now, ahead,
                                                         box.center, centres);
    for (int k = 0; k < count; ++k) {
      const glm::vec3 lo = centres[static_cast<std::size_t>(k)] - reach;
      const glm::vec3 hi = centres[static_cast<std::size_t>(k)] + reach;
      if (lo.y > frame.maxY + kHeightMargin || hi.y < frame.minY - kHeightMargin) continue;
      touches = true;
      thing.xMin = std::min(thing.xMin, lo.x);
      thing.xMax = std::max(thing.xMax, hi.x);
    }
  }
  return touches;
}

// Inside a balloon or a standing pusher gate: not reachable until that is shot away.
bool IsHeldInside(const engine::SceneObject& object) {
  for (const engine::Transform* t = object.transform().parent(); t != nullptr; t = t->parent()) {
    const engine::SceneObject& holder = t->sceneObject();
    if (const auto* balloon = holder.GetComponent<BalloonPops>(); balloon && !balloon->hasPopped())
      return true;
    if (const auto* gate = holder.GetComponent<FatPusherGate>(); gate && !gate->isBreaking())
      return true;
  }
  return false;
}

float StatWorth(Upgrade upgrade, int amount) {
  if (amount == 0) return kZeroGateWorth;
  const float share = upgrade == Upgrade::range ? kRangeShare : 1.0f;
  return kStatLevelWorth * share * static_cast<float>(amount);
}

float UpgradeWorth(const BallonUpgrade& upgrade, const HandState& hand, int maxFingers) {
  switch (upgrade._type) {
    case BallonUpgrade::BallonUpgradeType::powerUp:
      return StatWorth(upgrade.typeToUpgrade, upgrade.amountToUpgrade);
    case BallonUpgrade::BallonUpgradeType::moreFinger:
      return hand.fingers < maxFingers ? kFingerWorth : 0.0f;
    case BallonUpgrade::BallonUpgradeType::nailUpgrade:
      return kShapeWorth;
  }
  return 0.0f;
}

// The worth of what a popped balloon releases (valued as it would be picked up).
float DropWorth(const engine::SceneObject* drop, const HandState& hand, int maxFingers) {
  if (drop == nullptr) return kPlainPopWorth;
  float worth = kPlainPopWorth;
  if (const auto* upgrade = drop->GetComponent<BallonUpgrade>())
    worth += UpgradeWorth(*upgrade, hand, maxFingers);
  if (const auto* money = drop->GetComponent<MoneyObject>())
    worth += kMoneyWorthPerCoin * static_cast<float>(money->moneyEarnAmount);
  if (drop->GetComponent<FingerAdder>() != nullptr && hand.fingers < maxFingers)
    worth += kFingerWorth;
  if (drop->GetComponent<VisualPickup>() != nullptr) worth += kLookWorth;
  return worth;
}

// "x5" -> 5; 1 for a label that is not a multiplier.
float Multiplier(const LevelEndBlock& block) {
  if (!block.text) return 1.0f;
  const std::string& label = block.text->text();
  if (label.size() < 2 || label[0] != 'x') return 1.0f;
  char* end = nullptr;
  const float value = std::strtof(label.c_str() + 1, &end);
  return std::isfinite(value) && value > 0.0f ? value : 1.0f;
}

// Nail flight from the shooter's template (the pool's copies come from it); field defaults where
// the template leaves them out.
float NailField(const NailShooter& shooter, const char* name) {
  if (shooter.nailObject != nullptr) {
    for (const auto& component :
         shooter.nailObject->node().value("components", nlohmann::json::array())) {
      if (component.value("type", "") == "FingerNail" && component.contains(name) &&
          component[name].is_number())
        return component[name].get<float>();
    }
  }
  const engine::TypeInfo* info = engine::Registry::Get().Find<FingerNail>();
  const engine::FieldInfo* f = info != nullptr ? info->FindField(name) : nullptr;
  return f != nullptr && f->initial.is_number() ? f->initial.get<float>() : 0.0f;
}

// Half a flying nail's width: its box collider at the scale it has in flight, which grows from
// the finger's scale to scaleAfterShooting within the first half second (the middle is used).
float NailHalfWidth(const NailShooter& shooter) {
  constexpr float kFallback = 0.5f;
  if (shooter.nailObject == nullptr) return kFallback;
  const float flightScale = (shooter.fingerScale + NailField(shooter, "scaleAfterShooting")) * 0.5f;
  for (const auto& component :
       shooter.nailObject->node().value("components", nlohmann::json::array())) {
    if (component.value("type", "") != "BoxCollider") continue;
    const auto size = component.value("size", nlohmann::json::array());
    if (!size.empty() && size[0].is_number())
      return size[0].get<float>() * 0.5f * std::abs(flightScale);
  }
  return kFallback;
}

void AddChange(Upgrade upgrade, int amount, TrackThing& thing) {
  switch (upgrade) {
    case Upgrade::damage:
      thing.damageChange = engine::SaturatingAdd(thing.damageChange, amount);
      break;
    case Upgrade::range:
      thing.rangeChange = engine::SaturatingAdd(thing.rangeChange, amount);
      break;
    case Upgrade::fireRate:
      thing.fireRateChange = engine::SaturatingAdd(thing.fireRateChange, amount);
      break;
  }
}

void ReadHand(const engine::SceneObject& player, const PlayerMovement& movement, float steerSpeed,
              HandState& hand, HandFrame& frame) {
  const glm::vec3 at = player.transform().position();
  hand.x = at.x;
  hand.minX = movement.minSidewaysXMovementAmount;
  // Crossed bounds pin the hand to the lower one.
  hand.maxX = std::max(movement.minSidewaysXMovementAmount, movement.maxSidewaysXMovementAmount);
  hand.forwardSpeed = std::max(movement.moveSpeed, kEpsilon);
  hand.steerSpeed = steerSpeed;
  frame.frontZ = frame.backZ = at.z;
  frame.minY = frame.maxY = at.y;
  hand.halfWidth = 0.0f;
  if (const engine::Collider* contact = ContactOf(player)) {
    const engine::Bounds box = contact->bounds();
    hand.halfWidth = box.extents.x;
    frame.frontZ = box.max().z;
    frame.backZ = box.min().z;
    frame.minY = box.min().y;
    frame.maxY = box.max().y;
  }
  frame.speed = hand.forwardSpeed;

  if (const auto* upgrades = player.GetComponent<NailUpgradeManager>()) {
    hand.damageLevel = upgrades->damageLevel;
    hand.fireRateLevel = upgrades->fireRateLevel;
    hand.rangeLevel = upgrades->rangeLevel;
  }
  if (const auto* shooter = player.GetComponent<NailShooter>()) {
    hand.maxFingers = std::max(1, static_cast<int>(shooter->spawnPos.size()));
    hand.fingers = std::clamp(shooter->fingerCount, 1, hand.maxFingers);
    hand.volleyBaseSeconds = shooter->nailGrowTime + shooter->timeBetweenFullGrowAndShoot;
    hand.fireRateMultiplier = shooter->fireRateMultiplier;
    // Nails fly straight from the finger tips: their x offsets from the hand stay as they are.
    for (std::size_t i = 0; i < hand.fingerOffsets.size() && i < shooter->spawnPos.size(); ++i) {
      if (const engine::SceneObject* tip = shooter->spawnPos[i].Get())
        hand.fingerOffsets[i] = tip->transform().position().x - at.x;
    }
    hand.nailHalfWidth = NailHalfWidth(*shooter);
    hand.nailSpeed = NailField(*shooter, "forwardMoveSpeed");
    hand.rangeBaseSeconds = NailField(*shooter, "startingRange");
    hand.rangePerLevelSeconds = NailField(*shooter, "rangePerLevel");
  }
}

template <class T, class Describe>
void Collect(engine::World& world, const HandFrame& frame, std::vector<TrackThing>& things,
             Describe describe) {
  std::vector<T*> found;
  world.FindObjectsByType<T>(found);
  for (T* component : found) {
    if (!component->enabled()) continue;
    engine::SceneObject& object = component->sceneObject();
    TrackThing thing;
    if (!Place(object, frame, thing)) continue;
    if (describe(*component, thing)) things.push_back(thing);
  }
}

// Gates within the pair radius of an earlier gate share its group.
void GroupGatePairs(std::vector<TrackThing>& things, const std::vector<glm::vec3>& gateSpots,
                    std::size_t firstGate) {
  for (std::size_t i = 0; i < gateSpots.size(); ++i) {
    int group = static_cast<int>(i);
    for (std::size_t j = 0; j < i; ++j) {
      if (glm::distance(gateSpots[i], gateSpots[j]) < DoorScript::kNeighbourRadius) {
        group = things[firstGate + j].group;
        break;
      }
    }
    things[firstGate + i].group = group;
  }
}

}  // namespace

bool TrackSurvey::Survey(engine::World& world, engine::SceneObject& player, HandState& hand,
                         std::vector<TrackThing>& things) const {
  things.clear();
  const auto* movement = player.GetComponent<PlayerMovement>();
  if (movement == nullptr) return false;
  HandFrame frame;
  frame.horizon = horizon;
  frame.now = world.time().time();
  ReadHand(player, *movement, steerSpeed, hand, frame);
  const auto* shooter = player.GetComponent<NailShooter>();
  const int maxFingers = hand.maxFingers;

  Collect<Obstacle>(world, frame, things, [](const Obstacle&, TrackThing& thing) {
    thing.kind = Kind::Hazard;
    return true;
  });
  Collect<BalloonPops>(world, frame, things, [&](const BalloonPops& balloon, TrackThing& thing) {
    if (balloon.hasPopped()) return false;
    if (balloon.isLevelEnd) {
      thing.kind = Kind::Pickup;
      thing.value = kWinWorth;
      return true;
    }
    thing.kind = Kind::Target;
    thing.health = balloon.balloonHealth;
    thing.value = DropWorth(balloon.objectToDrop.Get(), hand, maxFingers);
    return true;
  });
  Collect<FatPusherGate>(world, frame, things, [&](const FatPusherGate& gate, TrackThing& thing) {
    if (gate.isBreaking()) return false;
    thing.kind = Kind::Target;
    thing.health = gate.health;
    // Pusher gates take a nail's full damage, not its level.
    thing.damagePerNail = shooter != nullptr
                              ? std::max(1, static_cast<int>(NailField(*shooter, "damagePerLevel")))
                              : 1;
    thing.value = gate.pickup ? kLookWorth : kPlainPopWorth;
    return true;
  });
  Collect<HeadCollider>(world, frame, things, [](const HeadCollider&, TrackThing& thing) {
    thing.kind = Kind::Shield;
    return true;
  });

  const std::size_t firstGate = things.size();
  std::vector<glm::vec3> gateSpots;
  Collect<DoorScript>(world, frame, things, [&](const DoorScript& gate, TrackThing& thing) {
    thing.kind = Kind::Pickup;
    thing.value = StatWorth(gate.upgradeType, gate.upgradeAmount);
    AddChange(gate.upgradeType, gate.upgradeAmount, thing);
    gateSpots.push_back(gate.transform().position());
    return true;
  });
  GroupGatePairs(things, gateSpots, firstGate);

  Collect<MoneyObject>(world, frame, things, [&](const MoneyObject& money, TrackThing& thing) {
    if (IsHeldInside(money.sceneObject())) return false;
    thing.kind = Kind::Pickup;
    thing.value = kMoneyWorthPerCoin * static_cast<float>(money.moneyEarnAmount);
    return true;
  });
  Collect<FingerAdder>(world, frame, things, [&](const FingerAdder& adder, TrackThing& thing) {
    if (IsHeldInside(adder.sceneObject())) return false;
    thing.kind = Kind::Pickup;
    thing.value = hand.fingers < maxFingers ? kFingerWorth : 0.0f;
    thing.fingerChange = 1;
    return true;
  });
  Collect<VisualPickup>(world, frame, things, [](const VisualPickup& look, TrackThing& thing) {
    if (IsHeldInside(look.sceneObject())) return false;
    thing.kind = Kind::Pickup;
    thing.value = kLookWorth;
    return true;
  });
  Collect<BallonUpgrade>(world, frame, things,
                         [&](const BallonUpgrade& upgrade, TrackThing& thing) {
                           if (upgrade.isCollected() || IsHeldInside(upgrade.sceneObject()))
                             return false;
                           thing.kind = Kind::Pickup;
                           thing.value = UpgradeWorth(upgrade, hand, maxFingers);
                           if (upgrade._type == BallonUpgrade::BallonUpgradeType::powerUp)
                             AddChange(upgrade.typeToUpgrade, upgrade.amountToUpgrade, thing);
                           if (upgrade._type == BallonUpgrade::BallonUpgradeType::moreFinger)
                             thing.fingerChange = 1;
                           return true;
                         });
  Collect<LevelEndBlock>(world, frame, things, [](const LevelEndBlock& block, TrackThing& thing) {
    thing.kind = Kind::Pickup;
    thing.value = kEndBlockWorthPerMultiple * Multiplier(block);
    return true;
  });
  // The win zone is won wherever it is entered; its middle keeps the hand clear of the edges.
  Collect<WinTrigger>(world, frame, things, [](const WinTrigger&, TrackThing& thing) {
    thing.kind = Kind::Pickup;
    thing.value = kWinWorth;
    thing.rewardCentring = true;
    return true;
  });

  std::stable_sort(things.begin(), things.end(),
                   [](const TrackThing& a, const TrackThing& b) { return a.tIn < b.tIn; });
  return true;
}
