#pragma once
// RemoteSettings: the world's remote settings client. The game configures it, gives it the
// environment id, fetches once at start-up and then reads typed values with its own defaults.
//
// A fetch always completes, on the main thread: OnFetchCompleted is raised from the Input stage
// of the first frame after the answer is in (the next frame when offline). The values read by
// the getters change only then, all at once. Fresh values come from the server (Remote) and are
// cached in the data folder as they came; without them the cache serves (Cached), and without a
// usable cache the shipped defaults do (Default). Fresh or cached values are laid over the shipped
// defaults, read anew at every fetch: a key they lack keeps its shipped value.
//
// The wire: a POST of {"userAttributes": {...}, "appAttributes": {...}} to the URL with the
// environment id as the query parameter "environmentId"; the answer must be status 200 with a
// JSON object of key -> value.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Event.h"
#include "engine/scene/World.h"

namespace engine {

/// Where the values of the last completed fetch came from (numbers as game data uses them).
enum class ConfigOrigin { Default = 0, Cached = 1, Remote = 2 };

struct RemoteSettingsOptions {
  /// Where configurations are fetched from (http:// or https://); empty: offline.
  std::string url;
  /// Seconds a fetch may take, from connecting to the last byte.
  float timeout = 3.0f;
  /// The last good remote configuration (in the data folder); empty: nothing is cached.
  std::filesystem::path cacheFile;
  /// The shipped defaults (content/remote_defaults.json).
  std::filesystem::path defaultsFile;
  /// A larger payload, cache or defaults file is refused as malformed.
  std::size_t maxBodyBytes = std::size_t{1} << 20;
};

class RemoteSettings final : public WorldService, public WorldSystem {
 public:
  explicit RemoteSettings(World& world);
  /// Gives up a running fetch (its completion is never raised) and waits for its thread.
  ~RemoteSettings() override;

  /// Sets where and how later fetches run (a running one keeps its options). Bad values are
  /// reported and replaced by the defaults of RemoteSettingsOptions.
  void Configure(RemoteSettingsOptions options);
  const RemoteSettingsOptions& options() const { return _options; }
  /// The environment id sent with later fetches; empty sends none.
  void SetEnvironmentID(std::string environmentId) { _environmentId = std::move(environmentId); }
  const std::string& environmentId() const { return _environmentId; }

  /// Starts a fetch sending the two attribute objects (null counts as {}). Completes in a later
  /// frame. While one runs, another call is refused with a warning line (the running one answers).
  void FetchConfigs(const nlohmann::json& userAttributes, const nlohmann::json& appAttributes);
  /// From FetchConfigs until its completion is raised.
  bool isFetching() const { return _fetching; }
  /// The origin of the values the getters read (Default before any completion).
  ConfigOrigin origin() const { return _origin; }
  /// Raised on the main thread, once per fetch, after the new values are in place.
  Event<ConfigOrigin> OnFetchCompleted;

  // Reads of the application configuration. An absent key gives the caller's default and writes
  // no line (the game's own getters say what a missing key means to them).
  bool HasKey(std::string_view key) const;
  /// An integer (a whole-numbered float too); a number past the int range gives `defaultValue`
  /// with a warning line; any other value gives 0.
  int GetInt(std::string_view key, int defaultValue) const;
  /// Any number; past the float range `defaultValue` with a warning line; any other value gives
  /// `defaultValue`.
  float GetFloat(std::string_view key, float defaultValue) const;
  /// A string; any other value gives "".
  std::string GetString(std::string_view key, std::string_view defaultValue) const;
  /// A boolean; any other value gives false.
  bool GetBool(std::string_view key, bool defaultValue) const;
  /// The value as JSON text, except that a string gives its raw text (a JSON document kept in a
  /// string comes out as that document).
  std::string GetJson(std::string_view key, std::string_view defaultValue) const;
  /// Every key, in the order of the document the values came from.
  std::vector<std::string> GetKeys() const;
  /// The value as display text: strings without quotes, numbers and booleans as text, objects
  /// and arrays as JSON text; "" for an absent key.
  std::string GetValueText(std::string_view key) const;

  /// Input stage: delivers a finished fetch; cuts the socket of one long past its timeout.
  void RunStage(World& world, FrameStage stage) override;

 private:
  struct Job;

  const nlohmann::ordered_json* Find(std::string_view key) const;
  void Deliver();

  RemoteSettingsOptions _options;
  std::string _environmentId;
  nlohmann::ordered_json _config = nlohmann::ordered_json::object();
  ConfigOrigin _origin = ConfigOrigin::Default;
  bool _fetching = false;
  std::shared_ptr<Job> _job;
  std::thread _worker;
};

}  // namespace engine
