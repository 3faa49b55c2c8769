/*
 * Recolours shared materials from a palette and puts their own values back afterwards. Awake saves
 * those values, Paint overwrites them and notes who asked, and Release or OnDestroy restores them.
 * Awake has to run before the first Paint, or Restore would put back painted colours or plain
 * defaults instead of the materials' own.
 */
#include "gameplay/level/PalettePainter.h"

#include <cstdint>
#include <vector>

#include "gameplay/level/Palette.h"

namespace {

constexpr int kSkyColumns = 4;

// Adding 0.5 rounds to the nearest step instead of cutting off: 0.588 gives 149.94, then 150.44,
// which is stored as 150.
std::uint8_t Channel(float value) {
  return static_cast<std::uint8_t>(glm::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

void PalettePainter::Awake() {
  if (sky != nullptr) {
    _kept.skyTexture = sky->mainTexture();
    // The gradient samples as the file's sky did.
    if (_kept.skyTexture != nullptr) {
      _skyGradient.SetFilterMode(_kept.skyTexture->filterMode());
      _skyGradient.SetWrapMode(_kept.skyTexture->wrapMode());
      _skyGradient.SetMipmaps(_kept.skyTexture->mipmaps());
    }
    _skyGradient.SetName("palette_sky");
  }
  if (track != nullptr) _kept.track = track->color();
  if (accent != nullptr) _kept.accent = accent->color();
  if (ground != nullptr) _kept.ground = ground->color();
}

void PalettePainter::Paint(const Palette* palette, const engine::Component* owner) {
  // Set even for a null palette, so the newest caller owns the look and a late Release from the
  // previous owner is ignored.
  _owner = owner;
  if (palette == nullptr) {
    Restore();
    return;
  }
  _current = palette;
  if (sky != nullptr) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(kSkyColumns * kSkyRows * 4));
    // Dividing by kSkyRows - 1 makes both ends exact: row 0 is pure skyBottom and row 127 pure
    // skyTop.
    for (int row = 0; row < kSkyRows; ++row) {
      // Rows run from the bottom up.
      const glm::vec4 c = glm::mix(palette->skyBottom, palette->skyTop,
                                   static_cast<float>(row) / static_cast<float>(kSkyRows - 1));
      for (int column = 0; column < kSkyColumns; ++column)
        rgba.insert(rgba.end(), {Channel(c.r), Channel(c.g), Channel(c.b), 255});
    }
    _skyGradient.SetPixels(kSkyColumns, kSkyRows, std::move(rgba));
    sky->SetMainTexture(&_skyGradient);
  }
  if (track != nullptr) track->SetColor(palette->track);
  if (accent != nullptr) accent->SetColor(palette->accent);
  if (ground != nullptr) ground->SetColor(palette->ground);
}

void PalettePainter::Release(const engine::Component* owner) {
  if (owner != _owner) return;
  _owner = nullptr;
  Restore();
}

void PalettePainter::Restore() {
  _current = nullptr;
  if (sky != nullptr) sky->SetMainTexture(_kept.skyTexture);
  if (track != nullptr) track->SetColor(_kept.track);
  if (accent != nullptr) accent->SetColor(_kept.accent);
  if (ground != nullptr) ground->SetColor(_kept.ground);
}

void PalettePainter::OnDestroy() {
  // The materials outlive the painter: none may keep pointing at its gradient.
  Restore();
}
