#include "gameplay/level/BalloonPops.h"

#include <cstdlib>
#include <string>

#include "core/CoreManager.h"
#include "core/HapticManager.h"
#include "engine/core/Log.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/HapticsPlayer.h"
#include "engine/tween/Tween.h"
#include "gameplay/level/LevelEffects.h"
#include "gameplay/level/NailReturn.h"
#include "gameplay/level/NoTemplateActionManager.h"
#include "gameplay/nails/FingerNail.h"

namespace {
constexpr float kDropSeconds = 0.5f;
constexpr float kDropHeight = 0.5f;
// The pop burst's opacity is written as 255, not 1: a tint that strong keeps it fully opaque.
constexpr float kPopParticleAlpha = 255.0f;
}  // namespace

void BalloonPops::RegisterFields(engine::TypeBuilder<BalloonPops>& t) {
  t.Field("isLevelEnd", &BalloonPops::isLevelEnd);
  t.Field("balloonHealth", &BalloonPops::balloonHealth);
  t.Field("balloonBase", &BalloonPops::balloonBase);
  t.Field("startingScale", &BalloonPops::startingScale);
  t.Field("scaleIncreasePerHealth", &BalloonPops::scaleIncreasePerHealth);
  t.Field("balloonColors", &BalloonPops::balloonColors);
  t.Field("healthText", &BalloonPops::healthText);
  t.Field("popParticle", &BalloonPops::popParticle);
  t.Field("popEffect", &BalloonPops::popEffect);
  t.Field("objectToDrop", &BalloonPops::objectToDrop);
  t.Field("hitParticle", &BalloonPops::hitParticle);
  t.Field("hitParticleTimer", &BalloonPops::hitParticleTimer);
}

void BalloonPops::SetHealth(int heath) {
  balloonHealth = heath;
}

float BalloonPops::SizeFor(int health) const {
  return startingScale + scaleIncreasePerHealth * static_cast<float>(health);
}

glm::vec4 BalloonPops::ColorFor(int health) const {
  if (balloonColors.empty()) return glm::vec4(1.0f);
  const int count = static_cast<int>(balloonColors.size());
  // Callers pass |health| after a hit, so the index is never negative there; keep it safe anyway.
  int index = health % count;
  if (index < 0) index += count;
  return balloonColors[static_cast<std::size_t>(index)];
}

void BalloonPops::Start() {
  if (balloonColors.empty()) {
    // An empty colour list would be a modulo by zero: refused, the balloon keeps its colour.
    engine::Log::Error("BalloonPops '" + name() + "' has no balloonColors; its colour stays");
  }
  if (healthText) healthText->SetText(std::to_string(balloonHealth));
  if (balloonBase) {
    balloonBase->transform().SetLocalScale(glm::vec3(SizeFor(balloonHealth)));
    _renderer = balloonBase->GetComponentInChildren<engine::MeshRenderer>(true);
  }
  if (_renderer && !balloonColors.empty()) {
    _renderer->material().SetColor(ColorFor(balloonHealth));
  }
  if (objectToDrop) objectToDrop->transform().SetLocalScale(glm::vec3(0.0f));
  // Level faults the balloon survives: it plays on without the missing part.
  ReportMissingFields("BalloonPops '" + name() + "'",
                      {{"balloonBase", static_cast<bool>(balloonBase)},
                       {"a mesh renderer in balloonBase", static_cast<bool>(_renderer)},
                       {"healthText", static_cast<bool>(healthText)},
                       {"objectToDrop", static_cast<bool>(objectToDrop)}});
  // Sized once: the trigger does not shrink with the balloon.
  if (auto* sphere = GetComponent<engine::SphereCollider>())
    sphere->SetRadius(SizeFor(balloonHealth));
  _hapticManager = Managers::HapticManager::Instance();
}

