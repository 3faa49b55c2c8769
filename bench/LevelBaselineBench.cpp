// The baseline side of the level rows: the frame kernel (bench/NailBaseline.h) redoing the shooting
// of a recorded run of the game. bench/run.sh plays each shipped level (and a 12-level run) with
// the autopilot and keeps each run's report in the folder named by FINGERFIRE_BENCH_RUNS; the
// report holds, per game, where the level was placed and the player's timeline (the hand's path,
// the open fingers and the nail levels), so the kernel fires the level's real volleys at the
// level's colliders, read from its templates. The engine side is the same run replayed without
// the autopilot (bench/table.py).
//
// One benchmark per report, named after its file. Counters: mean_us (the kernel's time over the
// run, per frame the game counted), worst_us (its worst frame), frames, games, targets (colliders
// of the levels), hits (nails that stopped in a target). Without FINGERFIRE_BENCH_RUNS there are
// none; a report that does not read, or a game without a timeline, fails its benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/BaselineContent.h"
#include "bench/NailBaseline.h"

namespace fs = std::filesystem;

namespace {

const fs::path kContent = fs::path(FINGERFIRE_SOURCE_DIR) / "content";

bool ReadJson(const fs::path& file, nlohmann::json& out) {
  std::ifstream in(file);
  if (!in) return false;
  out = nlohmann::json::parse(in, nullptr, false);
  return !out.is_discarded();
}

// A game's level: a --level run names the level file, a full run the level data's name.
fs::path LevelFile(const std::string& name) {
  const fs::path named(name);
  if (named.extension() == ".json") return named;
  return kContent / "levels" / (name + ".json");
}

struct Game {
  bench::BaselineSetup setup;
  int frames = 0;
};

// The kernel's set-up for one game of the report; an empty string or why it cannot be made.
std::string ReadGame(const nlohmann::json& game, bench::BaselineContent& content, Game& out) {
  const std::string name = game.value("name", "");
  nlohmann::json data, level;
  if (!ReadJson(LevelFile(name), data) ||
      !ReadJson(kContent / data.value("levelTemplate", ""), level))
    return "cannot read the level " + name;
  const nlohmann::json origin = game.value("levelOrigin", nlohmann::json::array({0, 0, 0}));
  const nlohmann::json& rows = game.value("timeline", nlohmann::json::array());
  if (!origin.is_array() || origin.size() != 3 || !rows.is_array() || rows.empty())
    return "the report has no timeline for " + name;
  content.AddTargets(
      level, glm::vec3(origin[0].get<float>(), origin[1].get<float>(), origin[2].get<float>()),
      out.setup);
  out.setup.nail = content.nail();
  out.setup.shooter = content.shooter();
  out.setup.fingers = content.fingers();
  out.setup.timeline.clear();
  for (const nlohmann::json& row : rows) {
    if (!row.is_array() || row.size() != 8)
      return "a timeline row of " + name + " is not 8 numbers";
    out.setup.timeline.push_back({row[0].get<float>(),
                                  {row[1].get<float>(), row[2].get<float>(), row[3].get<float>()},
                                  row[4].get<int>(),
                                  row[5].get<int>(),
                                  row[6].get<int>(),
                                  row[7].get<int>()});
  }
  out.frames = std::max(1, static_cast<int>(game.value("seconds", 0.0) / bench::kBaselineFrame));
  return {};
}

void BM_LevelBaseline(benchmark::State& state, const fs::path& reportFile) {
  nlohmann::json report;
  if (!ReadJson(reportFile, report) || !report.contains("levels") || !report["levels"].is_array() ||
      report["levels"].empty()) {
    state.SkipWithError(("cannot read the run report " + reportFile.string()).c_str());
    return;
  }
  std::vector<Game> games;
  std::size_t targets = 0;
  try {
    bench::BaselineContent content(kContent);
    for (const nlohmann::json& game : report["levels"]) {
      games.emplace_back();
      if (const std::string why = ReadGame(game, content, games.back()); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
      }
      targets += games.back().setup.targets.size();
    }
  } catch (const std::exception& e) {  // a template that does not read, a field of another type
    state.SkipWithError(e.what());
    return;
  }
  // Every frame the game counted (the menus between games too) shares the kernel's time.
  const double countedFrames = std::max(1.0, report.value("frames", 1.0));
  double meanMicros = 0.0;
  double worstMicros = 0.0;
  long long hits = 0;
  for (auto _ : state) {
    double total = 0.0;
    worstMicros = 0.0;
    hits = 0;
    for (const Game& game : games) {
      bench::NailBaseline baseline(game.setup);
      const bench::BaselineTiming timing = bench::TimeBaseline(baseline, 0, game.frames);
      total += timing.meanMicros * game.frames;
      worstMicros = std::max(worstMicros, timing.worstMicros);
      hits += baseline.hits();
    }
    meanMicros = total / countedFrames;
    benchmark::DoNotOptimize(hits);
  }
  state.counters["mean_us"] = meanMicros;
  state.counters["worst_us"] = worstMicros;
  state.counters["frames"] = countedFrames;
  state.counters["games"] = static_cast<double>(games.size());
  state.counters["targets"] = static_cast<double>(targets);
  state.counters["hits"] = static_cast<double>(hits);
}

// One benchmark per run report, named after its file.
const bool kRegistered = [] {
  const char* runs = std::getenv("FINGERFIRE_BENCH_RUNS");
  if (runs == nullptr || *runs == '\0') return false;
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(runs, ec))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    benchmark::RegisterBenchmark(("BM_LevelBaseline/" + file.stem().string()).c_str(),
                                 BM_LevelBaseline, file)
        ->Iterations(3)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
