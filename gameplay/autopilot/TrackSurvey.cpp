#include "gameplay/autopilot/TrackSurvey.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <type_traits>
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

// A motion component's fields, read by name: the helper library that owns it is not ours to link.
// Used when the track is mapped (the values come as JSON, which allocates).
class FieldReader {
 public:
  FieldReader(const engine::Component& component, const engine::TypeInfo& info)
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

// A number field read every frame: a JSON number holds no heap memory.
float LiveFloat(const engine::FieldInfo* field, const engine::Component& component,
                float fallback) {
  if (field == nullptr) return fallback;
  const nlohmann::json v = field->write(&component);
  return v.is_number() ? v.get<float>() : fallback;
}

glm::vec3 OrbitOffset(const glm::vec3& direction, float distance, float degrees) {
  return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 0.0f, 1.0f)) * direction * distance;
}

float StatWorth(Upgrade upgrade, int amount) {
  if (amount == 0) return kZeroGateWorth;
  const float share = upgrade == Upgrade::range ? kRangeShare : 1.0f;
  return kStatLevelWorth * share * static_cast<float>(amount);
}

float UpgradeWorth(const BallonUpgrade& upgrade, const HandState& hand) {
  switch (upgrade._type) {
    case BallonUpgrade::BallonUpgradeType::powerUp:
      return StatWorth(upgrade.typeToUpgrade, upgrade.amountToUpgrade);
    case BallonUpgrade::BallonUpgradeType::moreFinger:
      return hand.fingers < hand.maxFingers ? kFingerWorth : 0.0f;
    case BallonUpgrade::BallonUpgradeType::nailUpgrade:
      return kShapeWorth;
  }
  return 0.0f;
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

// A nail field from the shooter's template (the pool's copies come from it); the field's default
// where the template leaves it out.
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

}  // namespace

// Where the hand is, for placing things in time.
struct TrackSurvey::HandFrame {
  float frontZ = 0.0f;
  float backZ = 0.0f;
  float minY = 0.0f;
  float maxY = 0.0f;
  float speed = 1.0f;
  float horizon = 25.0f;
};

// Mapping --------------------------------------------------------------------------------------

void TrackSurvey::Map(const engine::World& world, engine::SceneObject& player) {
  _mapped = true;
  _player = &player;
  _movement = player.GetComponent<PlayerMovement>();
  _upgrades = player.GetComponent<NailUpgradeManager>();
  _shooter = player.GetComponent<NailShooter>();
  _nails = NailFigures{};
  _entries.clear();
  _colliders.clear();
  _motions.clear();
  _holders.clear();
  _playerColliders = MapColliders(player);
  // One list in this order: the planner breaks ties in time by it.
  MapAll<Obstacle>(world, Source::Obstacle);
  MapAll<BalloonPops>(world, Source::Balloon);
  MapAll<FatPusherGate>(world, Source::PusherGate);
  MapAll<HeadCollider>(world, Source::Head);
  MapAll<DoorScript>(world, Source::Gate);
  MapAll<MoneyObject>(world, Source::Money);
  MapAll<FingerAdder>(world, Source::FingerAdder);
  MapAll<VisualPickup>(world, Source::Look);
  MapAll<BallonUpgrade>(world, Source::Upgrade);
  MapAll<LevelEndBlock>(world, Source::EndBlock);
  MapAll<WinTrigger>(world, Source::Win);
  GroupGatePairs();
}

template <class T>
void TrackSurvey::MapAll(const engine::World& world, Source source) {
  // Hidden things too: they count once they are shown.
  std::vector<T*> found;
  world.FindObjectsByType<T>(found, /*includeInactive=*/true);
  for (T* component : found) {
    const engine::SceneObject& object = component->sceneObject();
    Entry entry;
    entry.source = source;
    entry.component = component;
    entry.colliders = MapColliders(object);
    entry.motions = MapMotions(object);
    entry.holders = MapHolders(object);
    // How far its boxes reach from its object's place along z, with room for them to turn or grow.
    const float z = object.transform().position().z;
    for (std::uint32_t i = 0; i < entry.colliders.count; ++i) {
      const engine::Bounds box = _colliders[entry.colliders.begin + i]->bounds();
      entry.zSlack =
          std::max(entry.zSlack, 2.0f * (std::abs(box.center.z - z) + glm::length(box.extents)));
    }
    if constexpr (std::is_same_v<T, BalloonPops>) {
      if (engine::SceneObject* drop = component->objectToDrop.Get()) {
        entry.drop = drop;
        entry.dropUpgrade = drop->GetComponent<BallonUpgrade>();
        entry.dropMoney = drop->GetComponent<MoneyObject>();
        entry.dropAddsFinger = drop->GetComponent<FingerAdder>() != nullptr;
        entry.dropIsLook = drop->GetComponent<VisualPickup>() != nullptr;
      }
    }
    _entries.push_back(entry);
  }
}

