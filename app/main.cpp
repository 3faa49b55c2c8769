// fingerfire: the game's entry point. Parses the command line, opens the data folder, builds the
// scenes and runs the frame loop.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/MainScene.h"
#include "core/CoreManager.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/scene/World.h"

namespace {

constexpr float kHeadlessFrame = 1.0f / 60.0f;
// Without a window, a run with no end asked for plays this long.
constexpr std::int64_t kDefaultHeadlessFrames = 600;

std::filesystem::path DataFolder(const app::CommandLine& cl) {
  if (!cl.dataDir.empty()) return cl.dataDir;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    return std::filesystem::path(xdg) / "fingerfire";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home) / ".local" / "share" / "fingerfire";
  }
  return std::filesystem::current_path() / "fingerfire-data";
}

void WarnUnavailable(const app::CommandLine& cl) {
  const std::pair<bool, const char*> options[] = {
      {cl.autoplay, "--autoplay"},
      {cl.levels.has_value(), "--levels"},
      {!cl.levelFile.empty(), "--level"},
      {!cl.remoteConfigUrl.empty(), "--remote-config"},
      {!cl.replayFile.empty(), "--replay"},
      {!cl.recordFile.empty(), "--record"},
      {!cl.screenshotFile.empty(), "--screenshot"},
  };
  for (const auto& [given, name] : options) {
    if (given) engine::Log::Warning(std::string(name) + " is not available in this build yet");
  }
}

bool WriteReport(const std::string& file, std::int64_t frames, double msAvg, double msMax) {
  nlohmann::json report = {{"levels", nlohmann::json::array()},
                           {"frames", frames},
                           {"frameMsAvg", msAvg},
                           {"frameMsMax", msMax}};
  std::ofstream out(file);
  out << report.dump(2) << "\n";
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
  if (!cl->headless) {
    engine::Log::Info("No window in this build yet: running headless");
  }
  WarnUnavailable(*cl);

  engine::World world;
  world.settings().version = FINGERFIRE_VERSION;
  if (cl->seed) world.random().InitState(*cl->seed);

  const std::filesystem::path data = DataFolder(*cl);
  std::error_code ec;
  std::filesystem::create_directories(data, ec);
  if (ec) {
    engine::Log::Error("Cannot use the data folder " + data.string() + " (" + ec.message() +
                       "): progress will not be kept");
  } else {
    world.SetPreferences(engine::Preferences::Open(data / "preferences.db"));
  }

  app::BuildMainScene(world);

  const std::int64_t frames = cl->frames.value_or(kDefaultHeadlessFrames);
  double totalMs = 0.0;
  double maxMs = 0.0;
  for (std::int64_t frame = 0; frame < frames; ++frame) {
    const auto begin = std::chrono::steady_clock::now();
    world.Step(kHeadlessFrame);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    totalMs += ms;
    maxMs = std::max(maxMs, ms);
  }
  world.Quit();

  auto* core = Core::Managers::CoreManager::Instance();
  if (core != nullptr) {
    engine::Log::Info("Played " + std::to_string(frames) + " frames; level " +
                      std::to_string(core->Level()) + ", money " +
                      std::to_string(core->GameMoney()) +
                      ", game started: " + (core->IsGameStarted() ? "yes" : "no"));
  }
  if (!cl->reportFile.empty()) {
    const double avg = frames > 0 ? totalMs / static_cast<double>(frames) : 0.0;
    if (!WriteReport(cl->reportFile, frames, avg, maxMs)) {
      engine::Log::Error("Cannot write the report " + cl->reportFile);
      return 1;
    }
  }
  return 0;
}
