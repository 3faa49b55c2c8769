/*
 * Holds an RGBA8 image with its sampling settings, decodes PNG bytes into one, and reads and
 * writes texture references in JSON. Changes to pixels or sampling end in Touch, which takes a new
 * version from a counter shared by all textures. Sizes are checked before pixels are stored, and
 * the index arithmetic relies on the buffer matching width and height. The JSON side resolves
 * names through the world's TextureLibrary and does not create textures itself.
 */
#include "engine/fx/Texture.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

#include <stb_image.h>

#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/fx/TextureLibrary.h"

namespace engine {
namespace {

// One counter serves every texture, so two textures that were changed separately cannot end up
// with equal versions. It counts from 1, which leaves 0 unused.
std::uint64_t NextVersion() {
  static std::uint64_t counter = 0;
  return ++counter;
}

bool SizeOk(int width, int height) {
  return width >= 1 && height >= 1 && width <= Texture::kMaxSize && height <= Texture::kMaxSize;
}

std::string SizeText(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

Texture::Texture() : _version(NextVersion()) {}

Texture::Texture(int width, int height, glm::u8vec4 fill) : _version(NextVersion()) {
  if (!SizeOk(width, height)) {
    Log::Error("Texture: size " + SizeText(width, height) + " is outside 1 to " +
               std::to_string(kMaxSize) + "; made 1 x 1");
    // A constructor has no result to report failure with, so a bad size still yields a usable
    // texture of one pixel in the fill colour.
    width = height = 1;
  }
  _width = width;
  _height = height;
  _pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::size_t i = 0; i < _pixels.size(); i += 4) {
    _pixels[i + 0] = fill.r;
    _pixels[i + 1] = fill.g;
    _pixels[i + 2] = fill.b;
    _pixels[i + 3] = fill.a;
  }
}

void Texture::Touch() {
  _version = NextVersion();
}

glm::u8vec4 Texture::GetPixel(int x, int y) const {
  // Needed before the clamps: with width 0 the upper bound would be -1, below the lower bound,
  // which std::clamp does not allow.
  if (_pixels.empty()) return {0, 0, 0, 0};
  x = std::clamp(x, 0, _width - 1);
  y = std::clamp(y, 0, _height - 1);
  // In a texture 4 pixels wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36. The casts come
  // first so the product is worked out in size_t.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) +
                         static_cast<std::size_t>(x)) *
                        4;
  return {_pixels[i], _pixels[i + 1], _pixels[i + 2], _pixels[i + 3]};
}

void Texture::SetPixel(int x, int y, glm::u8vec4 colour) {
  assert(x >= 0 && y >= 0 && x < _width && y < _height &&
         "Texture::SetPixel outside the texture: check against width() and height()");
  // Where asserts are compiled out, a pixel outside is ignored and the version stays as it was.
  if (x < 0 || y < 0 || x >= _width || y >= _height) return;
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) +
                         static_cast<std::size_t>(x)) *
                        4;
  std::memcpy(&_pixels[i], &colour[0], 4);
  // Each pixel set takes a new version; to change many at once, SetPixels does it with one.
  Touch();
}

bool Texture::SetPixels(int width, int height, std::vector<std::uint8_t> rgba) {
  if (!SizeOk(width, height)) {
    Log::Error("Texture '" + _name + "': size " + SizeText(width, height) + " is outside 1 to " +
               std::to_string(kMaxSize));
    return false;
  }
  // A 2 x 3 image needs 24 bytes. Both checks come before the first assignment, so a refusal
  // leaves size, pixels and version alone.
  const std::size_t wanted = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  if (rgba.size() != wanted) {
    Log::Error("Texture '" + _name + "': " + std::to_string(rgba.size()) + " bytes given for " +
               SizeText(width, height) + " pixels (" + std::to_string(wanted) + " wanted)");
    return false;
  }
  _width = width;
  _height = height;
  _pixels = std::move(rgba);
  Touch();
  return true;
}

void Texture::SetFilterMode(FilterMode mode) {
  // Setting the mode it already has must not change the version, or the renderer would upload the
  // same pixels again.
  if (mode == _filterMode) return;
  _filterMode = mode;
  Touch();
}

void Texture::SetWrapMode(WrapMode mode) {
  if (mode == _wrapMode) return;
  _wrapMode = mode;
  Touch();
}

