// fingerfire: the program. Parses the command line, opens the data folder, loads the content and
// runs the frame loop from the loading scene on.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/RunReport.h"
#include "camera/CameraTypes.h"
#include "tools/ToolTypes.h"
#include "triggers/TriggerTypes.h"
#include "core/CoreManager.h"
#include "core/CoreTypes.h"
#include "core/LevelManager.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/EngineTypes.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/scene/World.h"
#include "engine/services/Analytics.h"
#include "engine/services/RemoteSettings.h"
#include "gameplay/GameplayTypes.h"
#include "ui/UiTypes.h"

#ifndef FINGERFIRE_CONTENT_DIR
#define FINGERFIRE_CONTENT_DIR "content"
#endif

namespace {

namespace fs = std::filesystem;

constexpr float kHeadlessFrame = 1.0f / 60.0f;
// Without a window, a run that asks for no end plays this many frames.
constexpr std::int64_t kDefaultHeadlessFrames = 600;
// Start-up that has not reached the main scene this many frames after the settings arrived
// will not reach it: the content is broken.
constexpr std::int64_t kStartupFrameLimit = 60 * 60;
constexpr int kMainSceneBuildIndex = 1;

fs::path DataFolder(const app::CommandLine& cl) {
  if (!cl.dataDir.empty()) return cl.dataDir;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    return fs::path(xdg) / "fingerfire";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fs::path(home) / ".local" / "share" / "fingerfire";
  }
  return fs::current_path() / "fingerfire-data";
}

fs::path ContentFolder() {
  if (const char* dir = std::getenv("FINGERFIRE_CONTENT"); dir != nullptr && *dir != '\0')
    return dir;
  return FINGERFIRE_CONTENT_DIR;
}

void WarnUnavailable(const app::CommandLine& cl) {
  const std::pair<bool, const char*> options[] = {
      {cl.autoplay, "--autoplay"},
      {!cl.replayFile.empty(), "--replay"},
      {!cl.recordFile.empty(), "--record"},
      {!cl.screenshotFile.empty(), "--screenshot"},
  };
  for (const auto& [given, name] : options) {
    if (given) engine::Log::Warning(std::string(name) + " is not available in this build yet");
  }
}

std::vector<std::string> BuildScenes(engine::AssetStore& assets) {
  std::string error;
  const nlohmann::json* build = assets.ReadJson("build.json", error);
  std::vector<std::string> scenes;
  if (build == nullptr || !build->is_object() || !build->contains("scenes") ||
      !(*build)["scenes"].is_array()) {
    engine::Log::Error(error.empty() ? "build.json: expected { \"scenes\": [ ... ] }" : error);
    return scenes;
  }
  for (const nlohmann::json& scene : (*build)["scenes"]) {
    if (scene.is_string()) scenes.push_back(scene.get<std::string>());
  }
  return scenes;
}

