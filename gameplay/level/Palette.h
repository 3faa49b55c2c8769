#pragma once
// Palette: a level's look, the colours the scene's shared materials take while the level plays
// (see PalettePainter). In files, content/palettes/NAME.json:
//   { "type": "Palette", "skyTop": "#96CDFA", "skyBottom": "#FFC8DC", "track": "#D8C4F0",
//     "accent": "#FFD6E8", "ground": "#A6DFC9" }
#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/assets/Registry.h"

class Palette : public engine::Asset {
 public:
  /// The sky's gradient, top of the backdrop to its foot.
  glm::vec4 skyTop{0.588f, 0.804f, 0.980f, 1.0f};
  glm::vec4 skyBottom{1.0f, 0.784f, 0.863f, 1.0f};
  /// The track's tint (over its texture).
  glm::vec4 track{0.847f, 0.769f, 0.941f, 1.0f};
  /// The edge rails.
  glm::vec4 accent{1.0f, 0.839f, 0.910f, 1.0f};
  /// The land around the track.
  glm::vec4 ground{0.651f, 0.875f, 0.788f, 1.0f};

  static void RegisterFields(engine::TypeBuilder<Palette>& t) {
    t.Field("skyTop", &Palette::skyTop)
        .Field("skyBottom", &Palette::skyBottom)
        .Field("track", &Palette::track)
        .Field("accent", &Palette::accent)
        .Field("ground", &Palette::ground);
  }
};
