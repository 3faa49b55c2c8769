#pragma once
// TexturePatterns: the built-in textures, made in code. The same name and size always give the
// same pixels, on every machine.
//
// Solids: "white", "black" (opaque), "clear" (transparent black), "grey".
// Patterns, for the nails' texture layers: "checker", "stripes", "dots", "noise", "gradient",
// "zigzag", "rings". A pattern is a mask: where it is on, pixels are opaque white; where it is
// off they are grey and fully transparent. As a base layer it shows white on grey (tinted by
// the material's colour); as an overlay only the "on" parts cover what lies below. Patterns tile.
#include <string>
#include <string_view>
#include <vector>

#include "engine/fx/Texture.h"

namespace engine {

class TexturePatterns {
 public:
  TexturePatterns() = delete;

  /// Side of the built-in patterns, in pixels.
  static constexpr int kPatternSize = 64;
  /// Side of the built-in solids.
  static constexpr int kSolidSize = 4;

  /// Every built-in name: the solids, then the patterns.
  static const std::vector<std::string>& Names();
  static bool IsBuiltin(std::string_view name);
  /// Fills `out` with the texture `name`: patterns at `size` × `size` (size a multiple of 16, at
  /// least 16, else the nearest such), solids at kSolidSize. Named, repeating and bilinear. false
  /// for a name that is not built in.
  static bool Make(std::string_view name, Texture& out, int size = kPatternSize);
};

}  // namespace engine
