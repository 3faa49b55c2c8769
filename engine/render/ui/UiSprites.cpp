/*
 * Turns a sprite name into a texture, and a texture into a GL name that ImGui lists can carry.
 * Both steps are cached: the lookup for the book's lifetime, the GL copy until the texture's
 * version changes. An upload puts back the texture binding and unpack alignment it found.
 */
#include "engine/render/ui/UiSprites.h"

#include "engine/core/Log.h"
#include "engine/fx/Texture.h"
#include "engine/fx/TextureLibrary.h"

namespace engine::render {

const Texture* UiSpriteBook::Find(std::string_view sprite) {
  if (const auto it = _found.find(sprite); it != _found.end()) return it->second;
  std::string error;
  const Texture* texture = _world.Service<TextureLibrary>().Find(sprite, error);
  if (texture == nullptr) {
    Log::Warning("UI sprite " + error + "; drawing its image as a plain colour");
  }
  // Null is stored too, so a failed name is neither searched for nor warned about again.
  _found.emplace(std::string(sprite), texture);
  return texture;
}

UiTextureUploads::~UiTextureUploads() {
  for (const auto& [texture, upload] : _uploads)
    glDeleteTextures(1, &upload.name);
}

ImTextureID UiTextureUploads::Get(const Texture& texture) {
  if (texture.width() <= 0 || texture.height() <= 0) return ImTextureID{};
  Upload& upload = _uploads[&texture];
  const auto id = [&] {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(upload.name));
  };
  // A new entry has name 0, which forces the first upload whatever the texture's version is.
  if (upload.name != 0 && upload.version == texture.version()) return id();

  GLint previous = 0;
  GLint previousAlignment = 4;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
  // A changed texture keeps its GL name, so ids already handed out stay valid and show the new
  // pixels.
  if (upload.name == 0) glGenTextures(1, &upload.name);
  glBindTexture(GL_TEXTURE_2D, upload.name);
  const GLint filter = texture.filterMode() == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  // A UI image shows its texture once, stretched: repeating would bleed the far edge in.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // rows of 4-byte pixels: any width is aligned to 4
  // Storage is specified afresh each time, so a new version may differ in size.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, texture.pixels().data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  upload.version = texture.version();
  return id();
}

}  // namespace engine::render
