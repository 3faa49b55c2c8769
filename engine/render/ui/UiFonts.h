#pragma once
// UiFonts: the faces the 2D pass draws with, DejaVu Sans and its bold, baked into one Dear ImGui
// atlas at a few sizes and uploaded as one GL texture.
//
// Sizes. Texts run from about 20 to 120 pixels, so each face is baked at kBakedEmPixels and a text
// takes the smallest baked size not much below its own: glyphs are scaled down by at most 2x
// (linear filtering keeps them crisp) and up by at most 15% below the largest size.
//
// Font sizes are ems, as engine::MeasureText has them; ImGui sizes a font by its line height
// (ascent to descent), so each face keeps its height per em to convert.
//
// Internal to the renderer: includes Dear ImGui.
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include <GLES3/gl3.h>
#include <imgui.h>

namespace engine::render {

class UiFonts {
 public:
  /// Em sizes, pixels, each face is baked at (ascending).
  static constexpr std::array<float, 3> kBakedEmPixels{24.0f, 48.0f, 96.0f};
  /// Empty texels between glyphs, and so how far past its glyph's box a quad may reach with
  /// its outline taps (the quad grown by the reach, the taps reaching as far again) before
  /// they read a neighbour's texels, bilinear filtering's texel included.
  static constexpr int kGlyphPadding = 8;
  static constexpr float kOutlineReachTexels = (kGlyphPadding - 1) * 0.5f;

  /// A baked font for one text: draw it at `size` (ImGui's line-height size) to get the em size
  /// asked for. `bakedEm` is the em size the glyphs were baked at.
  struct Choice {
    ImFont* font = nullptr;
    float size = 0.0f;
    float bakedEm = 0.0f;
  };

  UiFonts() = default;
  ~UiFonts();
  UiFonts(const UiFonts&) = delete;
  UiFonts& operator=(const UiFonts&) = delete;

  /// Bakes the atlas from `regularPath` (its bold face lies beside it as "<name>-Bold.ttf") and
  /// uploads it; needs a current GL context. A face whose file is missing or damaged gets one
  /// error line and ImGui's built-in font instead. False only when nothing could be baked.
  bool Load(std::string_view regularPath);
  bool loaded() const { return _texture != 0; }

  /// The font to draw a text `emPixels` high in, from the bold face or the regular one.
  Choice Choose(bool bold, float emPixels) const;

  /// The atlas texture, for ImDrawList::PushTextureID.
  ImTextureID textureId() const;
  /// The atlas's white pixel, for plain fills.
  ImVec2 whitePixel() const { return _atlas.TexUvWhitePixel; }

 private:
  struct Face {
    std::vector<unsigned char> file;
    std::array<ImFont*, kBakedEmPixels.size()> fonts{};
    /// Line height (ascent - descent) per em.
    float heightPerEm = 1.0f;
  };

  void AddFace(Face& face, std::string_view path);
  bool Upload();

  ImFontAtlas _atlas;
  Face _regular;
  Face _bold;
  GLuint _texture = 0;
};

}  // namespace engine::render
