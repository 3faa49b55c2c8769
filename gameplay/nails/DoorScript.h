#pragma once
// DoorScript: an upgrade gate on physics layer 11. Gates stand in pairs; the hand passing one
// changes one nail level and takes the neighbour (whose position lies within kNeighbourRadius)
// out with it. A hand reaching both gates of a pair in one step takes the one whose centre is
// nearer its own.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Registry.h"
#include "engine/fx/MeshRenderer.h"
#include "engine/fx/SpriteRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/WorldText.h"
#include "gameplay/nails/NailUpgradeManager.h"

class DoorScript : public engine::Component {
 public:
  static constexpr int kGateLayer = 11;
  /// World units between two gates' positions within which they are neighbours.
  static constexpr float kNeighbourRadius = 3.0f;
  static constexpr float kShrinkTime = 0.5f;

  NailUpgradeManager::NailUpgrades upgradeType = NailUpgradeManager::NailUpgrades::damage;
  /// 1 or more: a good gate; 0 or less: a bad one.
  int upgradeAmount = 0;
  engine::Ref<engine::WorldText> upgradeText;
  engine::Ref<engine::WorldText> amountText;
  engine::Ref<engine::MeshRenderer> doorMesh;
  engine::Ref<engine::SpriteRenderer> _spriteRenderer;
  glm::vec4 goodColor{0.0f};
  glm::vec4 goodEmissionColor{0.0f};
  glm::vec4 goodSpColor{0.0f};
  glm::vec4 badColor{0.0f};
  glm::vec4 badEmissionColor{0.0f};
  glm::vec4 badSpColor{0.0f};

  /// "Damage", "Range", "Fire Rate" or "" by upgradeType, into upgradeText.
  void SetDoorText();
  /// Takes the gate out of play: collider off, shrinks over 0.5 s, then destroyed. No level
  /// change, no haptic.
  void DisableDoor();

  /// The statistic's name as the gate shows it ("" for a value outside the enumeration).
  static std::string UpgradeName(NailUpgradeManager::NailUpgrades upgrade);

  static void RegisterFields(engine::TypeBuilder<DoorScript>& t);

 protected:
  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  /// Passing through: the haptic, the neighbours out, the upgrade, the shrink.
  void Take(engine::Collider& player);
  /// The other gates whose positions stand within kNeighbourRadius of this one's, with their
  /// colliders enabled.
  void Neighbours(std::vector<DoorScript*>& out);
  static glm::vec3 CentreOf(const DoorScript& door);
  void ShrinkAndDestroy();
};
