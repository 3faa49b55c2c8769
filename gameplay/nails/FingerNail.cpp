/*
 * Carries a nail from spawn to return, and repaints the cosmetic ones. Enabling puts back the
 * spawn scale and the resting state; GetCurrentUpgrades then freezes the levels and paints the
 * look, and GetShooted sets isShooted, the flag that lets Update move and age the nail. The flight
 * ends in ReturnToPool, called by Update when the range time is used up or by GetStuck when a
 * target stops the nail. Both painting paths choose the shape first through OpenNecessaryNails and
 * then write to the material of the chosen variant.
 */
#include "gameplay/nails/FingerNail.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/fx/Material.h"
#include "engine/fx/MeshRenderer.h"
#include "engine/pool/ObjectPool.h"
#include "engine/pool/PooledObject.h"
#include "engine/tween/Tween.h"
#include "gameplay/nails/NailUpgradeManager.h"
#include "gameplay/nails/NailVisualController.h"

namespace {
struct NailProperties {
  int color = engine::Material::PropertyToID("_Color");
  int mainTex = engine::Material::PropertyToID("_MainTex");
  int blendTex = engine::Material::PropertyToID("_BlendTex");
  int blendTex2 = engine::Material::PropertyToID("_BlendTex2");
  int blendAlpha = engine::Material::PropertyToID("_BlendAlpha");
  int blendAlpha2 = engine::Material::PropertyToID("_BlendAlpha2");
};
// Looked up once, on first use.
const NailProperties& Props() {
  static const NailProperties props;
  return props;
}

const glm::vec3 kForward{0.0f, 0.0f, 1.0f};
const glm::vec3 kFiredEuler{0.0f, 0.0f, -90.0f};

// Gives nullptr both for an empty variant and for one without a renderer of its own, so callers
// test the result before painting.
engine::MeshRenderer* ActiveRenderer(const engine::Ref<engine::SceneObject>& variant) {
  return variant ? variant->GetComponent<engine::MeshRenderer>() : nullptr;
}
}  // namespace

void FingerNail::RegisterFields(engine::TypeBuilder<FingerNail>& t) {
  t.Field("forwardMoveSpeed", &FingerNail::forwardMoveSpeed);
  t.Field("rangePerLevel", &FingerNail::rangePerLevel);
  t.Field("damagePerLevel", &FingerNail::damagePerLevel);
  t.Field("startingRange", &FingerNail::startingRange);
  t.Field("coll", &FingerNail::coll);
  t.Field("nailTypes", &FingerNail::nailTypes);
  t.Field("scaleAfterShooting", &FingerNail::scaleAfterShooting);
  t.Field("upgradeParticle", &FingerNail::upgradeParticle);
}

void FingerNail::Awake() {
  // Read before GetShooted can grow the nail; OnEnable relies on this value to undo whatever size
  // the last flight left.
  _spawnScale = transform().localScale();
  ResetForSpawn();
}

void FingerNail::OnEnable() {
  // Tweens outlive a return to the pool (a stuck nail's shrink, a grow still pending): a nail
  // handed out again must not be resized by its previous flight.
  engine::Tween::KillTweens(sceneObject());
  transform().SetLocalScale(_spawnScale);
  ResetForSpawn();
}

void FingerNail::Start() {
  if (!coll) coll = GetComponent<engine::BoxCollider>();
  // A nail fired in the frame it was first spawned starts only now: keep its collider on.
  if (coll && !isShooted) coll->SetEnabled(false);
  currentlyActiveNail = nailTypes.empty() ? nullptr : nailTypes.front();
}

// Leaves damageLevel and rangeLevel alone: a reused nail keeps its previous levels until
// GetCurrentUpgrades overwrites them. It sets currentlyActiveNail but switches no variant on or
// off; that is the work of OpenNecessaryNails.
void FingerNail::ResetForSpawn() {
  isShooted = false;
  if (!coll) coll = GetComponent<engine::BoxCollider>();
  if (coll) coll->SetEnabled(false);
  aliveTimer = 0.0f;
  currentlyActiveNail = nailTypes.empty() ? nullptr : nailTypes.front();
}

void FingerNail::GetCurrentUpgrades(NailUpgradeManager& nailUpgradeManager,
                                    NailVisualController& nailVisualController) {
  // Plain copies, so a gate taken during the flight does not reach this nail: spawned at damage
  // level 3 it still deals 3 × 10 = 30 with the default damagePerLevel, even if the manager has
  // since moved to 5.
  damageLevel = nailUpgradeManager.damageLevel;
  rangeLevel = nailUpgradeManager.rangeLevel;

  const NailVisual& look = nailVisualController.ReturnNailVisual();
  // Must come before the renderer is fetched, because it decides which variant currentlyActiveNail
  // names.
  OpenNecessaryNails(look);
  engine::MeshRenderer* renderer = ActiveRenderer(currentlyActiveNail);
  if (renderer == nullptr) return;
  const NailProperties& p = Props();
  engine::Material& material = renderer->material();
  material.SetTexture(p.mainTex, look.baseLayer);
  material.SetTexture(p.blendTex, look.layer1);
  // Written for null layers too: a reused nail's material can still hold the weight of an overlay
  // from its last look.
  material.SetFloat(p.blendAlpha, look.layer1 != nullptr ? 1.0f : 0.0f);
  material.SetTexture(p.blendTex2, look.layer2);
  material.SetFloat(p.blendAlpha2, look.layer2 != nullptr ? 1.0f : 0.0f);
  material.SetColor(p.color, look.color);
}

