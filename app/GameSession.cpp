#include "app/GameSession.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ContentFolder.h"
#include "app/DesignLevel.h"
#include "app/GameTypes.h"
#include "app/SaveNotice.h"
#include "camera/CameraTypes.h"
#include "core/CoreManager.h"
#include "core/CoreTypes.h"
#include "core/LevelManager.h"
#include "engine/EngineTypes.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/Registry.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/core/Preferences.h"
#include "engine/core/Random.h"
#include "engine/core/Saturating.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ReplayFile.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/services/Analytics.h"
#include "engine/services/RemoteSettings.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/autopilot/Autopilot.h"
#include "tools/DebugDraw.h"
#include "tools/ToolTypes.h"
#include "triggers/TriggerTypes.h"
#include "ui/UiTypes.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Start-up that has not reached the main scene this many frames after the settings arrived
// will not reach it: the content is broken.
constexpr std::int64_t kStartupFrameLimit = 60 * 60;
constexpr int kMainSceneBuildIndex = 1;
// In the data folder, held for the whole run: one game per folder.
constexpr const char* kDataLockFile = "fingerfire.lock";
// An autoplayed run asked for N won levels ends after this many games even if it has not won
// them all: a level the autopilot cannot beat would otherwise replay for ever. Three tries per
// level, plus some slack for the early levels, leaves room for an honest bot.
constexpr int GameBoundFor(int levels) {
  return engine::SaturatingAdd(engine::SaturatingMultiply(3, levels), 10);
}

fs::path DataFolder(const CommandLine& cl) {
  if (!cl.dataDir.empty()) return cl.dataDir;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    return fs::path(xdg) / "fingerfire";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fs::path(home) / ".local" / "share" / "fingerfire";
  }
  return fs::current_path() / "fingerfire-data";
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

bool WriteReport(const std::string& file, const RunReport* report, const FrameStats& stats,
                 const nlohmann::json& extra) {
  nlohmann::json doc = {{"levels", report != nullptr ? report->ToJson() : nlohmann::json::array()},
                        {"frames", stats.frames},
                        {"frameMsAvg", stats.averageMs()},
                        {"frameMsMax", stats.maxMs},
                        {"framesOver2Ms", stats.slowFrames}};
  doc.update(extra);
  std::ofstream out(file);
  out << doc.dump(2) << "\n";
  return static_cast<bool>(out);
}

}  // namespace

void FrameStats::Add(double ms) {
  ++frames;
  totalMs += ms;
  maxMs = std::max(maxMs, ms);
  if (ms > kSlowFrameMs) ++slowFrames;
}

GameSession::GameSession(const CommandLine& commandLine) : _cl(commandLine) {}

