#pragma once
// AssetStore: the content folder of one world. Loads JSON files, data assets and object templates
// by content-relative path, once each, and keeps them for the run.
//
// Paths are always inside the content folder: absolute paths and ".." are refused, so a level
// file cannot make the game read anything else.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace engine {

class ObjectTemplate;

class AssetStore : public WorldService {
 public:
  /// The largest content file read, in bytes; larger ones are refused, never slurped.
  static constexpr std::size_t kMaxFileBytes = 16u << 20;

  explicit AssetStore(World& world);
  ~AssetStore() override;

  /// Where content paths start ("content" below the working folder until set).
  const std::filesystem::path& root() const { return _root; }
  void SetRoot(std::filesystem::path root);

  /// The size and depth limits of content files, for any parser that reads them (false with
  /// `error` naming `path` when `text` breaks one).
  static bool CheckJsonLimits(const std::string& text, const std::string& path, std::string& error);
  /// Parses JSON text as content files are parsed (size and depth limits); false with `error`
  /// (which names `path`) when it is refused.
  static bool ParseJson(const std::string& text, const std::string& path, nlohmann::json& out,
                        std::string& error);
  /// The parsed file (cached), or nullptr with `error` set.
  const nlohmann::json* ReadJson(std::string_view path, std::string& error);
  /// Queues for reading ahead the template files a build of `node` reads (templates it names,
  /// and those they name). ReadAhead parses one of them a call, so the work spreads over frames.
  void QueueReadAhead(const nlohmann::json& node);
  /// Parses the next queued file not read yet and queues the templates it names; false when none
  /// is left. A file that cannot be read is passed over quietly: the build that needs it says why.
  bool ReadAhead();
  /// The asset in `path`, which must be a `type` (or, for ObjectTemplate, any object file).
  const Asset* Load(std::string_view path, std::type_index type, std::string& error);

  /// The asset of type T, or nullptr with an error line.
  template <class T>
  const T* Load(std::string_view path) {
    std::string error;
    const Asset* asset = Load(path, std::type_index(typeid(T)), error);
    if (asset == nullptr) Log::Error(error);
    return static_cast<const T*>(asset);
  }
  /// A built-in resource by name: the asset in "resources/<name>.json".
  template <class T>
  const T* LoadResource(std::string_view name) {
    return Load<T>("resources/" + std::string(name) + ".json");
  }

  /// A content path made safe and canonical ("levels/./a.json" -> "levels/a.json"), or empty
  /// with `error` set when it leaves the content folder.
  static std::string NormalizePath(std::string_view path, std::string& error);

  World& world() const { return _world; }

 private:
  struct Loaded {
    std::unique_ptr<Asset> asset;
    void (*destroy)(void*) = nullptr;
  };

  // Looked up by the path as written first: a stored path is already canonical, and a level
  // names the same few assets thousands of times.
  struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view path) const {
      return std::hash<std::string_view>{}(path);
    }
  };
  template <class T>
  using PathMap = std::unordered_map<std::string, T, PathHash, std::equal_to<>>;

  World& _world;
  std::filesystem::path _root;
  PathMap<std::unique_ptr<nlohmann::json>> _json;
  PathMap<std::unique_ptr<Asset>> _assets;
  std::unordered_map<std::string, int> _loading;  // cycle guard while an asset loads its fields
  std::vector<std::string> _readAhead;            // template files to parse before they are built
};

}  // namespace engine