TrackSurvey::Range TrackSurvey::MapColliders(const engine::SceneObject& object) {
  Range range{static_cast<std::uint32_t>(_colliders.size()), 0};
  for (const auto& component : object.components()) {
    if (auto* collider = dynamic_cast<engine::Collider*>(component.get())) {
      _colliders.emplace_back(collider);
      ++range.count;
    }
  }
  return range;
}

// The motion components moving `object`: on it or on an ancestor (a spinning arm hangs off its
// hub), nearest first.
TrackSurvey::Range TrackSurvey::MapMotions(const engine::SceneObject& object) {
  Range range{static_cast<std::uint32_t>(_motions.size()), 0};
  for (const engine::Transform* t = &object.transform(); t != nullptr; t = t->parent()) {
    for (const auto& component : t->sceneObject().components()) {
      const auto& held = *component;  // typeid of a call's result warns on clang
      const engine::TypeInfo* info = engine::Registry::Get().Find(std::type_index(typeid(held)));
      if (info == nullptr) continue;
      const bool spins = info->name == "RotateAround";
      if (!spins && info->name != "DynamicObstacle") continue;
      const FieldReader fields(*component, *info);
      Motion motion;
      motion.component = component.get();
      motion.spins = spins;
      if (spins) {
        motion.useLimits = fields.Bool("useLimits");
        motion.axis = fields.Vec3("axis");
        motion.selfSpace = fields.Is("space", "Self", 1);
        motion.speed = fields.Float("speed", 0.0f);
      } else if (fields.Is("movementType", "Rotation", 1)) {
        motion.orbits = true;
        motion.axis = fields.Vec3("orbitDirection");
        motion.distance = fields.Float("orbitDistance", 0.0f);
        motion.speed = fields.Float("rotateSpeed", 0.0f);
        motion.rotateAngle = fields.Float("rotateAngle", 0.0f);
        motion.pingPong = fields.Bool("pingPong");
        motion.reversed = fields.Bool("reversed");
        motion.liveField = info->FindField("angle");
      } else {
        motion.axis = fields.Vec3("movementAxis");
        motion.selfSpace = fields.Is("movementSpace", "Self", 1);
        motion.distance = fields.Float("movementDistance", 0.0f);
        motion.speed = fields.Float("movementSpeed", 0.0f);
        motion.liveField = info->FindField("movementRatio");
        motion.clockField = info->FindField("clock");
      }
      _motions.push_back(motion);
      ++range.count;
    }
  }
  return range;
}

// The balloons and pusher gates `object` waits inside (its ancestors').
TrackSurvey::Range TrackSurvey::MapHolders(const engine::SceneObject& object) {
  Range range{static_cast<std::uint32_t>(_holders.size()), 0};
  for (const engine::Transform* t = object.transform().parent(); t != nullptr; t = t->parent()) {
    const engine::SceneObject& holder = t->sceneObject();
    auto* balloon = holder.GetComponent<BalloonPops>();
    auto* gate = holder.GetComponent<FatPusherGate>();
    if (balloon == nullptr && gate == nullptr) continue;
    _holders.push_back({balloon, gate});
    ++range.count;
  }
  return range;
}

// Gates within the pair radius of an earlier gate share its group.
void TrackSurvey::GroupGatePairs() {
  std::vector<std::pair<glm::vec3, Entry*>> gates;
  for (Entry& entry : _entries) {
    if (entry.source != Source::Gate) continue;
    const glm::vec3 spot = entry.component->transform().position();
    entry.group = static_cast<int>(gates.size());
    for (const auto& [earlierSpot, earlier] : gates) {
      if (glm::distance(spot, earlierSpot) < DoorScript::kNeighbourRadius) {
        entry.group = earlier->group;
        break;
      }
    }
    gates.emplace_back(spot, &entry);
  }
}

