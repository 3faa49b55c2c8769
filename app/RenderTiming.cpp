/*
 * Times drawing by letting a bare floor and each quality level take turns in blocks of frames
 * within one run, so slow drift in the game or the machine is spread over all of them. A frame
 * steps the world, draws in the current mode, finishes and swaps, and its times are kept unless
 * the block is still settling. Once each mode has enough samples, the lists are reduced to means,
 * medians and p95s, which go to the log and into the session's report.
 */
#include "app/RenderTiming.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>

#include "app/FrameRenderer.h"
#include "app/HeadlessLoop.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/render/CpuCount.h"
#include "tools/DebugDraw.h"

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

// The modes that take turns: the floor, then each quality level.
constexpr int kFloorMode = 0;
// Mode m draws quality level m - 1; with three quality names the modes run from 0 to 3.
constexpr int kModeCount = 1 + static_cast<int>(engine::EngineSettings::kQualityNames.size());

// The samples of one mode. ms and cpuMs grow together, one entry per kept frame; the pass lists
// stay empty for the floor and when pass times are not asked for.
struct ModeTimes {
  std::vector<double> ms;
  std::vector<double> cpuMs;
  std::array<std::vector<double>, engine::render::kRenderPassCount> passMs;
  std::array<std::vector<double>, engine::render::kRenderPassCount> passCpuMs;
  int drawCallsMax = 0;
};

std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

nlohmann::json ToJson(const FrameTimeSummary& s) {
  return {{"frames", s.frames},
          {"meanMs", s.meanMs},
          {"medianMs", s.medianMs},
          {"p95Ms", s.p95Ms},
          {"drawCalls", s.drawCallsMax}};
}

}  // namespace

// Takes the list by value because it sorts it. An empty list gives a summary with no frames, which
// also keeps the divisions and indexing below from running on nothing.
FrameTimeSummary SummariseFrameTimes(std::vector<double> ms, int drawCallsMax) {
  FrameTimeSummary s;
  s.drawCallsMax = drawCallsMax;
  if (ms.empty()) return s;
  std::sort(ms.begin(), ms.end());
  s.frames = static_cast<std::int64_t>(ms.size());
  s.meanMs = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
  const std::size_t half = ms.size() / 2;
  // An even count has no middle value, so the two around it are averaged: 1, 2, 3, 10 gives 2.5.
  s.medianMs = ms.size() % 2 == 1 ? ms[half] : (ms[half - 1] + ms[half]) * 0.5;
  // The p95 is a value that was measured, not an interpolation: 50 samples give 47.5, rounded up
  // to rank 48, which is ms[47].
  const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(ms.size())));
  s.p95Ms = ms[std::max<std::size_t>(rank, 1) - 1];
  return s;
}

