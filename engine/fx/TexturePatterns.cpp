/*
 * Generates the built-in textures in code: small solid colours, and patterns computed pixel by
 * pixel. A pattern is a mask function giving 0 to 1, which Make turns into a grey level and an
 * alpha value. The mask functions divide by fractions of the side length, so they depend on
 * PatternSide to supply a multiple of 16. Names, IsBuiltin and Make read the same two tables, so a
 * new entry there is known to all three.
 */
#include "engine/fx/TexturePatterns.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {

constexpr glm::u8vec4 kOn{255, 255, 255, 255};
constexpr float kOffGrey = 96.0f;

// An integer hash, so the noise is the same on every machine and compiler.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y) {
  // Unsigned arithmetic wraps by the language's rules, which keeps the result the same everywhere;
  // signed ints would overflow with undefined behaviour.
  std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u;
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

// Eases 0 to 1 with zero slope at both ends (0.5 stays 0.5), so the noise shows no creases where
// lattice cells meet.
float Smooth(float t) {
  return t * t * (3.0f - 2.0f * t);
}

/// The pattern's mask at pixel (x, y) of an n × n texture, 0 (off) to 1 (on).
using MaskFn = float (*)(int x, int y, int n);

float Checker(int x, int y, int n) {
  // At n = 64 a cell is 8 pixels. A side below 8 would make it 0 and the division would fail.
  const int cell = n / 8;
  return ((x / cell + y / cell) % 2) == 0 ? 1.0f : 0.0f;
}

float Stripes(int x, int y, int n) {
  // At n = 64 the period is 16: pixels whose x + y leaves 0 to 7 are on, 8 to 15 off. The period
  // divides n, so the stripes join up when tiled.
  const int period = n / 4;
  return ((x + y) % period) < period / 2 ? 1.0f : 0.0f;
}

float Dots(int x, int y, int n) {
  const float cell = static_cast<float>(n / 4);
  // Distance is measured from pixel centres, hence the 0.5. At n = 64 a cell is 16 wide, so x = 0
  // gives -7.5 and x = 15 gives 7.5, and the radius is 4.8.
  const float dx = static_cast<float>(x % (n / 4)) + 0.5f - cell * 0.5f;
  const float dy = static_cast<float>(y % (n / 4)) + 0.5f - cell * 0.5f;
  const float radius = cell * 0.3f;
  // One pixel of soft edge.
  return std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
}

float Noise(int x, int y, int n) {
  constexpr int kLattice = 8;  // lattice points per side; wraps, so the noise tiles
  const float cell = static_cast<float>(n) / kLattice;
  const float fx = (static_cast<float>(x) + 0.5f) / cell;
  const float fy = (static_cast<float>(y) + 0.5f) / cell;
  const int ix = static_cast<int>(std::floor(fx));
  const int iy = static_cast<int>(std::floor(fy));
  const float tx = Smooth(fx - static_cast<float>(ix));
  const float ty = Smooth(fy - static_cast<float>(iy));
  auto at = [](int i, int j) {
    const auto u = static_cast<std::uint32_t>(((i % kLattice) + kLattice) % kLattice);
    const auto v = static_cast<std::uint32_t>(((j % kLattice) + kLattice) % kLattice);
    // Dropping 8 bits leaves 24, which a float holds exactly, so the value is at least 0 and below
    // 1.
    return static_cast<float>(Hash(u, v) >> 8) / static_cast<float>(1u << 24);
  };
  // Blends along x on the two lattice rows around the pixel, then along y between them. In the
  // last cell ix + 1 is 8, which `at` wraps to 0.
  const float a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
  const float b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
  return a + (b - a) * ty;
}

float Gradient(int /*x*/, int y, int n) {
  // Row 0 is the bottom, so the mask rises from 0 there to exactly 1 in the top row.
  return static_cast<float>(y) / static_cast<float>(n - 1);
}