// Every frame ----------------------------------------------------------------------------------

// The first enabled collider of an object on which it is active, or nullptr (taken, hidden).
const engine::Collider* TrackSurvey::ContactOf(Range colliders) const {
  for (std::uint32_t i = 0; i < colliders.count; ++i) {
    const engine::Collider* collider = _colliders[colliders.begin + i].Get();
    if (collider != nullptr && collider->isActiveAndEnabled()) return collider;
  }
  return nullptr;
}

const TrackSurvey::Motion* TrackSurvey::MotionOf(const Entry& entry) const {
  for (std::uint32_t i = 0; i < entry.motions.count; ++i) {
    const Motion& motion = _motions[entry.motions.begin + i];
    const engine::Component* component = motion.component.Get();
    if (component != nullptr && component->enabled()) return &motion;
  }
  return nullptr;
}

// Inside a balloon or a standing pusher gate: not reachable until that is shot away.
bool TrackSurvey::IsHeld(const Entry& entry) const {
  for (std::uint32_t i = 0; i < entry.holders.count; ++i) {
    const Holder& holder = _holders[entry.holders.begin + i];
    if (const BalloonPops* balloon = holder.balloon.Get(); balloon && !balloon->hasPopped())
      return true;
    if (const FatPusherGate* gate = holder.gate.Get(); gate && !gate->isBreaking()) return true;
  }
  return false;
}

namespace {

// Where a point carried by a DynamicObstacle is `ahead` seconds from now. A swinging orbit could
// be on its way up or down (its phase is not a field), so it gives both branches.
template <class Motion>
int PredictSwingOrOrbit(const Motion& motion, float live, const engine::SceneObject& mover,
                        float clock, float ahead, const glm::vec3& point,
                        std::array<glm::vec3, 2>& out) {
  if (motion.orbits) {
    const float angle = live;
    const glm::vec3 here = OrbitOffset(motion.axis, motion.distance, angle);
    if (!motion.pingPong) {
      const float turn = motion.speed * ahead * (motion.reversed ? -1.0f : 1.0f);
      out[0] = point + here - OrbitOffset(motion.axis, motion.distance, angle + turn);
      return 1;
    }
    const float half = motion.rotateAngle * 0.5f;
    if (std::abs(half) < kEpsilon) {
      out[0] = point;
      return 1;
    }
    const float phase = std::asin(std::clamp(angle / half, -1.0f, 1.0f));
    const float branches[2] = {phase, glm::pi<float>() - phase};
    for (int i = 0; i < 2; ++i) {
      const float later = half * std::sin(branches[i] + motion.speed * ahead);
      out[i] = point + here - OrbitOffset(motion.axis, motion.distance, later);
    }
    return 2;
  }
  // A swing along an axis on its own clock: x(t) = origin + d - 2d * ratio(t).
  glm::vec3 axis = motion.axis;
  const float length = glm::length(axis);
  axis = length > kEpsilon ? axis / length : glm::vec3(0.0f);
  if (motion.selfSpace) axis = mover.transform().TransformDirection(axis);
  const glm::vec3 d = axis * motion.distance * 0.5f;
  const float ratioNow = live;
  const float ratioLater = (std::sin((clock + ahead) * motion.speed) + 1.0f) * 0.5f;
  out[0] = point - 2.0f * d * (ratioLater - ratioNow);
  return 1;
}

// Where a point carried by a RotateAround turning about its own object is `ahead` seconds from
// now. A swing between limits could be turning either way (not a field): both branches.
template <class Motion>
int PredictSpin(const Motion& motion, const engine::SceneObject& mover, float ahead,
                const glm::vec3& point, std::array<glm::vec3, 2>& out) {
  glm::vec3 axis = motion.useLimits ? glm::vec3(0.0f, 1.0f, 0.0f) : motion.axis;
  if (!motion.useLimits && motion.selfSpace) axis = mover.transform().TransformDirection(axis);
  const float length = glm::length(axis);
  if (length < kEpsilon) {
    out[0] = point;
    return 1;
  }
  const glm::vec3 centre = mover.transform().position();
  const float degrees = motion.speed * ahead;
  const int branches = motion.useLimits ? 2 : 1;
  for (int i = 0; i < branches; ++i) {
    const glm::quat turn = glm::angleAxis(glm::radians(i == 0 ? degrees : -degrees), axis / length);
    out[static_cast<std::size_t>(i)] = centre + turn * (point - centre);
  }
  return branches;
}

}  // namespace

