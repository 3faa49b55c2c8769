#pragma once
// TextureLibrary: one world's textures: the built-in ones (made on first use) and PNG files from
// the content folder (loaded once each). It owns them for the life of the world, so a
// `const Texture*` from here stays valid as long as the world does.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/fx/Texture.h"
#include "engine/scene/World.h"

namespace engine {

class TextureLibrary final : public WorldService {
 public:
  explicit TextureLibrary(World& world);
  ~TextureLibrary() override;

  /// The built-in texture `name` (see TexturePatterns). An unknown name gives an error line and
  /// fallback().
  const Texture& Builtin(std::string_view name);
  /// The PNG at content path `path` (below the asset store's root). A missing or bad file gives
  /// an error line (the first time it is asked for) and fallback().
  const Texture& Load(std::string_view path);
  /// A built-in name, or a content path ending in ".png"; nullptr with `error` set (and no log
  /// line) when it cannot be had. File readers use this to refuse the file.
  const Texture* Find(std::string_view nameOrPath, std::string& error);

  /// Solid magenta: what is shown in place of a texture that could not be loaded.
  const Texture& fallback() const { return *_fallback; }

 private:
  const Texture* LoadFile(std::string_view path, std::string& error, bool& failedBefore);

  World& _world;
  std::unique_ptr<Texture> _fallback;
  std::unordered_map<std::string, std::unique_ptr<Texture>> _builtins;
  // Keyed by the file's full path, so a changed content root never serves a stale file.
  std::unordered_map<std::string, std::unique_ptr<Texture>> _files;
  std::unordered_map<std::string, std::string> _failed;
};

}  // namespace engine