int RunRenderTiming(engine::Window& window, GameSession& session, FrameStats& stats) {
  FrameRenderer renderer;
  if (!renderer.Init()) return 1;
  renderer.SetPresentDirect(true);
  const bool passTimes = session.commandLine().passTimes;
  renderer.SetPassTiming(passTimes);
  engine::World& world = session.world();
  engine::EngineSettings& settings = world.settings();
  // Every frame is presented at once: a swap that waits for the display would time the display.
  settings.vSyncCount = 0;
  window.PollEvents(world);
  if (!session.RunStartup(kFixedFrameSeconds)) return 1;

  // Kept because the loop overwrites the setting with each mode's level.
  const int quality = settings.qualityLevel;
  // Seconds are turned into kept samples at 60 a second, so 2 asks for 120 frames of each mode,
  // however long they really take.
  const std::int64_t perMode =
      static_cast<std::int64_t>(session.commandLine().timeRenderSeconds.value_or(1)) * 60;
  std::array<ModeTimes, kModeCount> times;
  for (ModeTimes& t : times)
    t.ms.reserve(static_cast<std::size_t>(perMode));
  std::int64_t frame = 0;
  int mode = kFloorMode;
  // The last mode to fill its list ends the run; modes that are already full still take their
  // turns, but store nothing more.
  const auto done = [&] {
    return std::all_of(times.begin(), times.end(), [&](const ModeTimes& t) {
      return static_cast<std::int64_t>(t.ms.size()) >= perMode;
    });
  };
  while (!done()) {
    if (window.quitRequested()) {
      engine::Log::Error("Render timing: the window was closed before the timing was done");
      return 1;
    }
    if (session.IsStalled()) return 1;
    const int inBlock = static_cast<int>(frame % kRenderTimingBlockFrames);
    // The test for frame 0 keeps the first block on the floor; without it the run would begin at
    // mode 1.
    if (frame > 0 && inBlock == 0) mode = (mode + 1) % kModeCount;
    ++frame;

    const Clock::time_point stepBegin = Clock::now();
    settings.vSyncCount = 0;  // the game may set its own
    world.Step(kFixedFrameSeconds);
    const glm::ivec2 size = window.drawableSize();
    // The draw clock starts after the step, so game logic counts in the session's frame stats but
    // not in the render times.
    const Clock::time_point drawBegin = Clock::now();
    const double cpuBegin = engine::render::ProcessCpuMs();
    if (mode == kFloorMode) {
      renderer.DrawFloor(size.x, size.y);
      // Shapes queued by the step are not drawn on a floor frame, so they are dropped here or they
      // would pile up.
      if (auto* debug = world.FindService<Tools::DebugDraw>()) debug->Clear();
    } else {
      // Set after the step, so a level chosen by the game during it cannot change what this mode
      // measures.
      settings.qualityLevel = mode - 1;
      renderer.Draw(world, size.x, size.y);
    }
    // Finish and the swap come before the end time is read, so their cost is part of the frame.
    engine::render::GlesRenderer::Finish();
    window.SwapBuffers();
    const Clock::time_point end = Clock::now();
    const double cpuEnd = engine::render::ProcessCpuMs();
    stats.Add(std::chrono::duration<double, std::milli>(end - stepBegin).count());
    ModeTimes& t = times[static_cast<std::size_t>(mode)];
    // The first frames after a change of mode are drawn but not kept, so the cost of switching
    // stays out of the samples. The size check holds each mode to the same number of samples.
    if (inBlock >= kRenderTimingSettleFrames && static_cast<std::int64_t>(t.ms.size()) < perMode) {
      t.ms.push_back(std::chrono::duration<double, std::milli>(end - drawBegin).count());
      t.cpuMs.push_back(cpuEnd - cpuBegin);
      t.drawCallsMax = std::max(t.drawCallsMax, renderer.stats().drawCalls);
      if (passTimes && mode != kFloorMode) {
        for (std::size_t p = 0; p < engine::render::kRenderPassCount; ++p) {
          t.passMs[p].push_back(renderer.stats().passMs[p]);
          t.passCpuMs[p].push_back(renderer.stats().passCpuMs[p]);
        }
      }
    }
    window.PollEvents(world);
  }
  settings.qualityLevel = quality;

  const glm::ivec2 size = window.drawableSize();
  const std::string gl = engine::render::GlesRenderer::ContextRendererName();
  const int cores = engine::render::UsableCpuCount();
  nlohmann::json report = {{"renderer", gl},
                           {"cores", cores},
                           {"width", size.x},
                           {"height", size.y},
                           {"secondsPerQuality", perMode / 60}};
  engine::Log::Info("Render timing at " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                    " on " + gl + ", " + std::to_string(cores) + " cores");
  for (int m = 0; m < kModeCount; ++m) {
    const ModeTimes& t = times[static_cast<std::size_t>(m)];
    const FrameTimeSummary s = SummariseFrameTimes(t.ms, t.drawCallsMax);
    const double cpu = SummariseFrameTimes(t.cpuMs).medianMs;
    // The name is also the key in the report, beside "renderer", "cores" and the others, so a
    // quality level must not share one of those names.
    const std::string name =
        m == kFloorMode ? "floor" : engine::EngineSettings::kQualityNames[m - 1];
    engine::Log::Info("Render " + name + ": mean " + Fixed(s.meanMs) + " ms, median " +
                      Fixed(s.medianMs) + " ms, p95 " + Fixed(s.p95Ms) + " ms, " +
                      std::to_string(s.drawCallsMax) + " draw calls, " + std::to_string(s.frames) +
                      " frames; CPU time median " + Fixed(cpu) + " ms");
    report[name] = ToJson(s);
    report[name]["cpuMedianMs"] = cpu;
    if (!passTimes || m == kFloorMode) continue;
    // The p95 says which pass the slow frames come from.
    std::string line =
        "Render " + name + " passes, median ms on the clock / of CPU time / p95 on the clock:";
    nlohmann::json passes = nlohmann::json::object();
    for (std::size_t p = 0; p < engine::render::kRenderPassCount; ++p) {
      const FrameTimeSummary clock = SummariseFrameTimes(t.passMs[p]);
      const double cpuTime = SummariseFrameTimes(t.passCpuMs[p]).medianMs;
      line += std::string(" ") + engine::render::kRenderPassNames[p] + " " + Fixed(clock.medianMs) +
              "/" + Fixed(cpuTime) + "/" + Fixed(clock.p95Ms);
      passes[engine::render::kRenderPassNames[p]] = {
          {"medianMs", clock.medianMs}, {"cpuMedianMs", cpuTime}, {"p95Ms", clock.p95Ms}};
    }
    engine::Log::Info(line);
    report[name]["passes"] = passes;
  }
  // Reached only when each mode has its full set of samples; the early returns above add nothing
  // to the report.
  session.AddToReport("render", report);
  return 0;
}

}  // namespace app
