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

#include "bench/NailBaseline.h"

namespace fs = std::filesystem;

namespace {

const fs::path kContent = fs::path(FINGERFIRE_SOURCE_DIR) / "content";

// What the shipped player and nail templates give at the start of a level.
constexpr float kHandSpeed = 6.0f;
constexpr float kNailSpeed = 20.0f;
constexpr float kNailSeconds = 0.5f;
constexpr int kFramesPerVolley = 30;  // half a second at fire rate 1

bool ReadJson(const fs::path& file, nlohmann::json& out) {
  std::ifstream in(file);
  if (!in) return false;
  out = nlohmann::json::parse(in, nullptr, false);
  return !out.is_discarded();
}

// Balloons and heads stop nails as spheres, gates and hazards as boxes; the rest lets them pass.
bool TargetOf(const std::string& templ, bench::BaselineTarget& target) {
  const auto has = [&](const char* word) { return templ.find(word) != std::string::npos; };
  if (has("balloon") || has("head")) {
    target.half = glm::vec2(0.6f);
    target.round = true;
    return true;
  }
  if (has("gate") || has("obstacle") || has("hazard")) {
    target.half = {1.15f, 0.25f};
    target.round = false;
    return true;
  }
  return false;
}

void BM_LevelBaseline(benchmark::State& state, const fs::path& levelFile) {
  nlohmann::json data, level;
  if (!ReadJson(levelFile, data) || !ReadJson(kContent / data.value("levelTemplate", ""), level) ||
      !level.contains("children") || !level["children"].is_array()) {
    state.SkipWithError(("cannot read " + levelFile.string()).c_str());
    return;
  }
  std::vector<bench::BaselineTarget> targets;
  float endZ = 0.0f;
  for (const nlohmann::json& child : level["children"]) {
    const std::string templ = child.value("template", "");
    const nlohmann::json position = child.value("position", nlohmann::json::array({0, 0, 0}));
    if (!position.is_array() || position.size() != 3) continue;
    const glm::vec2 at{position[0].get<float>(), position[2].get<float>()};
    if (templ.find("win_zone") != std::string::npos) endZ = std::max(endZ, at.y);
    bench::BaselineTarget target;
    target.center = at;
    if (TargetOf(templ, target)) targets.push_back(target);
  }
  const int frames = std::max(1, static_cast<int>(endZ / kHandSpeed / bench::kBaselineFrame));
  bench::BaselineTiming timing;
  for (auto _ : state) {
    bench::NailBaseline baseline(targets,
                                 {{0.0f}, kNailSpeed, kNailSeconds, kFramesPerVolley, kHandSpeed});
    timing = bench::TimeBaseline(baseline, 0, frames);
    benchmark::DoNotOptimize(baseline.hits());
  }
  state.counters["mean_us"] = timing.meanMicros;
  state.counters["worst_us"] = timing.worstMicros;
  state.counters["frames"] = frames;
  state.counters["targets"] = static_cast<double>(targets.size());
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
