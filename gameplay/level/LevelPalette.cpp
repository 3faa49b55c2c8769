/*
 * Hands the palette to the scene's painter on enable and releases it on disable, naming itself
 * both times.
 */
#include "gameplay/level/LevelPalette.h"

#include "engine/scene/World.h"
#include "gameplay/level/PalettePainter.h"

void LevelPalette::OnEnable() {
  if (auto* painter = world().FindFirstObjectByType<PalettePainter>())
    painter->Paint(palette, this);
}

void LevelPalette::OnDisable() {
  if (auto* painter = world().FindFirstObjectByType<PalettePainter>()) painter->Release(this);
}