bool GameSession::Start() {
  app::RegisterGameTypes();
  _world.settings().version = FINGERFIRE_VERSION;
  // Without --seed every run differs: the random levels past the list must not be the same for
  // every player. The seed goes in the log so that a run can be played again.
  const std::uint32_t seed = _cl.seed ? *_cl.seed : engine::Random::EntropySeed();
  _world.random().InitState(seed);
  if (!_cl.seed) engine::Log::Info("Random seed " + std::to_string(seed));

  // A replay counts its times from the world's start, so its source goes in before any frame.
  // A bad file stops the run here, before anything is played or stored.
  if (!_cl.replayFile.empty()) {
    std::vector<engine::InputEvent> events;
    if (!engine::LoadReplay(_cl.replayFile, events)) return false;
    _world.Service<engine::InputSystem>().SetSource(
        std::make_unique<engine::ScriptedInputSource>(std::move(events)));
    engine::Log::Info("Replaying " + _cl.replayFile);
  }

  std::string error;
  const std::optional<fs::path> found =
      FindContentFolder(DefaultContentLookup(_cl.contentDir), error);
  if (!found) {
    engine::Log::Error(error);
    return false;
  }
  const fs::path& content = *found;
  engine::Log::Info("Content from " + content.string());

  // A design run keeps its progress in memory: the player's stored level and money stay as
  // they were, byte for byte, and so does their analytics queue.
  const bool design = !_cl.levelFile.empty();
  _data = DataFolder(_cl);
  std::error_code ec;
  fs::create_directories(_data, ec);
  _haveData = !ec;
  if (!_haveData) {
    engine::Log::Error("Cannot use the data folder " + _data.string() + " (" + ec.message() +
                       "): progress will not be kept");
  } else if (!design) {
    if (!LockDataFolder()) return false;
    _world.SetPreferences(engine::Preferences::Open(_data / "preferences.db"));
  }
  if (_cl.startLevel) {
    _world.preferences().SetInt(Core::Managers::CoreManager::kLevelKey, *_cl.startLevel - 1);
  }
  if (design) {
    _world.SetPreferences(engine::Preferences::InMemory());
    engine::Log::Info("Playing " + _cl.levelFile +
                      " as a design run: progress and analytics stay in memory");
  }

  auto& assets = _world.Service<engine::AssetStore>();
  assets.SetRoot(content);
  auto& scenes = _world.Service<engine::SceneManager>();
  scenes.SetBuildScenes(BuildScenes(assets));

  engine::RemoteSettingsOptions remote;
  remote.url = _cl.remoteConfigUrl;
  remote.defaultsFile = content / "remote_defaults.json";
  if (_haveData) remote.cacheFile = _data / "remote_settings_cache.json";
  _world.Service<engine::RemoteSettings>().Configure(remote);

  engine::AnalyticsOptions analytics;
  if (!design) {
    if (_haveData) analytics.queueFile = _data / "analytics.db";
    analytics.endpointUrl = _cl.analyticsUrl;
    if (const char* url = std::getenv(kAnalyticsUrlVariable);
        analytics.endpointUrl.empty() && url != nullptr)
      analytics.endpointUrl = url;
  }
  _world.Service<engine::Analytics>().Configure(analytics);

  scenes.OnSceneLoaded.Add([this](engine::Scene& scene) {
    if (scene.buildIndex() == kMainSceneBuildIndex) OnMainSceneLoaded(scene);
  });
  if (scenes.LoadScene(0) == nullptr) {
    engine::Log::Error("The loading scene did not load; see the lines above");
    return false;
  }
  return true;
}

// Two games on one folder would each save over the other's progress and send the same analytics
// twice. A design run stores nothing there, so it needs no lock and may run beside a game.
bool GameSession::LockDataFolder() {
  std::string error;
  switch (engine::FileLock::TryTake(_data / kDataLockFile, _dataLock, error)) {
    case engine::FileLock::Result::kTaken:
      return true;
    case engine::FileLock::Result::kBusy:
      _startError = "Another fingerfire is already running on the data folder " + _data.string() +
                    "; close it first";
      engine::Log::Error(_startError);
      return false;
    case engine::FileLock::Result::kUnavailable:
      // A folder that takes no lock file takes no saves either: nothing here to guard.
      engine::Log::Warning("Cannot lock the data folder: " + error);
      return true;
  }
  return true;
}

// The run's hooks go in before anything in the main scene starts.
void GameSession::OnMainSceneLoaded(engine::Scene& scene) {
  _report = _world.CreateObject("RunReport", scene).AddComponent<RunReport>();
  _report->KeepTimelines(!_cl.reportFile.empty());
  _world.CreateObject("SaveNotice", scene).AddComponent<SaveNotice>();
  if (!_cl.levelFile.empty()) BeginDesignLevel(scene);
  if (_cl.autoplay) _world.CreateObject("Autopilot", scene).AddComponent<Autopilot>();
  if (!_cl.recordFile.empty()) _world.Service<engine::InputSystem>().BeginRecording();
}

void GameSession::BeginDesignLevel(engine::Scene& scene) {
  auto* manager = _world.FindFirstObjectByType<Managers::LevelManager>();
  if (manager == nullptr) {
    engine::Log::Error("--level " + _cl.levelFile + ": the main scene has no LevelManager");
    _designBroken = true;
    return;
  }
  _design = _world.CreateObject("DesignLevel", scene)
                .AddComponentWith<DesignLevel>([this](DesignLevel& d) { d.file = _cl.levelFile; });
  _report->NameEveryGame(_cl.levelFile);
  manager->SetDesignLevel(_design->Label(), [design = _design](engine::Transform& parent) {
    return design && design->Build(parent);
  });
}

bool GameSession::designLevelFailed() const {
  return _designBroken || (_design && _design->hasFailed());
}

