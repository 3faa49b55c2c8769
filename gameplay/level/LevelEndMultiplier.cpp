/*
 * Checks a block's multiplier once at Start, writes it on the label beside it, and offers it to
 * the level reward when the player touches the block.
 */
#include "gameplay/level/LevelEndMultiplier.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/level/LevelEndBlock.h"
#include "gameplay/level/LevelReward.h"

void LevelEndMultiplier::RegisterFields(engine::TypeBuilder<LevelEndMultiplier>& t) {
  t.Field("multiplier", &LevelEndMultiplier::multiplier);
}

void LevelEndMultiplier::Start() {
  // The finite check is needed because NaN would pass the comparison with zero.
  if (!std::isfinite(multiplier) || multiplier <= 0.0f) {
    engine::Log::Error("LevelEndMultiplier " + sceneObject().name() + ": multiplier " +
                       engine::NumberText(multiplier) +
                       " is not a positive number; the block pays x1");
    multiplier = 1.0f;
  }
  // Comes after the correction, so a refused value is labelled x1, the same as it pays.
  if (auto* block = GetComponent<LevelEndBlock>()) block->SetText(multiplier);
}

void LevelEndMultiplier::OnTriggerEnter(engine::Collider& other) {
  if (!other.sceneObject().CompareTag("Player")) return;
  if (auto* reward = LevelReward::Instance()) reward->OfferMultiplier(multiplier);
}