void Texture::SetMipmaps(bool mipmaps) {
  if (mipmaps == _mipmaps) return;
  _mipmaps = mipmaps;
  Touch();
}

bool Texture::DecodePng(const std::uint8_t* data, std::size_t size, Texture& out,
                        std::string& error) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The length is tested before memcmp reads the eight signature bytes.
  if (data == nullptr || size < sizeof kSignature ||
      std::memcmp(data, kSignature, sizeof kSignature) != 0) {
    error = "is not a PNG file";
    return false;
  }
  // The decoder takes the length as an int, so a longer buffer is refused before the cast below
  // could change its value.
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    error = "is too large";
    return false;
  }
  const int length = static_cast<int>(size);
  int width = 0;
  int height = 0;
  int channels = 0;
  // The decoder's header check gives up on big images as "unknown image type": name the size
  // from the IHDR chunk (always first) ourselves.
  if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
    // PNG stores numbers with the high byte first: 00 00 10 00 reads as 4096. Width sits at byte
    // 16 and height at byte 20, which is why 24 bytes must be present.
    const auto be32 = [&](std::size_t at) {
      return (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
             (std::uint32_t{data[at + 2]} << 8) | std::uint32_t{data[at + 3]};
    };
    const std::uint32_t w = be32(16);
    const std::uint32_t h = be32(20);
    // Caps the value at the largest int, so 0xFFFFFFFF stays a huge size instead of turning
    // negative in the message.
    const auto side = [](std::uint32_t v) {
      return static_cast<int>(std::min<std::uint32_t>(v, std::numeric_limits<int>::max()));
    };
    if (!SizeOk(side(w), side(h))) {
      error = "is " + SizeText(side(w), side(h)) + " pixels; textures are 1 to " +
              std::to_string(kMaxSize) + " on a side";
      return false;
    }
  }
  // Read the header first: a hostile file must not make us allocate a huge image.
  if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) {
    error = std::string("cannot be decoded (") + stbi_failure_reason() + ")";
    return false;
  }
  // The check above is skipped when IHDR is not found at byte 12, so the size the decoder reports
  // is held to the same limits.
  if (!SizeOk(width, height)) {
    error = "is " + SizeText(width, height) + " pixels; textures are 1 to " +
            std::to_string(kMaxSize) + " on a side";
    return false;
  }
  // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count and
  // is not used further. The buffer belongs to the decoder and must go back through
  // stbi_image_free.
  stbi_uc* decoded = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
  if (decoded == nullptr) {
    error = std::string("cannot be decoded (") + stbi_failure_reason() + ")";
    return false;
  }
  // For an image 3 rows high, decoded row 0 lands in row 2, row 1 stays, and row 2 lands in row 0.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    // PNG rows run top down; ours bottom up.
    std::memcpy(&pixels[static_cast<std::size_t>(height - 1 - row) * rowBytes],
                decoded + static_cast<std::size_t>(row) * rowBytes, rowBytes);
  }
  stbi_image_free(decoded);
  // No failure is reported past this point, so `out` is written only here. Its name, path and
  // sampling settings are kept.
  out._width = width;
  out._height = height;
  out._pixels = std::move(pixels);
  out.Touch();
  return true;
}

bool FieldCodec<const Texture*>::Read(const nlohmann::json& j, const Texture*& out,
                                      ReadContext& ctx) {
  if (j.is_null()) {
    out = nullptr;
    return true;
  }
  if (!j.is_string())
    return ctx.Fail("expected a texture name or the path of a PNG, got " + JsonKind(j));
  const std::string value = j.get<std::string>();
  if (value.empty()) {
    out = nullptr;
    return true;
  }
  // Null and empty values were settled above, so they can be read even without an asset store; a
  // real name needs one to reach the world.
  if (ctx.assets == nullptr) return ctx.Fail("textures cannot be named here ('" + value + "')");
  std::string error;
  const Texture* texture = ctx.assets->world().Service<TextureLibrary>().Find(value, error);
  // On failure `out` keeps its earlier value and the library's message goes to the reader.
  if (texture == nullptr) return ctx.Fail(error);
  out = texture;
  return true;
}

nlohmann::json FieldCodec<const Texture*>::Write(const Texture* v) {
  if (v == nullptr) return nullptr;
  // The path goes first because a file texture's name has lost its folder and extension and would
  // be looked up as a built-in.
  return v->path().empty() ? v->name() : v->path();
}

}  // namespace engine