// Places a thing in time and space for the planner: Behind once it has passed the hand; Skipped
// beyond the horizon, hidden, or passing over the hand.
TrackSurvey::Placement TrackSurvey::Place(const Entry& entry, const HandFrame& frame,
                                          TrackThing& thing) const {
  const engine::Collider* collider = ContactOf(entry.colliders);
  if (collider == nullptr) return Placement::Skipped;
  const engine::Bounds box = collider->bounds();
  // A reward still hidden inside its balloon has no size yet.
  if (box.extents.x < kEpsilon || box.extents.z < kEpsilon) return Placement::Skipped;
  const Motion* motion = MotionOf(entry);
  const engine::SceneObject* mover =
      motion != nullptr ? &motion->component.Get()->sceneObject() : nullptr;
  // Spinning in place (a turning coin) moves nothing sideways: its box of now is good enough.
  if (motion != nullptr && motion->spins &&
      glm::distance(box.center, mover->transform().position()) < kSpinInPlaceRadius)
    motion = nullptr;
  const bool spins = motion != nullptr && motion->spins;
  // A turning box covers more than its box of now at other angles: allow its whole diagonal.
  const glm::vec3 reach = spins ? glm::vec3(glm::length(box.extents)) : box.extents;
  const float nearZ = box.center.z - reach.z;
  const float farZ = box.center.z + reach.z;
  if (farZ < frame.backZ) return Placement::Behind;
  if (nearZ - frame.frontZ > frame.horizon) return Placement::Skipped;
  thing.tIn = std::max(0.0f, nearZ - frame.frontZ) / frame.speed;
  thing.tOut = std::max(0.0f, farZ - frame.backZ) / frame.speed;

  if (motion == nullptr) {
    if (box.min().y > frame.maxY + kHeightMargin || box.max().y < frame.minY - kHeightMargin)
      return Placement::Skipped;
    thing.xMin = box.min().x;
    thing.xMax = box.max().x;
    return Placement::Placed;
  }
  const float live =
      LiveFloat(motion->liveField, *motion->component.Get(), motion->orbits ? 0.0f : 0.5f);
  const float clock = LiveFloat(motion->clockField, *motion->component.Get(), 0.0f);
  bool touches = false;
  thing.xMin = INFINITY;
  thing.xMax = -INFINITY;
  for (int i = 0; i < kMotionSamples; ++i) {
    const float ahead = thing.tIn + (thing.tOut - thing.tIn) * static_cast<float>(i) /
                                        static_cast<float>(kMotionSamples - 1);
    std::array<glm::vec3, 2> centres{};
    const int count = motion->spins ? PredictSpin(*motion, *mover, ahead, box.center, centres)
                                    : PredictSwingOrOrbit(*motion, live, *mover, clock, ahead,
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
  return touches ? Placement::Placed : Placement::Skipped;
}

// What the thing is to the planner; false when it no longer counts (popped, taken, held inside).
bool TrackSurvey::Describe(const Entry& entry, const engine::Component& component,
                           const HandState& hand, TrackThing& thing) const {
  switch (entry.source) {
    case Source::Obstacle:
      thing.kind = Kind::Hazard;
      return true;
    case Source::Balloon: {
      const auto& balloon = static_cast<const BalloonPops&>(component);
      if (balloon.hasPopped()) return false;
      if (balloon.isLevelEnd) {
        thing.kind = Kind::Pickup;
        thing.value = kWinWorth;
        return true;
      }
      thing.kind = Kind::Target;
      thing.health = balloon.balloonHealth;
      thing.value = kPlainPopWorth;
      const engine::SceneObject* drop = balloon.objectToDrop.Get();
      if (drop == nullptr) return true;
      // What the drop carries was read when the track was mapped; a drop put in since is read now.
      const bool mapped = drop == entry.drop.Get();
      const BallonUpgrade* upgrade =
          mapped ? entry.dropUpgrade.Get() : drop->GetComponent<BallonUpgrade>();
      const MoneyObject* money = mapped ? entry.dropMoney.Get() : drop->GetComponent<MoneyObject>();
      const bool addsFinger =
          mapped ? entry.dropAddsFinger : drop->GetComponent<FingerAdder>() != nullptr;
      const bool isLook = mapped ? entry.dropIsLook : drop->GetComponent<VisualPickup>() != nullptr;
      // Valued as it would be picked up.
      if (upgrade != nullptr) thing.value += UpgradeWorth(*upgrade, hand);
      if (money != nullptr)
        thing.value += kMoneyWorthPerCoin * static_cast<float>(money->moneyEarnAmount);
      if (addsFinger && hand.fingers < hand.maxFingers) thing.value += kFingerWorth;
      if (isLook) thing.value += kLookWorth;
      return true;
    }
    case Source::PusherGate: {
      const auto& gate = static_cast<const FatPusherGate&>(component);
      if (gate.isBreaking()) return false;
      thing.kind = Kind::Target;
      thing.health = gate.health;
      // Pusher gates take a nail's full damage, not its level.
      thing.damagePerNail = _nails.damagePerNail;
      thing.value = gate.pickup ? kLookWorth : kPlainPopWorth;
      return true;
    }
    case Source::Head:
      thing.kind = Kind::Shield;
      return true;
    case Source::Gate: {
      const auto& gate = static_cast<const DoorScript&>(component);
      thing.kind = Kind::Pickup;
      thing.value = StatWorth(gate.upgradeType, gate.upgradeAmount);
      AddChange(gate.upgradeType, gate.upgradeAmount, thing);
      thing.group = entry.group;
      return true;
    }
    case Source::Money:
      if (IsHeld(entry)) return false;
      thing.kind = Kind::Pickup;
      thing.value = kMoneyWorthPerCoin *
                    static_cast<float>(static_cast<const MoneyObject&>(component).moneyEarnAmount);
      return true;
    case Source::FingerAdder:
      if (IsHeld(entry)) return false;
      thing.kind = Kind::Pickup;
      thing.value = hand.fingers < hand.maxFingers ? kFingerWorth : 0.0f;
      thing.fingerChange = 1;
      return true;
    case Source::Look:
      if (IsHeld(entry)) return false;
      thing.kind = Kind::Pickup;
      thing.value = kLookWorth;
      return true;
    case Source::Upgrade: {
      const auto& upgrade = static_cast<const BallonUpgrade&>(component);
      if (upgrade.isCollected() || IsHeld(entry)) return false;
      thing.kind = Kind::Pickup;
      thing.value = UpgradeWorth(upgrade, hand);
      if (upgrade._type == BallonUpgrade::BallonUpgradeType::powerUp)
        AddChange(upgrade.typeToUpgrade, upgrade.amountToUpgrade, thing);
      if (upgrade._type == BallonUpgrade::BallonUpgradeType::moreFinger) thing.fingerChange = 1;
      return true;
    }
    case Source::EndBlock:
      thing.kind = Kind::Pickup;
      thing.value =
          kEndBlockWorthPerMultiple * Multiplier(static_cast<const LevelEndBlock&>(component));
      return true;
    case Source::Win:
      // The win zone is won wherever it is entered; its middle keeps the hand clear of the edges.
      thing.kind = Kind::Pickup;
      thing.value = kWinWorth;
      thing.rewardCentring = true;
      return true;
  }
  return false;
}

void TrackSurvey::ReadNailFigures(const NailShooter& shooter) {
  if (_nails.read && _nails.source == shooter.nailObject &&
      _nails.fingerScale == shooter.fingerScale)
    return;
  _nails.read = true;
  _nails.source = shooter.nailObject;
  _nails.fingerScale = shooter.fingerScale;
  _nails.halfWidth = NailHalfWidth(shooter);
  _nails.speed = NailField(shooter, "forwardMoveSpeed");
  _nails.rangeBaseSeconds = NailField(shooter, "startingRange");
  _nails.rangePerLevelSeconds = NailField(shooter, "rangePerLevel");
  _nails.damagePerNail = std::max(1, static_cast<int>(NailField(shooter, "damagePerLevel")));
}

void TrackSurvey::ReadHand(const PlayerMovement& movement, HandState& hand, HandFrame& frame) {
  const engine::SceneObject& player = movement.sceneObject();
  const glm::vec3 at = player.transform().position();
  hand.x = at.x;
  const auto [low, high] = movement.SteeringBand();
  hand.minX = low;
  // Crossed bounds pin the hand to the lower one.
  hand.maxX = std::max(low, high);
  hand.forwardSpeed = std::max(movement.moveSpeed, kEpsilon);
  hand.steerSpeed = steerSpeed;
  frame.frontZ = frame.backZ = at.z;
  frame.minY = frame.maxY = at.y;
  hand.halfWidth = 0.0f;
  if (const engine::Collider* contact = ContactOf(_playerColliders)) {
    const engine::Bounds box = contact->bounds();
    hand.halfWidth = box.extents.x;
    frame.frontZ = box.max().z;
    frame.backZ = box.min().z;
    frame.minY = box.min().y;
    frame.maxY = box.max().y;
  }
  frame.speed = hand.forwardSpeed;

  if (const NailUpgradeManager* upgrades = _upgrades.Get()) {
    hand.damageLevel = upgrades->damageLevel;
    hand.fireRateLevel = upgrades->fireRateLevel;
    hand.rangeLevel = upgrades->rangeLevel;
  }
  if (const NailShooter* shooter = _shooter.Get()) {
    hand.maxFingers = std::max(1, static_cast<int>(shooter->spawnPos.size()));
    hand.fingers = std::clamp(shooter->fingerCount, 1, hand.maxFingers);
    hand.volleyBaseSeconds = shooter->nailGrowTime + shooter->timeBetweenFullGrowAndShoot;
    hand.fireRateMultiplier = shooter->fireRateMultiplier;
    // Nails fly straight from the finger tips: their x offsets from the hand stay as they are.
    for (std::size_t i = 0; i < hand.fingerOffsets.size() && i < shooter->spawnPos.size(); ++i) {
      if (const engine::SceneObject* tip = shooter->spawnPos[i].Get())
        hand.fingerOffsets[i] = tip->transform().position().x - at.x;
    }
    ReadNailFigures(*shooter);
    hand.nailHalfWidth = _nails.halfWidth;
    hand.nailSpeed = _nails.speed;
    hand.rangeBaseSeconds = _nails.rangeBaseSeconds;
    hand.rangePerLevelSeconds = _nails.rangePerLevelSeconds;
  } else {
    _nails = NailFigures{};
  }
}

bool TrackSurvey::Survey(engine::World& world, engine::SceneObject& player, HandState& hand,
                         std::vector<TrackThing>& things) {
  things.clear();
  if (!_mapped || _player.Get() != &player) {
    Map(world, player);
    // Room for every mapped thing at once: no frame of this track grows the list.
    things.reserve(_entries.size());
  }
  const PlayerMovement* movement = _movement.Get();
  if (movement == nullptr) return false;
  HandFrame frame;
  frame.horizon = horizon;
  ReadHand(*movement, hand, frame);

  for (Entry& entry : _entries) {
    if (entry.passed) continue;
    const engine::Component* component = entry.component.Get();
    if (component == nullptr) {
      entry.passed = true;
      continue;
    }
    if (!component->isActiveAndEnabled()) continue;
    // The hand only runs forward: a thing that never moves stays behind it.
    const bool stays = entry.motions.count == 0;
    // Far ahead or well behind by its object's place alone, before its boxes are worked out.
    const float z = component->transform().position().z;
    if (z - entry.zSlack - frame.frontZ > frame.horizon) continue;
    if (z + entry.zSlack < frame.backZ) {
      entry.passed = stays;
      continue;
    }
    TrackThing thing;
    if (!Describe(entry, *component, hand, thing)) continue;
    const Placement placement = Place(entry, frame, thing);
    if (placement == Placement::Behind) entry.passed = stays;
    if (placement == Placement::Placed) things.push_back(thing);
  }
  // By time, ties in mapping order. An insertion sort: stable, and nothing to allocate.
  for (std::size_t i = 1; i < things.size(); ++i) {
    const TrackThing moving = things[i];
    std::size_t j = i;
    for (; j > 0 && moving.tIn < things[j - 1].tIn; --j)
      things[j] = things[j - 1];
    things[j] = moving;
  }
  return true;
}