bool GameSession::isPlaying() const {
  return _world.FindSceneByBuildIndex(kMainSceneBuildIndex) != nullptr;
}

bool GameSession::CheckStartup() {
  if (isPlaying() || _world.Service<engine::RemoteSettings>().isFetching()) return true;
  if (++_startupFrames <= kStartupFrameLimit) return true;
  engine::Log::Error("The main scene did not load; see the lines above");
  return false;
}

bool GameSession::RunStartup(float delta) {
  auto& settings = _world.Service<engine::RemoteSettings>();
  while (!isPlaying()) {
    if (!CheckStartup()) return false;
    // The fetch waits in real time; the frames around it stay 1/60 s.
    if (settings.isFetching()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    _world.Step(delta);
    // Nothing draws the start-up frames: their debug shapes are done with.
    if (auto* debug = _world.FindService<Tools::DebugDraw>()) debug->Clear();
  }
  return true;
}

bool GameSession::IsDone(std::int64_t played, std::int64_t defaultFrames) const {
  if (played >= _cl.frames.value_or(_cl.levels ? INT64_MAX : defaultFrames)) return true;
  if (_cl.levels && _report) {
    if (_report->wonCount() >= *_cl.levels) return true;
    // Once the last game of the bound has finished: the bound must not cut a game short.
    const bool lastFinished = !_report->games().empty() && !_report->games().back().result.empty();
    if (_cl.autoplay && _report->gameCount() >= GameBoundFor(*_cl.levels) && lastFinished) {
      engine::Log::Warning("Stopping after " + std::to_string(_report->gameCount()) +
                           " games with " + std::to_string(_report->wonCount()) + " of " +
                           std::to_string(*_cl.levels) + " levels won");
      return true;
    }
  }
  return false;
}

bool GameSession::IsStalled() {
  if (!_cl.levels || _cl.frames) return false;
  const bool running =
      _report && !_report->games().empty() && _report->games().back().result.empty();
  const double now = _world.time().unscaledTimeAsDouble();
  if (running || !_idleSince) {
    _idleSince = running ? std::nullopt : std::optional<double>(now);
    return false;
  }
  if (now - *_idleSince < kStallSeconds) return false;
  engine::Log::Warning("Stopping: no game has run for " +
                       std::to_string(static_cast<int>(kStallSeconds)) + " s, with " +
                       std::to_string(_report ? _report->wonCount() : 0) + " of " +
                       std::to_string(*_cl.levels) + " levels won");
  return true;
}

int GameSession::Finish(const FrameStats& stats) {
  int status = 0;
  _world.Quit();
  _world.Service<engine::Analytics>().Flush(2.0f);

  auto& input = _world.Service<engine::InputSystem>();
  if (input.isRecording()) {
    const std::vector<engine::InputEvent> events = input.EndRecording();
    if (engine::SaveReplay(_cl.recordFile, events)) {
      engine::Log::Info("Recorded " + std::to_string(events.size()) + " input events to " +
                        _cl.recordFile);
    } else {
      status = 1;
      // A long session's touches are not thrown away for a mistyped path.
      const fs::path kept = _data / "unsaved_recording.json";
      if (_haveData && engine::SaveReplay(kept, events)) {
        engine::Log::Info("Kept the recording in " + kept.string() + " instead");
      }
    }
  } else if (!_cl.recordFile.empty()) {
    // Closed during the loading screen: nothing was played, so there is nothing to keep.
    engine::Log::Warning("Nothing recorded to " + _cl.recordFile +
                         ": the run ended before the main scene loaded");
  }

  if (const auto* core = Core::Managers::CoreManager::Instance()) {
    engine::Log::Info("Played " + std::to_string(stats.frames) + " frames; level " +
                      std::to_string(core->Level()) + ", money " +
                      engine::NumberText(core->GameMoney()) +
                      ", game started: " + (core->IsGameStarted() ? "yes" : "no"));
  }
  if (!_cl.reportFile.empty() && !WriteReport(_cl.reportFile, _report.Get(), stats, _reportExtra)) {
    engine::Log::Error("Cannot write the report " + _cl.reportFile);
    status = 1;
  }
  return status;
}

}  // namespace app
