#include "gameplay/nails/DoorScript.h"

#include <vector>

#include "core/HapticManager.h"
#include "engine/fx/Material.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/HapticsPlayer.h"
#include "engine/tween/Tween.h"

namespace {
const int kEmissionColorId = engine::Material::PropertyToID("_EmissionColor");
constexpr std::uint32_t kGateLayerMask = 1u << DoorScript::kGateLayer;
}  // namespace

void DoorScript::RegisterFields(engine::TypeBuilder<DoorScript>& t) {
  t.Field("upgradeType", &DoorScript::upgradeType);
  t.Field("upgradeAmount", &DoorScript::upgradeAmount);
  t.Field("upgradeText", &DoorScript::upgradeText);
  t.Field("amountText", &DoorScript::amountText);
  t.Field("doorMesh", &DoorScript::doorMesh);
  t.Field("_spriteRenderer", &DoorScript::_spriteRenderer);
  t.Field("goodColor", &DoorScript::goodColor);
  t.Field("goodEmissionColor", &DoorScript::goodEmissionColor);
  t.Field("goodSpColor", &DoorScript::goodSpColor);
  t.Field("badColor", &DoorScript::badColor);
  t.Field("badEmissionColor", &DoorScript::badEmissionColor);
  t.Field("badSpColor", &DoorScript::badSpColor);
}

std::string DoorScript::UpgradeName(NailUpgradeManager::NailUpgrades upgrade) {
  switch (upgrade) {
    case NailUpgradeManager::NailUpgrades::damage:
      return "Damage";
    case NailUpgradeManager::NailUpgrades::range:
      return "Range";
    case NailUpgradeManager::NailUpgrades::fireRate:
      return "Fire Rate";
  }
  return "";
}

void DoorScript::SetDoorText() {
  if (upgradeText) upgradeText->SetText(UpgradeName(upgradeType));
}

void DoorScript::Start() {
  SetDoorText();
  const bool good = upgradeAmount >= 1;
  if (amountText) {
    amountText->SetText(good ? "+" + std::to_string(upgradeAmount) : std::to_string(upgradeAmount));
  }
  if (doorMesh) {
    engine::Material& material = doorMesh->material();
    material.SetColor(good ? goodColor : badColor);
    material.SetColor(kEmissionColorId, good ? goodEmissionColor : badEmissionColor);
  }
  if (_spriteRenderer) _spriteRenderer->color = good ? goodSpColor : badSpColor;
}

void DoorScript::OnTriggerEnter(engine::Collider& other) {
  if (!other.sceneObject().CompareTag("Player")) return;
  // The hand can reach both gates of a pair in one step, and the hooks then come in the file's
  // order: the gate the hand is more inside of is the one it takes.
  DoorScript* taken = this;
  const glm::vec3 hand = other.bounds().center;
  float nearest = glm::distance(hand, CentreOf(*this));
  std::vector<DoorScript*> neighbours;
  Neighbours(neighbours);
  auto& physics = world().Service<engine::PhysicsWorld>();
  for (DoorScript* door : neighbours) {
    const auto* collider = door->GetComponent<engine::Collider>();
    if (collider == nullptr || !physics.AreTouching(other, *collider)) continue;
    const float distance = glm::distance(hand, CentreOf(*door));
    if (distance < nearest) {
      nearest = distance;
      taken = door;
    }
  }
  taken->Take(other);
}

void DoorScript::Take(engine::Collider& player) {
  if (auto* haptics = Managers::HapticManager::Instance()) {
    haptics->Haptic(static_cast<int>(engine::HapticPreset::MediumImpact));
  }
  // Off first: this gate cannot fire twice, and its neighbours' hooks of this step are dropped.
  if (auto* own = GetComponent<engine::Collider>()) own->SetEnabled(false);

  std::vector<DoorScript*> neighbours;
  Neighbours(neighbours);
  for (DoorScript* door : neighbours)
    door->DisableDoor();

  // The upgrade lives on the player's object; the entering volume may be a child of it, so
  // look on the rigid body's object too.
  NailUpgradeManager* upgrades = player.GetComponent<NailUpgradeManager>();
  if (upgrades == nullptr) {
    if (engine::Rigidbody* body = player.attachedRigidbody()) {
      upgrades = body->GetComponent<NailUpgradeManager>();
    }
  }
  if (upgrades != nullptr) {
    upgrades->UpgradeNailType(upgradeType, upgradeAmount);
  } else {
    // The player without its upgrade manager is a set-up fault: refuse the change, still shrink.
    engine::Log::Error("DoorScript: the entering Player has no NailUpgradeManager");
  }

  ShrinkAndDestroy();
}

void DoorScript::Neighbours(std::vector<DoorScript*>& out) {
  out.clear();
  // The reach runs between gate positions, not to the other gate's surface: a wide gate four
  // units to the side stays. The query only gathers candidates; it reaches twice as far so that
  // a gate whose box stands beside its position is still among them.
  std::vector<engine::Collider*> nearby;
  world().Service<engine::PhysicsWorld>().OverlapSphere(
      transform().position(), 2.0f * kNeighbourRadius, kGateLayerMask, nearby);
  for (engine::Collider* collider : nearby) {
    auto* door = collider->GetComponent<DoorScript>();
    if (door == nullptr || door == this) continue;
    if (glm::distance(door->transform().position(), transform().position()) <= kNeighbourRadius)
      out.push_back(door);
  }
}

glm::vec3 DoorScript::CentreOf(const DoorScript& door) {
  const auto* collider = door.GetComponent<engine::Collider>();
  return collider != nullptr ? collider->bounds().center : door.transform().position();
}

void DoorScript::DisableDoor() {
  if (auto* own = GetComponent<engine::Collider>()) own->SetEnabled(false);
  ShrinkAndDestroy();
}

void DoorScript::ShrinkAndDestroy() {
  engine::Ref<engine::SceneObject> self = &sceneObject();
  engine::Tween::Scale(transform(), 0.0f, kShrinkTime).OnComplete([self] {
    if (self) self->world().Destroy(*self);
  });
}