void FingerNail::OpenNecessaryNails(const NailVisual& visualUpdate) {
  for (auto& variant : nailTypes) {
    if (variant) variant->SetActive(false);
  }
  if (nailTypes.empty()) return;
  // An index outside the list would read past it: refuse it and keep the nail without a shape.
  if (visualUpdate.index < 0 || visualUpdate.index >= static_cast<int>(nailTypes.size())) {
    engine::Log::Error("FingerNail: nail shape " + std::to_string(visualUpdate.index) +
                       " is outside nailTypes (" + std::to_string(nailTypes.size()) + ")");
    // currentlyActiveNail still names the earlier variant here, now inactive, so a caller that
    // goes on to paint does so on a hidden shape.
    return;
  }
  currentlyActiveNail = nailTypes[static_cast<std::size_t>(visualUpdate.index)];
  if (currentlyActiveNail) currentlyActiveNail->SetActive(true);
}

// aliveTimer is not touched here: ResetForSpawn zeroed it, and Update does not advance it while
// isShooted is false, so time spent waiting on the finger costs no range.
void FingerNail::GetShooted() {
  if (coll) coll->SetEnabled(true);
  isShooted = true;
  // Keeping the world position lets the flight begin where the finger held the nail, and without a
  // parent later hand movement no longer drags it along.
  transform().SetParent(nullptr, /*worldPositionStays=*/true);
  engine::Tween::Rotate(transform(), kFiredEuler, kTurnTime);
  // The delayed call can come after the nail is gone, so it holds a Ref it can test instead of a
  // bare this.
  engine::Ref<FingerNail> self = this;
  engine::Tween::DelayedCall(
      *this, kGrowDelay,
      [self] {
        if (self) engine::Tween::Scale(self->transform(), self->scaleAfterShooting, kGrowTime);
      },
      /*unscaled=*/true);
}

void FingerNail::Update() {
  if (!isShooted) return;
  const float dt = time().deltaTime();
  aliveTimer += dt;
  // The direction is fixed in world space, so the turn started in GetShooted changes only how the
  // nail looks, not its path. At speed 10 a step of 0.02 s moves it 0.2 units.
  transform().SetPosition(transform().position() + kForward * forwardMoveSpeed * dt);
  // With the defaults, range level 1 gives 1 + 2 × 0 = 1 s of flight and level 3 gives 1 + 2 × 2 =
  // 5 s, about 50 units at speed 10.
  if (aliveTimer > RangeTime()) ReturnToPool();
}

void FingerNail::GetStuck() {
  isShooted = false;
  // Off at once, so that a stopped nail does not go on to touch a second target.
  if (coll) coll->SetEnabled(false);
  engine::Tween::Scale(transform(), 1.0f, kGrowTime);
  ReturnToPool();
}

void FingerNail::ReturnToPool() {
  isShooted = false;
  auto* marker = GetComponent<engine::PooledObject>();
  // Only a nail whose marker says it is spawned is handed to the pool; one already returned falls
  // through to the plain deactivation below.
  if (marker != nullptr && marker->isSpawned()) {
    world().Service<engine::ObjectPool>().Despawn(sceneObject());
    return;
  }
  // A nail placed without the pool has nowhere to go back to: take it out of play instead.
  sceneObject().SetActive(false);
}

// Unlike GetCurrentUpgrades it fades the overlays in. The whole look is applied on each call, so a
// change of colour alone also restarts the fade of the layers that are set.
void FingerNail::ThumbVisualUpgrade(NailVisualController& nailVisualController) {
  const NailVisual& look = nailVisualController.ReturnNailVisual();
  OpenNecessaryNails(look);
  engine::MeshRenderer* renderer = ActiveRenderer(currentlyActiveNail);
  if (renderer != nullptr) {
    const NailProperties& p = Props();
    engine::Material& material = renderer->material();
    material.SetTexture(p.mainTex, look.baseLayer);
    // The fade keeps writing to this renderer even if a later refresh switches the variant.
    engine::Ref<engine::MeshRenderer> target = renderer;
    auto overlay = [&](int texId, int alphaId, const engine::Texture* layer) {
      material.SetTexture(texId, layer);
      if (layer == nullptr) {
        material.SetFloat(alphaId, 0.0f);
        return;
      }
      material.SetFloat(alphaId, 0.0f);  // the fade starts from nothing, not the old overlay
      // The callback runs after this function has returned, so it captures target and alphaId by
      // value; the surrounding lambda may capture by reference because it is called only within
      // this function.
      engine::Tween::Value<float>(*renderer, 0.0f, 1.0f, kOverlayFadeTime,
                                  [target, alphaId](float a) {
                                    if (target) target->material().SetFloat(alphaId, a);
                                  });
    };
    overlay(p.blendTex, p.blendAlpha, look.layer1);
    overlay(p.blendTex2, p.blendAlpha2, look.layer2);
    material.SetColor(p.color, look.color);
  }
  if (upgradeParticle) upgradeParticle->PlayWithChildren();
}
