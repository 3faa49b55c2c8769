#include "gameplay/player/PlayerAnimationController.h"

#include "core/ActionManager.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "gameplay/level/NoTemplateActionManager.h"
#include "gameplay/player/NailShooter.h"

using Core::Managers::ActionManager;

void PlayerAnimationController::RegisterFields(engine::TypeBuilder<PlayerAnimationController>& t) {
  t.Field("shootHandAnimator", &PlayerAnimationController::shootHandAnimator)
      .Field("layerToOpen", &PlayerAnimationController::layerToOpen)
      .Field("fingerOpenDuration", &PlayerAnimationController::fingerOpenDuration)
      .Field("newFingerParticle", &PlayerAnimationController::newFingerParticle);
}

void PlayerAnimationController::Start() {
  ActionManager* hub = ActionManager::Instance();
  if (hub == nullptr) {
    engine::Log::Error("PlayerAnimationController found no ActionManager; fingers stay open");
    return;
  }
  hub->OnNewLevelLoaded.Add<&PlayerAnimationController::SetAnimationsToZero>(this);
}

void PlayerAnimationController::OpenFingerAnimation() {
  // The hand has three fingers to open; a fourth opening would have no layer to show and no
  // spawn point to fire from, so it is refused (the design leaves it open).
  if (_openingsStarted >= kLastFingerLayer) {
    engine::Log::Error("PlayerAnimationController has no finger left to open");
    return;
  }
  ++_openingsStarted;
  if (newFingerParticle) newFingerParticle->PlayWithChildren();
  NoTemplateActionManager::Announce(&NoTemplateActionManager::FingerOpened);
  engine::Tween::Value<float>(*this, 0.0f, 1.0f, fingerOpenDuration,
                              [this](float weight) { WriteOpenWeight(weight); })
      .SetTarget(this)
      .OnComplete([this] { FingerOpened(); });
}

void PlayerAnimationController::WriteOpenWeight(float weight) {
  // The layer is read at every step: an overlapping opening moves on to the next finger as soon
  // as the earlier one completes.
  if (!shootHandAnimator || layerToOpen > kLastFingerLayer) return;
  shootHandAnimator->SetLayerWeight(layerToOpen, weight);
}

void PlayerAnimationController::FingerOpened() {
  ++layerToOpen;
  if (NailShooter* shooter = GetComponent<NailShooter>()) {
    ++shooter->fingerCount;
  } else {
    engine::Log::Error("PlayerAnimationController has no NailShooter beside it to fire the finger");
  }
}

void PlayerAnimationController::SetAnimationsToZero() {
  // An opening still under way belongs to the old level: it must not add a finger to the new one.
  engine::Tween::Kill(this);
  if (shootHandAnimator) {
    for (int layer = kLastFingerLayer; layer >= 1; --layer) {
      if (layer < shootHandAnimator->layerCount()) shootHandAnimator->SetLayerWeight(layer, 0.0f);
    }
  }
  layerToOpen = 1;
  _openingsStarted = 0;
}
