#include "gameplay/level/LevelEndBlock.h"

#include <charconv>

#include "engine/scene/SceneObject.h"
#include "engine/tween/Tween.h"

void LevelEndBlock::RegisterFields(engine::TypeBuilder<LevelEndBlock>& t) {
  t.Field("text", &LevelEndBlock::text);
  t.Field("cube", &LevelEndBlock::cube);
}

std::string LevelEndBlock::MultiplierLabel(float multiplier) {
  // Shortest text that reads back as the same float: 2 -> "2", 1.5 -> "1.5".
  char digits[32];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, multiplier);
  if (ec != std::errc()) return "x";
  return "x" + std::string(digits, end);
}

void LevelEndBlock::SetText(float multiplier) {
  if (text) text->SetText(MultiplierLabel(multiplier));
}

void LevelEndBlock::SetMaterial(engine::Material* material) {
  if (cube) cube->SetSharedMaterial(material);
}

void LevelEndBlock::OnTriggerEnter(engine::Collider& other) {
  if (!other.sceneObject().CompareTag("Player")) return;
  // An absolute target: a block the designer made bigger shrinks to it.
  engine::Tween::Scale(transform(), kTouchedScale, kSwellSeconds).SetEase(engine::Ease::OutElastic);
}
