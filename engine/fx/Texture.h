#pragma once
// Texture: an RGBA8 image on the CPU, with how it is sampled. The GLES renderer uploads the
// pixels as they are and uploads again whenever version() changes.
//
// Rows run from the bottom up: pixel (0, 0) is the lower-left corner, at uv (0, 0), which is
// where GL expects the first row. PNG files store the top row first; loading flips them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.h"

namespace engine {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Repeat, Clamp, Mirror };

class Texture {
 public:
  /// The largest width or height accepted (a bigger file is refused before it is decoded).
  static constexpr int kMaxSize = 4096;

  /// An empty texture (0 × 0).
  Texture();
  /// width × height pixels of `fill`. A size outside 1..kMaxSize gives an error line and a
  /// 1 × 1 texture.
  Texture(int width, int height, glm::u8vec4 fill = {255, 255, 255, 255});

  int width() const { return _width; }
  int height() const { return _height; }
  /// 4 bytes (r, g, b, a) per pixel, row by row from the bottom.
  const std::vector<std::uint8_t>& pixels() const { return _pixels; }
  /// The pixel at (x, y), with coordinates clamped to the edges; (0, 0, 0, 0) when empty.
  glm::u8vec4 GetPixel(int x, int y) const;
  /// Sets one pixel; (x, y) must lie inside the texture.
  void SetPixel(int x, int y, glm::u8vec4 colour);
  /// Replaces size and pixels (4 bytes each, bottom row first). A size outside 1..kMaxSize or
  /// a byte count that does not match is refused with an error line, leaving the texture as it
  /// was.
  bool SetPixels(int width, int height, std::vector<std::uint8_t> rgba);

  FilterMode filterMode() const { return _filterMode; }
  void SetFilterMode(FilterMode mode);
  WrapMode wrapMode() const { return _wrapMode; }
  void SetWrapMode(WrapMode mode);
  bool mipmaps() const { return _mipmaps; }
  void SetMipmaps(bool mipmaps);

  /// A built-in texture's name ("checker"), or a file's name without folder and extension.
  const std::string& name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  /// The content path of the PNG it was loaded from; empty for textures made in code.
  const std::string& path() const { return _path; }

  /// Changes with every change of pixels or sampling; never the same for two different states
  /// in one run, so the renderer may cache an upload by it.
  std::uint64_t version() const { return _version; }

  /// Decodes a PNG (any colour type, made RGBA8). false, with `error` set and `out` untouched,
  /// when the bytes are not a PNG this can read or the image is larger than kMaxSize.
  static bool DecodePng(const std::uint8_t* data, std::size_t size, Texture& out,
                        std::string& error);

 private:
  friend class TextureLibrary;
  void Touch();

  int _width = 0;
  int _height = 0;
  std::vector<std::uint8_t> _pixels;
  FilterMode _filterMode = FilterMode::Bilinear;
  WrapMode _wrapMode = WrapMode::Repeat;
  bool _mipmaps = true;
  std::string _name;
  std::string _path;
  std::uint64_t _version = 0;
};

/// Textures in files: a built-in name ("checker", see TexturePatterns) or the content path of a
/// PNG ("textures/nail.png"); null or "" for none. A missing or bad PNG refuses the file.
template <>
struct FieldCodec<const Texture*> {
  static std::string TypeName() { return "texture"; }
  static bool Read(const nlohmann::json& j, const Texture*& out, ReadContext& ctx);
  static nlohmann::json Write(const Texture* v);
};

}  // namespace engine
