#pragma once
// PalettePainter: the main scene's end of the level palettes. It names the shared materials a
// palette recolours (every renderer using one changes with it) and keeps their own values, so
// that a level without a palette, or the scene once the level is gone, looks as the files say.
//
// The sky takes a gradient texture of the painter's own, made from the palette's two colours;
// the sky's tint is left alone. The other materials take the palette's colour as their "_Color".
#include <glm/glm.hpp>

#include "engine/fx/Material.h"
#include "engine/fx/Texture.h"
#include "engine/scene/Component.h"

class Palette;

class PalettePainter : public engine::Component {
 public:
  // Designer-set fields; any may be left out, and what is left out is never painted.
  engine::Material* sky = nullptr;
  engine::Material* track = nullptr;
  engine::Material* accent = nullptr;
  engine::Material* ground = nullptr;

  /// Rows of the sky's gradient texture.
  static constexpr int kSkyRows = 128;

  /// Paints `palette` for `owner` (the component asking; it alone may undo it). nullptr paints
  /// the materials' own values.
  void Paint(const Palette* palette, const engine::Component* owner);
  /// Puts the materials' own values back, if `owner` painted the palette now showing.
  void Release(const engine::Component* owner);
  /// The palette showing; nullptr for the materials' own values.
  const Palette* current() const { return _current; }

  static void RegisterFields(engine::TypeBuilder<PalettePainter>& t) {
    t.Field("sky", &PalettePainter::sky)
        .Field("track", &PalettePainter::track)
        .Field("accent", &PalettePainter::accent)
        .Field("ground", &PalettePainter::ground);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Restore();

  struct Kept {
    const engine::Texture* skyTexture = nullptr;
    glm::vec4 track{1.0f};
    glm::vec4 accent{1.0f};
    glm::vec4 ground{1.0f};
  };
  Kept _kept;
  engine::Texture _skyGradient;
  const Palette* _current = nullptr;
  const engine::Component* _owner = nullptr;
};
