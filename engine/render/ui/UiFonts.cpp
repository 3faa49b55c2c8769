#include "engine/render/ui/UiFonts.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stb_truetype.h>

#include "engine/core/CappedRead.h"
#include "engine/core/Log.h"

namespace engine::render {
namespace {

// Latin-1 plus the dashes, quotes, bullet, ellipsis and euro sign texts tend to use.
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x2013, 0x2026, 0x20AC, 0x20AC, 0};

std::string BoldPathOf(std::string_view regularPath) {
  std::string path(regularPath);
  const std::size_t dot = path.rfind('.');
  path.insert(dot == std::string::npos ? path.size() : dot, "-Bold");
  return path;
}

// Far above any real face; a font is a content file like any other.
constexpr std::size_t kMaxFontBytes = 32u << 20;

bool ReadFile(const std::string& path, std::vector<unsigned char>& out) {
  std::string bytes;
  std::string why;
  if (!ReadCapped(path, kMaxFontBytes, bytes, why)) return false;
  out.assign(bytes.begin(), bytes.end());
  return !out.empty();
}

}  // namespace

UiFonts::~UiFonts() {
  if (_texture != 0) glDeleteTextures(1, &_texture);
}

void UiFonts::AddFace(Face& face, std::string_view path) {
  const std::string file(path);
  stbtt_fontinfo info{};
  const bool read = ReadFile(file, face.file);
  const bool parsed = read && stbtt_InitFont(&info, face.file.data(),
                                             stbtt_GetFontOffsetForIndex(face.file.data(), 0)) != 0;
  if (!parsed) {
    Log::Error("UI font '" + file + "' " + (read ? "is damaged" : "cannot be read") +
               "; using the built-in font");
    face.file.clear();
    face.heightPerEm = 1.0f;
    face.fonts.fill(_atlas.AddFontDefault());
    return;
  }
  face.heightPerEm =
      stbtt_ScaleForMappingEmToPixels(&info, 1.0f) / stbtt_ScaleForPixelHeight(&info, 1.0f);
  for (std::size_t i = 0; i < kBakedEmPixels.size(); ++i) {
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;  // the face keeps the file; both faces share nothing
    // Horizontal oversampling sharpens small glyphs only; the larger sizes would just triple
    // their share of the atlas.
    config.OversampleH = i == 0 ? 2 : 1;
    config.OversampleV = 1;
    face.fonts[i] =
        _atlas.AddFontFromMemoryTTF(face.file.data(), static_cast<int>(face.file.size()),
                                    kBakedEmPixels[i] * face.heightPerEm, &config, kGlyphRanges);
  }
}

bool UiFonts::Load(std::string_view regularPath) {
  _atlas.Clear();
  _atlas.Flags |= ImFontAtlasFlags_NoMouseCursors | ImFontAtlasFlags_NoBakedLines;
  // 2048 is the largest texture every GLES 3.0 device takes; the faces fill about 2048 x 2048.
  _atlas.TexDesiredWidth = 2048;
  _atlas.TexGlyphPadding = kGlyphPadding;
  AddFace(_regular, regularPath);
  AddFace(_bold, BoldPathOf(regularPath));
  if (!_atlas.Build()) {
    Log::Error("UI fonts cannot be baked");
    return false;
  }
  return Upload();
}

bool UiFonts::Upload() {
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  _atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
  if (pixels == nullptr || width <= 0 || height <= 0) return false;
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  if (width > largest || height > largest) {
    Log::Error("UI font atlas of " + std::to_string(width) + "x" + std::to_string(height) +
               " exceeds this GPU's largest texture (" + std::to_string(largest) + ")");
    return false;
  }

  GLint previousTexture = 0;
  GLint previousAlignment = 4;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
  if (_texture == 0) glGenTextures(1, &_texture);
  glBindTexture(GL_TEXTURE_2D, _texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
#ifdef __EMSCRIPTEN__
  // WebGL 2 has no texture swizzle: the same white texels with their alpha, spelled out.
  const std::size_t texels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<unsigned char> rgba(texels * 4, 255);
  for (std::size_t i = 0; i < texels; ++i)
    rgba[i * 4 + 3] = pixels[i];
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data());
#else
  // One byte per texel, read as white with that alpha: the shader treats it like any RGBA image.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
#endif
  glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
  _atlas.SetTexID(textureId());
  _atlas.ClearTexData();  // the GL copy is all that is drawn from
  return true;
}

UiFonts::Choice UiFonts::Choose(bool bold, float emPixels) const {
  const Face& face = bold ? _bold : _regular;
  // Up to this much upscaling of a smaller size beats halving a larger one.
  constexpr float kUpscaleTolerance = 1.15f;
  std::size_t pick = kBakedEmPixels.size() - 1;
  for (std::size_t i = 0; i < kBakedEmPixels.size(); ++i) {
    if (kBakedEmPixels[i] * kUpscaleTolerance >= emPixels) {
      pick = i;
      break;
    }
  }
  ImFont* font = face.fonts[pick];
  if (font == nullptr) return {};
  return {font, emPixels * face.heightPerEm, font->FontSize / face.heightPerEm};
}

ImTextureID UiFonts::textureId() const {
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(_texture));
}

}  // namespace engine::render
