// The baseline side of each shipped level's frame cost (the engine side comes from playing the
// level with the autopilot: bench/run.sh reads the game's own report). The level's targets are
// read from its template with plain JSON, and the hand's start-of-level shooting (one finger, fire
// rate, damage and range at level 1) runs from the start to the win zone over plain arrays.
//
// Counters: mean_us and worst_us per frame, frames (the level's length at the hand's speed).
#include <benchmark/benchmark.h>

#include <algorithm>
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
constexpr float kHandSpeed = 6.0f;  // the shipped player's run

bool ReadJson(const fs::path& file, nlohmann::json& out) {
  std::ifstream in(file);
  if (!in) return false;
  out = nlohmann::json::parse(in, nullptr, false);
  return !out.is_discarded();
}

void BM_LevelBaseline(benchmark::State& state, const fs::path& levelFile) {
  nlohmann::json data, level;
  if (!ReadJson(levelFile, data) || !ReadJson(kContent / data.value("levelTemplate", ""), level) ||
      !level.contains("children") || !level["children"].is_array()) {
    state.SkipWithError(("cannot read " + levelFile.string()).c_str());
    return;
  }
  bench::BaselineContent content(kContent);
  bench::BaselineSetup setup;
  content.AddTargets(level, glm::vec3(0.0f), setup);
  float endZ = 0.0f;
  for (const nlohmann::json& child : level["children"]) {
    const nlohmann::json position = child.value("position", nlohmann::json::array({0, 0, 0}));
    if (child.value("template", "").find("win_zone") != std::string::npos && position.is_array() &&
        position.size() == 3)
      endZ = std::max(endZ, position[2].get<float>());
  }
  setup.nail = content.nail();
  setup.shooter = content.shooter();
  setup.fingers = content.fingers();
  const float seconds = endZ / kHandSpeed;
  setup.timeline = {{0.0f, glm::vec3(0.0f), 1, 1, 1, 1},
                    {seconds, glm::vec3(0.0f, 0.0f, endZ), 1, 1, 1, 1}};
  const int frames = std::max(1, static_cast<int>(seconds / bench::kBaselineFrame));
  const std::size_t targets = setup.targets.size();
  bench::BaselineTiming timing;
  for (auto _ : state) {
    bench::NailBaseline baseline(setup);
    timing = bench::TimeBaseline(baseline, 0, frames);
    benchmark::DoNotOptimize(baseline.hits());
  }
  state.counters["mean_us"] = timing.meanMicros;
  state.counters["worst_us"] = timing.worstMicros;
  state.counters["frames"] = frames;
  state.counters["targets"] = static_cast<double>(targets);
}

// One benchmark per shipped level, named after its file.
const bool kRegistered = [] {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kContent / "levels", ec))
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