/// `--level FILE`: the file (a level data asset or a level template, outside the content folder
/// if need be) is placed under the level manager before its start, so the level plays unchanged.
void PlaceDesignLevel(engine::World& world, const std::string& file) {
  auto* manager = world.FindFirstObjectByType<Managers::LevelManager>();
  if (manager == nullptr) {
    engine::Log::Error("--level " + file + ": the main scene has no LevelManager");
    return;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    engine::Log::Error("--level " + file + ": cannot be read");
    return;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  nlohmann::json doc;
  std::string error;
  if (!engine::AssetStore::ParseJson(text, file, doc, error)) {
    engine::Log::Error(error);
    return;
  }
  auto& assets = world.Service<engine::AssetStore>();
  const nlohmann::json* node = &doc;
  if (doc.is_object() && doc.value("type", "") == "LevelData") {
    const std::string tmpl = doc.value("levelTemplate", "");
    node = tmpl.empty() ? nullptr : assets.ReadJson(tmpl, error);
    if (node == nullptr) {
      engine::Log::Error("--level " + file + ": " +
                         (error.empty() ? "the level has no levelTemplate" : error));
      return;
    }
  }
  engine::ObjectBuilder builder(world, assets);
  if (builder.Build(*node, file, &manager->transform()) != nullptr) {
    engine::Log::Info("Playing the level file " + file);
  }
}

bool WriteReport(const std::string& file, const app::RunReport* report, std::int64_t frames,
                 double msAvg, double msMax) {
  const nlohmann::json doc = {
      {"levels", report != nullptr ? report->ToJson() : nlohmann::json::array()},
      {"frames", frames},
      {"frameMsAvg", msAvg},
      {"frameMsMax", msMax}};
  std::ofstream out(file);
  out << doc.dump(2) << "\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto cl = app::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!cl) {
    std::fprintf(stderr, "fingerfire: %s\n%s", error.c_str(), app::UsageText());
    return 2;
  }
  if (cl->help) {
    std::fputs(app::UsageText(), stdout);
    return 0;
  }
  if (!cl->headless) engine::Log::Info("No window in this build yet: running headless");
  WarnUnavailable(*cl);

  engine::Registry& registry = engine::Registry::Get();
  engine::RegisterEngineTypes(registry);
  Core::RegisterCoreTypes(registry);
  RegisterGameplayTypes(registry);
  RegisterGameUiTypes(registry);
  RegisterGameCameraTypes(registry);
  RegisterGameTriggerTypes(registry);
  RegisterGameToolTypes(registry);

  engine::World world;
  world.settings().version = FINGERFIRE_VERSION;
  if (cl->seed) world.random().InitState(*cl->seed);

  const fs::path data = DataFolder(*cl);
  std::error_code ec;
  fs::create_directories(data, ec);
  const bool haveData = !ec;
  if (!haveData) {
    engine::Log::Error("Cannot use the data folder " + data.string() + " (" + ec.message() +
                       "): progress will not be kept");
  } else {
    world.SetPreferences(engine::Preferences::Open(data / "preferences.db"));
  }

  const fs::path content = ContentFolder();
  auto& assets = world.Service<engine::AssetStore>();
  assets.SetRoot(content);
  auto& scenes = world.Service<engine::SceneManager>();
  scenes.SetBuildScenes(BuildScenes(assets));

  engine::RemoteSettingsOptions remote;
  remote.url = cl->remoteConfigUrl;
  remote.defaultsFile = content / "remote_defaults.json";
  if (haveData) remote.cacheFile = data / "remote_settings_cache.json";
  world.Service<engine::RemoteSettings>().Configure(remote);

  engine::AnalyticsOptions analytics;
  if (haveData) analytics.queueFile = data / "analytics.db";
  if (const char* url = std::getenv("FINGERFIRE_ANALYTICS_URL"); url != nullptr)
    analytics.endpointUrl = url;
  world.Service<engine::Analytics>().Configure(analytics);

  // The main scene gets the run's reporter, and the designer's level, before anything in it starts.
  app::RunReport* report = nullptr;
  scenes.OnSceneLoaded.Add([&](engine::Scene& scene) {
    if (scene.buildIndex() != kMainSceneBuildIndex) return;
    report = world.CreateObject("RunReport", scene).AddComponent<app::RunReport>();
    if (!cl->levelFile.empty()) PlaceDesignLevel(world, cl->levelFile);
  });
  if (scenes.LoadScene(0) == nullptr) {
    engine::Log::Error("The loading scene did not load; see the lines above");
    return 1;
  }

  // Start-up: as long as it takes (the fetch waits in real time), not counted as play.
  auto& settings = world.Service<engine::RemoteSettings>();
  std::int64_t startupFrames = 0;
  while (world.FindSceneByBuildIndex(kMainSceneBuildIndex) == nullptr) {
    if (settings.isFetching()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else if (++startupFrames > kStartupFrameLimit) {
      engine::Log::Error("The main scene did not load; see the lines above");
      return 1;
    }
    world.Step(kHeadlessFrame);
  }

  const std::int64_t frames = cl->frames.value_or(cl->levels ? INT64_MAX : kDefaultHeadlessFrames);
  double totalMs = 0.0;
  double maxMs = 0.0;
  std::int64_t played = 0;
  for (; played < frames; ++played) {
    if (cl->levels && report != nullptr && report->wonCount() >= *cl->levels) break;
    const auto begin = std::chrono::steady_clock::now();
    world.Step(kHeadlessFrame);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    totalMs += ms;
    maxMs = std::max(maxMs, ms);
  }
  world.Quit();
  world.Service<engine::Analytics>().Flush(2.0f);

  if (const auto* core = Core::Managers::CoreManager::Instance()) {
    engine::Log::Info("Played " + std::to_string(played) + " frames; level " +
                      std::to_string(core->Level()) + ", money " +
                      std::to_string(core->GameMoney()) +
                      ", game started: " + (core->IsGameStarted() ? "yes" : "no"));
  }
  if (!cl->reportFile.empty()) {
    const double avg = played > 0 ? totalMs / static_cast<double>(played) : 0.0;
    if (!WriteReport(cl->reportFile, report, played, avg, maxMs)) {
      engine::Log::Error("Cannot write the report " + cl->reportFile);
      return 1;
    }
  }
  return 0;
}
