/*
 * Finds textures by built-in name or PNG path, making or loading them on first request and keeping
 * them for later ones. A name's ending decides the route: ".png" goes to LoadFile, the rest to the
 * pattern maker. Find reports failure to its caller, while Builtin and Load log it and hand out
 * the fallback. Textures sit behind unique_ptr, so their addresses hold when the maps grow.
 */
#include "engine/fx/TextureLibrary.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/AssetStore.h"
#include "engine/core/CappedRead.h"
#include "engine/core/Log.h"
#include "engine/fx/TexturePatterns.h"

namespace engine {
namespace {

// A texture file bigger than this is a mistake (4096² RGBA compresses far below it).
constexpr std::size_t kMaxFileBytes = 32u << 20;

// Compares in lower case, so "Arrow.PNG" counts as a file too. The cast to unsigned char is needed
// because tolower is undefined for negative values.
bool EndsWithPng(std::string_view s) {
  if (s.size() < 4) return false;
  std::string tail(s.substr(s.size() - 4));
  for (char& c : tail)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".png";
}

}  // namespace

TextureLibrary::TextureLibrary(World& world)
    : _world(world), _fallback(std::make_unique<Texture>(4, 4, glm::u8vec4{255, 0, 255, 255})) {
  // Named and filtered like any other texture; Point sampling keeps its flat colour free of
  // blending.
  _fallback->SetName("missing");
  _fallback->SetFilterMode(FilterMode::Point);
}

TextureLibrary::~TextureLibrary() = default;

const Texture& TextureLibrary::Builtin(std::string_view name) {
  std::string error;
  // Without this test Find would load the file, and Builtin would quietly accept paths.
  if (!EndsWithPng(name)) {
    if (const Texture* t = Find(name, error)) return *t;
  } else {
    error = std::string(name) + " is a file; use Load for PNG files";
  }
  Log::Error("TextureLibrary: " + error);
  return *_fallback;
}

const Texture& TextureLibrary::Load(std::string_view path) {
  std::string error;
  bool failedBefore = false;
  if (const Texture* t = LoadFile(path, error, failedBefore)) return *t;
  if (!failedBefore) Log::Error(error);  // one line per bad file, however often it is asked for
  return *_fallback;
}

const Texture* TextureLibrary::Find(std::string_view nameOrPath, std::string& error) {
  if (EndsWithPng(nameOrPath)) {
    bool failedBefore = false;
    return LoadFile(nameOrPath, error, failedBefore);
  }
  const std::string name(nameOrPath);
  if (const auto it = _builtins.find(name); it != _builtins.end()) return it->second.get();
  // Made aside and stored only on success, so an unknown name leaves no empty entry in the map.
  auto texture = std::make_unique<Texture>();
  if (!TexturePatterns::Make(name, *texture)) {
    std::string known;
    for (const std::string& n : TexturePatterns::Names())
      known += (known.empty() ? "" : ", ") + n;
    error = "no built-in texture '" + name + "' (built-in: " + known + "; files end in .png)";
    return nullptr;
  }
  return _builtins.emplace(name, std::move(texture)).first->second.get();
}

const Texture* TextureLibrary::LoadFile(std::string_view rawPath, std::string& error,
                                        bool& failedBefore) {
  std::string pathError;
  const std::string path = AssetStore::NormalizePath(rawPath, pathError);
  // An empty result means the path was refused, and the reason is in pathError.
  if (path.empty()) {
    error = pathError;
    return nullptr;
  }
  const std::filesystem::path file = _world.Service<AssetStore>().root() / path;
  const std::string key = file.string();
  if (const auto it = _files.find(key); it != _files.end()) return it->second.get();
  // A file that failed is not read again by this library; the stored message is returned and
  // failedBefore tells Load to stay silent.
  if (const auto it = _failed.find(key); it != _failed.end()) {
    error = it->second;
    failedBefore = true;
    return nullptr;
  }

  // Records the reason under the same key the lookup above uses, so the next request stops there.
  auto fail = [&](const std::string& why) -> const Texture* {
    error = path + ": " + why;
    _failed.emplace(key, error);
    return nullptr;
  };
  std::string bytes;
  std::string why;
  if (!ReadCapped(file, kMaxFileBytes, bytes, why)) return fail(why);

  auto texture = std::make_unique<Texture>();
  std::string decodeError;
  if (!Texture::DecodePng(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                          *texture, decodeError)) {
    return fail(decodeError);
  }
  // The content path is kept rather than the full one, so what is written to files does not depend
  // on where the root lies. "textures/nail.png" gets the name "nail".
  texture->_path = path;
  texture->_name = std::filesystem::path(path).stem().string();
  return _files.emplace(key, std::move(texture)).first->second.get();
}

}  // namespace engine
