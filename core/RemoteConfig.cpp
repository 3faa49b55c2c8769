/*
 * Fetches the remote settings at start-up, then serves them as typed reads with the caller's
 * default. Start subscribes to the service and asks for the fetch; the completion event marks the
 * data ready and, when increaseSceneOnLoad is set, starts the LoadMainScene routine. That routine
 * and the progress value share _startupTime and _mainLoad, so the bar and the scene switch follow
 * the same clock and the same load. The typed getters go through one presence check.
 */
#include "core/RemoteConfig.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/VantorSettings.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/SceneManager.h"

void RemoteConfig::RegisterFields(engine::TypeBuilder<RemoteConfig>& t) {
  t.Field("increaseSceneOnLoad", &RemoteConfig::increaseSceneOnLoad)
      .Field("mainSceneIsLast", &RemoteConfig::mainSceneIsLast)
      .Field("mainSceneIndex", &RemoteConfig::mainSceneIndex)
      .Field("minimumWaitDuration", &RemoteConfig::minimumWaitDuration)
      .Field("showDebugLogs", &RemoteConfig::showDebugLogs);
}

namespace {
// The bar's ceiling while a step is still open: the fetch may wait on the network, the load on
// the build of the main scene.
constexpr float kShareBeforeFetch = 0.3f;
constexpr float kShareBeforeLoad = 0.9f;
}  // namespace

// The smaller of time share and ceiling wins. With a 4.5 s minimum, 2.25 s gives a time share of
// 0.5: the result is 0.3 while the fetch is open and 0.5 after it. At 4.5 s it is 0.9 until the
// load is done, then 1.
float LoadingProgress(double elapsedSeconds, float minimumWaitSeconds, bool fetched, bool loaded) {
  // A minimum of zero or less skips the division and counts as fully waited.
  const float timeShare =
      minimumWaitSeconds > 0.0f
          ? static_cast<float>(std::clamp(elapsedSeconds / minimumWaitSeconds, 0.0, 1.0))
          : 1.0f;
  const float ceiling = !fetched ? kShareBeforeFetch : !loaded ? kShareBeforeLoad : 1.0f;
  return std::min(timeShare, ceiling);
}

// _mainLoad is empty until LoadMainScene has run, so it is tested before use. With
// increaseSceneOnLoad off, the value stops at 0.9.
float RemoteConfig::LoadingProgress() const {
  const bool loaded = increaseSceneOnLoad && _mainLoad && _mainLoad->isDone();
  return ::LoadingProgress(time().timeAsDouble() - _startupTime, minimumWaitDuration, isDataReady,
                           loaded);
}

engine::RemoteSettings& RemoteConfig::service() const {
  return world().Service<engine::RemoteSettings>();
}

void RemoteConfig::Start() {
  engine::SceneManager& scenes = world().Service<engine::SceneManager>();
  if (mainSceneIsLast) mainSceneIndex = scenes.sceneCountInBuildSettings() - 1;
  // Subscribed before FetchConfigs, so a completion cannot slip by unheard.
  service().OnFetchCompleted.Add<&RemoteConfig::OnFetchCompleted>(this);
  _listening = true;
  const auto* settings = world().Service<engine::AssetStore>().LoadResource<Data::VantorSettings>(
      Data::VantorSettings::kResourceName);
  service().SetEnvironmentID(settings != nullptr ? settings->remoteConfigEnvironmentID : "");
  // Both attribute records stay at their zero values.
  const nlohmann::json user = {{"expansionFlag", false}};
  const nlohmann::json app = {{"level", 0}, {"score", 0}, {"appVersion", ""}};
  service().FetchConfigs(user, app);
  _startupTime = time().timeAsDouble();
  transform().SetParent(nullptr);
  world().DontDestroyOnLoad(sceneObject());
}

// The origin only picks the log line; cached and default values count as ready too.
void RemoteConfig::OnFetchCompleted(engine::ConfigOrigin origin) {
  switch (origin) {
    case engine::ConfigOrigin::Remote:
      engine::Log::Info("New settings loaded this session; update values accordingly.");
      break;
    case engine::ConfigOrigin::Cached:
      engine::Log::Info(
          "No settings loaded this session; using cached values from a previous session.");
      break;
    case engine::ConfigOrigin::Default:
      engine::Log::Info("No settings loaded this session; using default values.");
      break;
  }
  isDataReady = true;
  if (increaseSceneOnLoad) (void)StartRoutine(LoadMainScene());
}

