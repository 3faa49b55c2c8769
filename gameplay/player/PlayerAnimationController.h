#pragma once
// PlayerAnimationController: opens the hand's fingers one by one. Layers 1 to 3 of the hand's
// animator each hold the pose of one more open finger; a finger counts (the shooter fires from it)
// only once its layer has blended fully open.
#include "engine/assets/Registry.h"
#include "engine/fx/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class PlayerAnimationController : public engine::Component {
 public:
  /// Highest finger layer of the hand: layers 1..kLastFingerLayer open fingers 2..4.
  static constexpr int kLastFingerLayer = 3;

  // Designer-set fields.
  /// The hand's animator; layer 0 is the base pose with one finger open.
  engine::Ref<engine::Animator> shootHandAnimator;
  /// Seconds for a finger to blend open.
  float fingerOpenDuration = 1.0f;
  /// Played when a finger starts to open (optional).
  engine::Ref<engine::ParticleSystem> newFingerParticle;

  /// The animator layer of the next finger to open (1 after a level load).
  int layerToOpen = 1;

  static void RegisterFields(engine::TypeBuilder<PlayerAnimationController>& t);

  /// Starts opening the next finger; when it is fully open the shooter fires one more nail per
  /// volley. Refused with an error line once every finger is open or opening.
  void OpenFingerAnimation();
  /// Handler of the hub's OnNewLevelLoaded: every finger layer closed, layerToOpen back to 1.
  void SetAnimationsToZero();

 protected:
  void Start() override;

 private:
  void FingerOpened();
  void WriteOpenWeight(float weight);

  // Openings started since the last level load; refuses a fourth that has no finger to show.
  int _openingsStarted = 0;
};
