#pragma once
// BalloonPops: a balloon target. Each nail takes away as many health points as its damage level;
// at zero the balloon pops, releases `objectToDrop` into the placed level and is destroyed. The
// hand running into it loses the game (a level-end balloon wins it instead).
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Registry.h"
#include "engine/fx/MeshRenderer.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/WorldText.h"
#include "gameplay/level/LevelEffects.h"

namespace Managers {
class HapticManager;
}

class BalloonPops : public engine::Component {
 public:
  /// Touching it with the hand wins instead of losing.
  bool isLevelEnd = false;
  /// Current health; also the number shown.
  int balloonHealth = 10;
  /// The visible balloon, scaled by health; its first mesh renderer is coloured.
  engine::Ref<engine::SceneObject> balloonBase;
  /// Size at health 0.
  float startingScale = 1.0f;
  float scaleIncreasePerHealth = 0.0f;
  /// Colours by health, used cyclically.
  std::vector<glm::vec4> balloonColors;
  engine::Ref<engine::WorldText> healthText;
  /// Optional burst played for each health point lost.
  engine::Ref<engine::ParticleSystem> popParticle;
  /// Optional burst copied from the pool at the balloon for each nail that takes health, its
  /// first particle system tinted the colour the balloon had: no idle system on every balloon.
  const engine::ObjectTemplate* popEffect = nullptr;
  /// Released when the balloon pops; hidden (scale 0) until then.
  engine::Ref<engine::SceneObject> objectToDrop;
  /// Copied at the nail's position on a hit, at most once per hitParticleTimer.
  const engine::ObjectTemplate* hitParticle = nullptr;
  /// Minimum real seconds between two hit particle copies.
  float hitParticleTimer = 0.2f;

  /// Sets balloonHealth without refreshing size, colour or text (shown only if set before Start).
  void SetHealth(int heath);
  /// Copies and plays hitParticle at `positionToPLay` unless one was made less than
  /// hitParticleTimer real seconds ago.
  void PlayHitParticle(const glm::vec3& positionToPLay);

  /// size(h) = startingScale + scaleIncreasePerHealth * h.
  float SizeFor(int health) const;
  /// balloonColors[h mod count]; white when there are no colours.
  glm::vec4 ColorFor(int health) const;
  bool hasPopped() const { return _popped; }

  static void RegisterFields(engine::TypeBuilder<BalloonPops>& t);

 protected:
  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  void TakeNailHit(engine::Collider& nailCollider);
  void RefreshLook();
  void Pop();

  engine::Ref<engine::MeshRenderer> _renderer;
  engine::Ref<Managers::HapticManager> _hapticManager;
  EffectCopies _hitCopies;
  EffectCopies _popCopies;
  bool _canPlayHitParticle = true;
  bool _popped = false;
};