float Zigzag(int x, int y, int n) {
  const int period = n / 4;
  // At n = 64 the tooth falls from 8 at x = 0 to 0 at x = 8 and climbs to 7 at x = 15, shifting
  // the bands up and down.
  const int tooth = std::abs((x % period) - period / 2);
  return ((y + tooth) % period) < period / 2 ? 1.0f : 0.0f;
}

float Rings(int x, int y, int n) {
  // Rings around the centre of each half-size cell; mirror-symmetric, so the cells meet cleanly.
  const int cell = n / 2;
  const float dx = static_cast<float>(x % cell) + 0.5f - static_cast<float>(cell) * 0.5f;
  const float dy = static_cast<float>(y % cell) + 0.5f - static_cast<float>(cell) * 0.5f;
  // At n = 64 a cell is 32 and a band 4 pixels: distances below 4 are on, 4 up to 8 off, and so
  // on.
  const float band = static_cast<float>(cell) / 8.0f;
  return static_cast<int>(std::sqrt(dx * dx + dy * dy) / band) % 2 == 0 ? 1.0f : 0.0f;
}

struct Solid {
  const char* name;
  glm::u8vec4 colour;
};
constexpr Solid kSolids[] = {{"white", {255, 255, 255, 255}},
                             {"black", {0, 0, 0, 255}},
                             {"clear", {0, 0, 0, 0}},
                             {"grey", {128, 128, 128, 255}}};

struct Pattern {
  const char* name;
  MaskFn mask;
};
constexpr Pattern kPatterns[] = {{"checker", Checker}, {"stripes", Stripes},   {"dots", Dots},
                                 {"noise", Noise},     {"gradient", Gradient}, {"zigzag", Zigzag},
                                 {"rings", Rings}};

int PatternSide(int size) {
  // Rounds to the nearest multiple of 16, halves upward: 100 gives 96, 120 gives 128, and anything
  // under 16 gives 16.
  const int rounded = (std::clamp(size, 16, Texture::kMaxSize) + 8) / 16 * 16;
  return std::min(rounded, Texture::kMaxSize);
}

}  // namespace

const std::vector<std::string>& TexturePatterns::Names() {
  // Built on the first call and shared afterwards, with the solids before the patterns.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const Solid& s : kSolids)
      all.emplace_back(s.name);
    for (const Pattern& p : kPatterns)
      all.emplace_back(p.name);
    return all;
  }();
  return names;
}

bool TexturePatterns::IsBuiltin(std::string_view name) {
  const auto& names = Names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool TexturePatterns::Make(std::string_view name, Texture& out, int size) {
  for (const Solid& s : kSolids) {
    if (name == s.name) {
      // Replaces the whole texture, so sampling settings and path that `out` had before are lost;
      // patterns do the same below.
      out = Texture(kSolidSize, kSolidSize, s.colour);
      out.SetName(s.name);
      return true;
    }
  }
  for (const Pattern& p : kPatterns) {
    if (name != p.name) continue;
    const int n = PatternSide(size);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * 4);
    std::size_t i = 0;
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        const float m = p.mask(x, y, n);
        // Mask 0 gives grey 96 with alpha 0, mask 1 gives 255 with alpha 255, and 0.5 gives 176
        // with alpha 128.
        const auto grey = static_cast<std::uint8_t>(std::lround(kOffGrey + (kOn.r - kOffGrey) * m));
        rgba[i++] = grey;
        rgba[i++] = grey;
        rgba[i++] = grey;
        rgba[i++] = static_cast<std::uint8_t>(std::lround(255.0f * m));
      }
    }
    Texture texture;
    // Cannot be refused: PatternSide keeps n within the limits and rgba was sized for n x n
    // pixels.
    texture.SetPixels(n, n, std::move(rgba));
    texture.SetName(p.name);
    out = std::move(texture);
    return true;
  }
  // An unknown name leaves `out` untouched.
  return false;
}

}  // namespace engine
