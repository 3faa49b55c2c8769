/*
 * Edits the one look record and pushes it to the cosmetic nails. Each change writes the record
 * first and then calls ApplyLook, since the nails read the record back through ReturnNailVisual.
 * Projectile nails are not told; they pick the look up when GetCurrentUpgrades runs.
 */
#include "gameplay/nails/NailVisualController.h"

#include "core/ActionManager.h"
#include "gameplay/nails/FingerNail.h"

void NailVisualController::RegisterFields(engine::TypeBuilder<NailVisualController>& t) {
  t.Field("baseColor", &NailVisualController::baseColor);
  t.Field("cosmeticNails", &NailVisualController::cosmeticNails);
  t.Field("upgradeParticle", &NailVisualController::upgradeParticle);
}

void NailVisualController::Start() {
  // Reset in place rather than replaced, so whoever holds the record keeps the live one.
  currentNailVisual = NailVisual{};
  currentNailVisual.color = baseColor;
  ApplyLook();
  if (auto* hub = Core::Managers::ActionManager::Instance()) {
    hub->OnNewLevelLoaded.Add<&NailVisualController::OnNewLevelLoaded>(this);
  }
}

void NailVisualController::ChangeNailIndex(int index) {
  // Stored without a range check; each nail compares it with its own nailTypes in
  // OpenNecessaryNails.
  currentNailVisual.index = index;
  ApplyLook();
  PlayParticle();
}

void NailVisualController::UpdateNailColor(const glm::vec4& color) {
  currentNailVisual.color = color;
  ApplyLook();
  PlayParticle();
}

// Only the pointer is kept, so the texture must outlive its place in the record. A null texture
// clears the layer.
void NailVisualController::UpdateTexture(VisualNailUpgrade kind, const engine::Texture* texture) {
  switch (kind) {
    case VisualNailUpgrade::layer2:
      currentNailVisual.layer2 = texture;
      break;
    case VisualNailUpgrade::layer1:
      currentNailVisual.layer1 = texture;
      break;
    case VisualNailUpgrade::baseLayer:
      currentNailVisual.baseLayer = texture;
      break;
    case VisualNailUpgrade::color:
      break;
  }
  ApplyLook();
  PlayParticle();
}

// Goes through ApplyLook without PlayParticle, so the reset shows on the hand without the pickup
// effect.
void NailVisualController::OnNewLevelLoaded() {
  currentNailVisual.layer1 = nullptr;
  currentNailVisual.layer2 = nullptr;
  currentNailVisual.baseLayer = nullptr;
  currentNailVisual.index = 0;
  currentNailVisual.color = baseColor;
  ApplyLook();
}

void NailVisualController::ApplyLook() {
  for (auto& nail : cosmeticNails) {
    if (nail) nail->ThumbVisualUpgrade(*this);
  }
}

void NailVisualController::PlayParticle() {
  if (upgradeParticle) upgradeParticle->PlayWithChildren();
}