engine::Routine RemoteConfig::LoadMainScene() {
  engine::SceneManager& scenes = world().Service<engine::SceneManager>();
  const engine::Scene* active = world().activeScene();
  // The index, not the pointer, is kept across the waits below, since the scene may be gone by
  // then.
  const int loadingIndex = active != nullptr ? active->buildIndex() : -1;
  const engine::AsyncOperation load =
      scenes.LoadSceneAsync(mainSceneIndex, engine::LoadSceneMode::Additive);
  _mainLoad = load;
  // The load runs on during this wait: with a 4.5 s minimum, a load done 2 s after start-up still
  // leaves at 4.5 s, one done after 6 s at about 6 s.
  while (time().timeAsDouble() - _startupTime < static_cast<double>(minimumWaitDuration)) {
    co_await engine::NextFrame();
  }
  while (!load.isDone())
    co_await engine::NextFrame();
  // Switched before the unload, so the new scene is already active when the old one goes.
  if (load.scene() != nullptr) world().SetActiveScene(*load.scene());
  if (engine::Scene* loading = world().FindSceneByBuildIndex(loadingIndex))
    scenes.UnloadSceneAsync(*loading);
}

// Quit and destroy may both get here; the flag makes the second call do nothing.
void RemoteConfig::StopListening() {
  if (!_listening) return;
  _listening = false;
  // A null service is accepted, so teardown also works once the service has gone.
  if (auto* remote = world().FindService<engine::RemoteSettings>()) {
    remote->OnFetchCompleted.Remove<&RemoteConfig::OnFetchCompleted>(this);
  }
}

void RemoteConfig::OnApplicationQuit() {
  StopListening();
}

void RemoteConfig::OnDestroy() {
  StopListening();
}

bool RemoteConfig::HasKey(std::string_view key) const {
  return service().HasKey(key);
}

bool RemoteConfig::Present(std::string_view key) const {
  if (service().HasKey(key)) return true;
  engine::Log::Warning("Key not found: " + std::string(key));
  return false;
}

int RemoteConfig::GetInt(std::string_view key, int defaultValue) const {
  return Present(key) ? service().GetInt(key, defaultValue) : defaultValue;
}

float RemoteConfig::GetFloat(std::string_view key, float defaultValue) const {
  return Present(key) ? service().GetFloat(key, defaultValue) : defaultValue;
}

std::string RemoteConfig::GetString(std::string_view key, std::string_view defaultValue) const {
  return Present(key) ? service().GetString(key, defaultValue) : std::string(defaultValue);
}

bool RemoteConfig::GetBool(std::string_view key, bool defaultValue) const {
  return Present(key) ? service().GetBool(key, defaultValue) : defaultValue;
}

// Parsing runs without exceptions: bad text gives a discarded value, which is no object and so
// leads to the default. {"x":1,"z":3} gives (1, 0, 3), while {"x":1,"y":"2"} gives defaultValue
// whole, not a half-filled vector.
glm::vec3 RemoteConfig::GetVector3(std::string_view key, glm::vec3 defaultValue) const {
  if (!Present(key)) return defaultValue;
  const nlohmann::json value = nlohmann::json::parse(service().GetJson(key, ""), nullptr, false);
  glm::vec3 out(0.0f);
  bool valid = value.is_object();
  const char* names[] = {"x", "y", "z"};
  for (int i = 0; valid && i < 3; ++i) {
    const auto member = value.find(names[i]);
    if (member == value.end()) continue;  // a missing member counts as 0
    valid = member->is_number();
    if (valid) out[i] = member->get<float>();
  }
  if (!valid) {
    engine::Log::Error("Vector data is not valid: " + std::string(key));
    return defaultValue;
  }
  return out;
}

std::optional<std::string> RemoteConfig::GetStats() {
  if (!showDebugLogs) return std::nullopt;
  if (!isDataReady) return std::string("<color=#FF0000> Remote config is not ready! </color>");
  std::string text;
  for (const std::string& key : service().GetKeys())
    text += key + ": " + service().GetValueText(key) + "\n";
  return text;
}
