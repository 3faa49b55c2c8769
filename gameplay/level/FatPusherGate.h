#pragma once
// FatPusherGate: an armoured gate holding a look pickup. Every nail deals its full damage and is
// stopped; the armour stack and the pickup sink with the health lost. At zero the gate shrinks
// away and releases the pickup into the placed level. The hand touching a standing gate loses.
#include <glm/glm.hpp>

#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Registry.h"
#include "engine/fx/Texture.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "engine/ui/WorldText.h"
#include "gameplay/level/LevelEffects.h"
#include "gameplay/nails/NailVisual.h"
#include "gameplay/nails/VisualPickup.h"

namespace Managers {
class HapticManager;
}

class FatPusherGate : public engine::Component {
 public:
  static constexpr float kBreakSeconds = 0.5f;
  /// World height the released pickup settles at.
  static constexpr float kReleasedPickupHeight = 0.5f;

  engine::Ref<engine::WorldText> healthText;
  int health = 100;
  /// The armour stack that sinks as health is lost.
  engine::Ref<engine::SceneObject> hexagonTotal;
  /// Which part of the nail look the pickup changes.
  VisualNailUpgrade nailUpgrade = VisualNailUpgrade::color;
  /// The colour the pickup gives.
  glm::vec4 color{0.0f};
  /// Optional texture the pickup gives.
  const engine::Texture* _texture2D = nullptr;
  /// The pickup held inside the gate.
  engine::Ref<VisualPickup> pickup;
  /// How far (world units) the stack and the pickup sink at zero health.
  float yDownMovement = 0.0f;
  /// Copied at a struck nail's position, at most once per hitParticleTimer.
  const engine::ObjectTemplate* hitParticle = nullptr;
  /// Minimum real seconds between two hit particle copies.
  float hitParticleTimer = 0.2f;
  /// Optional effect copied at the gate when it breaks.
  const engine::ObjectTemplate* breakParticle = nullptr;

  /// Subtracts `damage` from health and refreshes the label; at 0 or less destroys the gate
  /// (without sinking the stack or releasing the pickup). For designer-bound responses.
  void GetDamaged(int damage);
  /// Copies and plays hitParticle at `positionToPLay` unless one was made less than
  /// hitParticleTimer real seconds ago.
  void PlayHitParticleAtPosition(const glm::vec3& positionToPLay);

  int maxHealth() const { return _maxHealth; }
  /// Standing until health reaches 0; then breaking until the shrink completes.
  bool isBreaking() const { return _breaking; }

  static void RegisterFields(engine::TypeBuilder<FatPusherGate>& t);

 protected:
  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  void TakeNailStrike(engine::Collider& nailCollider);
  void Sink();
  void Break();
  void RefreshLabel();

  int _maxHealth = 0;
  glm::vec3 _stackStart{0.0f};
  glm::vec3 _pickupStart{0.0f};
  EffectCopies _hitCopies;
  EffectCopies _breakCopies;
  bool _canPlayHitParticle = true;
  bool _breaking = false;
  engine::Ref<Managers::HapticManager> _hapticManager;
};
