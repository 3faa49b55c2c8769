/*
 * Writes a block's multiplier label, sets its material and swells it when the player touches it.
 * The label text comes from a static function, so other code can show a multiplier in the same
 * form.
 */
#include "gameplay/level/LevelEndBlock.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/Tween.h"

void LevelEndBlock::RegisterFields(engine::TypeBuilder<LevelEndBlock>& t) {
  t.Field("text", &LevelEndBlock::text);
  t.Field("cube", &LevelEndBlock::cube);
}

std::string LevelEndBlock::MultiplierLabel(float multiplier) {
  // The empty result is the signal by which SetText knows to refuse the value.
  if (!std::isfinite(multiplier)) return "";
  // A player reads "x100000", not "x1e+05", and -0 is 0 to a player.
  if (multiplier == 0.0f) multiplier = 0.0f;
  return "x" + engine::NumberText(multiplier);
}

void LevelEndBlock::SetText(float multiplier) {
  const std::string label = MultiplierLabel(multiplier);
  if (label.empty()) {
    engine::Log::Error("LevelEndBlock " + sceneObject().name() +
                       ": a multiplier must be a finite number; the label stays " +
                       (text ? "\"" + text->text() + "\"" : "empty"));
    // Leaving here keeps the last good label on the block.
    return;
  }
  if (text) text->SetText(label);
}

void LevelEndBlock::SetMaterial(engine::Material* material) {
  // The material is shared, so a later change to it shows on every renderer using it.
  if (cube) cube->SetSharedMaterial(material);
}

// The elastic ease overshoots the target scale before it settles there.
void LevelEndBlock::OnTriggerEnter(engine::Collider& other) {
  if (!other.sceneObject().CompareTag("Player")) return;
  // An absolute target: a block the designer made bigger shrinks to it.
  engine::Tween::Scale(transform(), kTouchedScale, kSwellSeconds).SetEase(engine::Ease::OutElastic);
}
