#pragma once
// LevelPalette: the level's choice of palette, on the level's root object. While the level is
// active the scene's PalettePainter shows it; when the level goes, the scene's own look returns.
// In a level template: "components": [ { "type": "LevelPalette", "palette": "palettes/dusk.json" }
// ]
#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"
#include "gameplay/level/Palette.h"

class LevelPalette : public engine::Component {
 public:
  /// nullptr shows the scene's own look.
  const Palette* palette = nullptr;

  static void RegisterFields(engine::TypeBuilder<LevelPalette>& t) {
    t.Field("palette", &LevelPalette::palette);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};
