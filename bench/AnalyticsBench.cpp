// The main thread's cost of a frame while the analytics sender drains a full queue to a server
// on 127.0.0.1 that answers at once: the frame's own stage and, every frame, one more report (the
// worst a game does), next to the same frames with nothing to send. The queue lives on a memory
// file system where there is one, so the figure is the frame's work and its waits on the sender,
// not the disk's flushes. Both runs start from the same queue, short of the bound, so neither
// drops reports.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/services/Analytics.h"
#include "tests/engine/RemoteLoopbackServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 3000;

// One frame's analytics work on the main thread; returns its microseconds.
double Frame(engine::World& world, engine::Analytics& analytics) {
  const Clock::time_point start = Clock::now();
  analytics.RunStage(world, engine::FrameStage::Input);
  benchmark::DoNotOptimize(analytics.Report("frame", {{"ms", 16}}));
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// A queue file holding kFilled reports: short of the bound by the reports the frames add, so that
// neither run pays for dropping the oldest.
constexpr std::size_t kFilled = engine::kMaxQueuedReports - kFrames;

void FillQueue(const fs::path& file) {
  engine::World offline;
  engine::Analytics& filling = offline.Service<engine::Analytics>();
  engine::AnalyticsOptions options;
  options.queueFile = file;
  filling.Configure(options);
  for (std::size_t i = 0; i < kFilled; ++i)
    filling.Report("levelStarted", {{"level", i % 50}, {"levelKey", "level_07"}});
}

void BM_AnalyticsDrainFrame(benchmark::State& state) {
  const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  const fs::path folder = base / ("fingerfire-analytics-bench-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  engine::LogCapture log;  // a line of any kind but info means the figures are not of this work

  // The baseline: the same frames on the same queue, with nowhere to send it.
  FillQueue(folder / "idle.db");
  double idleTotal = 0.0;
  double idleWorst = 0.0;
  {
    engine::World offline;
    engine::Analytics& idle = offline.Service<engine::Analytics>();
    engine::AnalyticsOptions options;
    options.queueFile = folder / "idle.db";
    idle.Configure(options);
    idle.Initialize();
    for (int frame = 0; frame < kFrames; ++frame) {
      const double us = Frame(offline, idle);
      idleTotal += us;
      idleWorst = std::max(idleWorst, us);
    }
  }

  FillQueue(folder / "drain.db");
  engine::test::LoopbackServer server;
  std::atomic<int> batches{0};
  server.server().Post("/events", [&](const httplib::Request&, httplib::Response& reply) {
    ++batches;
    reply.status = 200;
  });
  server.Start();
  auto world = std::make_unique<engine::World>();
  engine::Analytics& analytics = world->Service<engine::Analytics>();
  engine::AnalyticsOptions options;
  options.queueFile = folder / "drain.db";
  options.endpointUrl = server.Url("/events");
  analytics.Configure(options);
  analytics.Initialize();
  double total = 0.0;
  double worst = 0.0;
  for (auto _ : state) {
    const double us = Frame(*world, analytics);
    total += us;
    worst = std::max(worst, us);
  }
  const std::size_t pending = analytics.pendingCount();
  world.reset();
  server.Stop();
  fs::remove_all(folder);

  if (log.Count(engine::LogLevel::Error) + log.Count(engine::LogLevel::Warning) > 0) {
    state.SkipWithError("the analytics logged an error or warning line");
    return;
  }
  if (batches == 0 || pending >= kFilled + kFrames) {
    state.SkipWithError("the sender drained nothing: the figures would be of an idle queue");
    return;
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["mean_us"] = total / frames;
  state.counters["worst_us"] = worst;
  state.counters["idle_mean_us"] = idleTotal / kFrames;
  state.counters["idle_worst_us"] = idleWorst;
  state.counters["pending"] = static_cast<double>(pending);
}
BENCHMARK(BM_AnalyticsDrainFrame)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

}  // namespace
