#pragma once
// UiSprites: the textures screen images name by their sprite (a built-in texture name or a
// content path to a PNG), and their GL copies.
//
// Names resolve once per world through its TextureLibrary: the book is itself a service of that
// world, so the texture pointers it keeps die with the textures. A name that resolves to nothing
// is reported once (a warning) and the image draws as its plain colour.
//
// GL copies are kept by the pass, by texture, and uploaded again when the texture's version
// changes (versions never repeat in a run, so a texture at a reused address is uploaded afresh).
//
// Internal to the renderer: includes Dear ImGui.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include <GLES3/gl3.h>
#include <imgui.h>

#include "engine/scene/World.h"

namespace engine {
class Texture;
}

namespace engine::render {

class UiSpriteBook final : public WorldService {
 public:
  explicit UiSpriteBook(World& world) : _world(world) {}

  /// The texture named `sprite`, or nullptr (reported the first time) when there is none.
  const Texture* Find(std::string_view sprite);

 private:
  World& _world;
  std::map<std::string, const Texture*, std::less<>> _found;
};

class UiTextureUploads {
 public:
  UiTextureUploads() = default;
  ~UiTextureUploads();
  UiTextureUploads(const UiTextureUploads&) = delete;
  UiTextureUploads& operator=(const UiTextureUploads&) = delete;

  /// The GL texture showing `texture` as it is now (needs a current GL context); 0 for an empty
  /// texture. Sampled clamped to the edges, without mipmaps.
  ImTextureID Get(const Texture& texture);

 private:
  struct Upload {
    GLuint name = 0;
    std::uint64_t version = 0;
  };
  std::unordered_map<const Texture*, Upload> _uploads;
};

}  // namespace engine::render