void BalloonPops::OnTriggerEnter(engine::Collider& other) {
  // Popped balloons are gone for the rest of this frame's contacts too.
  if (_popped) return;
  if (other.sceneObject().CompareTag("FingerNail")) {
    TakeNailHit(other);
  } else if (other.sceneObject().CompareTag("Player")) {
    auto* core = Core::Managers::CoreManager::Request();
    // The game may be over already (the win zone in the same step): nothing more happens then.
    if (core == nullptr || !core->IsGameStarted()) return;
    if (isLevelEnd) {
      core->WinGame();
    } else {
      core->LoseTo("balloon");
    }
  }
}

void BalloonPops::TakeNailHit(engine::Collider& nailCollider) {
  if (_hapticManager) _hapticManager->Haptic(static_cast<int>(engine::HapticPreset::LightImpact));
  FingerNail* nail = NailOfCollider(nailCollider);
  if (nail == nullptr) {
    // No nail to read damage from: refused rather than dereferencing nothing.
    engine::Log::Error("BalloonPops '" + name() +
                       "': a FingerNail-tagged collider without a FingerNail hit it; ignored");
    return;
  }
  // One nail touching two balloons in one step counts once.
  if (!IsNailInPlay(*nail)) return;
  NoTemplateActionManager::Announce(&NoTemplateActionManager::NailHit);
  int damage = nail->ReturnDamageLevel();
  PlayHitParticle(nail->transform().position());
  // A balloon always absorbs the nail that touches it.
  ReturnNailToPool(*nail);
  if (damage <= 0) return;
  if (popEffect != nullptr && balloonHealth > 0) {
    if (engine::SceneObject* copy = _popCopies.Play(world(), popEffect, transform().position())) {
      if (auto* burst = copy->GetComponentInChildren<engine::ParticleSystem>())
        burst->renderer.tint = ColorFor(balloonHealth);
    }
  }
  while (true) {
    if (balloonHealth <= 0) {
      Pop();
      return;
    }
    if (popParticle) {
      glm::vec4 tint = ColorFor(balloonHealth);
      tint.a = kPopParticleAlpha;
      popParticle->renderer.tint = tint;
      popParticle->PlayWithChildren();
    }
    --balloonHealth;
    RefreshLook();
    if (balloonHealth <= 0) {
      Pop();
      return;
    }
    if (--damage == 0) return;
  }
}

void BalloonPops::RefreshLook() {
  if (balloonBase) balloonBase->transform().SetLocalScale(glm::vec3(SizeFor(balloonHealth)));
  if (_renderer && !balloonColors.empty()) {
    _renderer->material().SetColor(ColorFor(std::abs(balloonHealth)));
  }
  if (healthText) healthText->SetText(std::to_string(balloonHealth));
}

void BalloonPops::Pop() {
  _popped = true;
  NoTemplateActionManager::Announce(&NoTemplateActionManager::BalloonPopped);
  // The last burst outlives the balloon: it leaves with the level and ends itself.
  if (engine::ParticleSystem* burst = popParticle.Get();
      burst != nullptr && &burst->sceneObject() != &sceneObject() && burst->isAlive()) {
    burst->stopAction = engine::ParticleStopAction::Destroy;
    AdoptIntoLevel(burst->sceneObject());
  }
  if (engine::SceneObject* drop = objectToDrop.Get()) {
    drop->SetActive(true);
    AdoptIntoLevel(*drop);
    engine::Tween::Scale(drop->transform(), 1.0f, kDropSeconds);
    engine::Tween::MoveY(drop->transform(), kDropHeight, kDropSeconds);
  }
  // Deferred to the end of the frame (contacts are still being delivered); _popped stands in
  // for "gone" until then.
  world().Destroy(sceneObject());
}

void BalloonPops::PlayHitParticle(const glm::vec3& positionToPLay) {
  if (!_canPlayHitParticle) return;
  _canPlayHitParticle = false;
  _hitCopies.Play(world(), hitParticle, positionToPLay);
  engine::Tween::DelayedCall(
      *this, hitParticleTimer, [this] { _canPlayHitParticle = true; }, true);
}
