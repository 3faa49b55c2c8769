/*
 * Runs a gate that nails wear down and the hand must not touch. A trigger by a nail in play takes
 * its damage off health, sticks the nail, sinks the stack and pickup, and at zero or less starts
 * the break. Breaking hands back the stuck nails, frees the pickup and shrinks the gate before
 * destroying it. Start must have recorded the full health and both rest positions before the first
 * strike, since sinking is measured from them.
 */
#include "gameplay/level/FatPusherGate.h"

#include <string>
#include <vector>

#include "core/CoreManager.h"
#include "core/HapticManager.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/HapticsPlayer.h"
#include "engine/tween/Tween.h"
#include "gameplay/level/LevelEffects.h"
#include "gameplay/level/NailReturn.h"
#include "gameplay/level/NoTemplateActionManager.h"
#include "gameplay/nails/FingerNail.h"

void FatPusherGate::RegisterFields(engine::TypeBuilder<FatPusherGate>& t) {
  t.Field("healthText", &FatPusherGate::healthText);
  t.Field("health", &FatPusherGate::health);
  t.Field("hexagonTotal", &FatPusherGate::hexagonTotal);
  t.Field("nailUpgrade", &FatPusherGate::nailUpgrade);
  t.Field("color", &FatPusherGate::color);
  t.Field("_texture2D", &FatPusherGate::_texture2D);
  t.Field("pickup", &FatPusherGate::pickup);
  t.Field("yDownMovement", &FatPusherGate::yDownMovement);
  t.Field("hitParticle", &FatPusherGate::hitParticle);
  t.Field("hitParticleTimer", &FatPusherGate::hitParticleTimer);
  t.Field("breakParticle", &FatPusherGate::breakParticle);
}

void FatPusherGate::Start() {
  RefreshLabel();
  _hapticManager = Managers::HapticManager::Instance();
  if (pickup) {
    pickup->SetValues(color, nailUpgrade);
    if (_texture2D != nullptr) pickup->SetTexture(_texture2D);
    _pickupStart = pickup->transform().position();
  }
  // Full health is whatever the gate holds at Start; Sink measures every later loss against it.
  _maxHealth = health;
  if (_maxHealth <= 0) {
    // The sink rule divides by maxHealth: a gate placed without health is a level fault.
    engine::Log::Error("FatPusherGate '" + name() + "' starts with health " +
                       std::to_string(health) + "; it does not sink");
  }
  if (hexagonTotal) _stackStart = hexagonTotal->transform().position();
  ReportMissingFields("FatPusherGate '" + name() + "'",
                      {{"healthText", static_cast<bool>(healthText)},
                       {"hexagonTotal", static_cast<bool>(hexagonTotal)},
                       {"pickup", static_cast<bool>(pickup)}});
}

void FatPusherGate::OnTriggerEnter(engine::Collider& other) {
  // A breaking gate stays in the scene while it shrinks; without this check it could take more
  // strikes, break twice or still make the hand lose.
  if (_breaking) return;
  if (other.sceneObject().CompareTag("FingerNail")) {
    TakeNailStrike(other);
  } else if (other.sceneObject().CompareTag("Player")) {
    auto* core = Core::Managers::CoreManager::Request();
    if (core != nullptr && core->IsGameStarted()) core->LoseTo("gate");
  }
}

void FatPusherGate::TakeNailStrike(engine::Collider& nailCollider) {
  if (_hapticManager) _hapticManager->Haptic(static_cast<int>(engine::HapticPreset::LightImpact));
  FingerNail* nail = NailOfCollider(nailCollider);
  // A nail that is no longer in play deals no damage, so one nail is not counted again after it
  // has stuck.
  if (nail == nullptr || !IsNailInPlay(*nail)) return;
  NoTemplateActionManager::Announce(&NoTemplateActionManager::NailHit);
  // Read before GetStuck, which may move the nail; the particle belongs where the strike landed.
  const glm::vec3 strikePoint = nail->transform().position();
  health -= nail->ReturnDamage();
  RefreshLabel();
  nail->GetStuck();
  Sink();
  PlayHitParticleAtPosition(strikePoint);
  if (health > 0) return;
  Break();
}

void FatPusherGate::Sink() {
  if (_maxHealth <= 0) return;
  // With a full health of 100 and 75 left, lost is 0.25, so a yDownMovement of 2 puts both parts
  // 0.5 below their start. Health below zero gives a value above 1.
  const float lost = 1.0f - static_cast<float>(health) / static_cast<float>(_maxHealth);
  const glm::vec3 down = glm::vec3(0.0f, 1.0f, 0.0f) * yDownMovement * lost;
  // Set from the recorded start and not from the current place, so repeated strikes do not add up
  // their offsets.
  if (hexagonTotal) hexagonTotal->transform().SetPosition(_stackStart - down);
  if (pickup) pickup->transform().SetPosition(_pickupStart - down);
}

void FatPusherGate::Break() {
  _breaking = true;
  // Nails stuck in the gate go back to the pool before the gate shrinks away with them.
  std::vector<FingerNail*> stuck;
  sceneObject().GetComponentsInChildren<FingerNail>(stuck);
  for (FingerNail* nail : stuck) {
    // A tween left running would go on moving a nail that the pool may already have handed out
    // again.
    engine::Tween::KillTweens(nail->transform());
    ReturnNailToPool(*nail);
  }
  if (auto* box = GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
  _breakCopies.Play(world(), breakParticle, transform().position());
  if (pickup) {
    // Must come before the shrink: a pickup still under the gate would scale down and be destroyed
    // with it.
    AdoptIntoLevel(pickup->sceneObject());
    engine::Tween::MoveY(pickup->transform(), kReleasedPickupHeight, kBreakSeconds);
  }
  // The gate is destroyed only when the shrink completes, which also keeps it alive as the owner
  // of the callback.
  engine::Tween::Scale(transform(), 0.0f, kBreakSeconds).OnComplete([this] {
    world().Destroy(sceneObject());
  });
}

void FatPusherGate::GetDamaged(int damage) {
  health -= damage;
  RefreshLabel();
  if (health <= 0) world().Destroy(sceneObject());
}

void FatPusherGate::PlayHitParticleAtPosition(const glm::vec3& positionToPLay) {
  if (!_canPlayHitParticle) return;
  // Closed before the copy is made and reopened by the timer. At 0.2 seconds, strikes at 0, 0.1
  // and 0.25 show particles for the first and third.
  _canPlayHitParticle = false;
  _hitCopies.Play(world(), hitParticle, positionToPLay);
  engine::Tween::DelayedCall(
      *this, hitParticleTimer, [this] { _canPlayHitParticle = true; }, true);
}

void FatPusherGate::RefreshLabel() {
  if (healthText) healthText->SetText(std::to_string(health));
}
