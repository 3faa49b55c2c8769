#include "app/WindowLoop.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "app/FrameRenderer.h"
#include "engine/input/InputSystem.h"
#include "engine/services/HapticsPlayer.h"

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

Clock::duration FramePeriod(const engine::EngineSettings& settings) {
  const int rate = settings.targetFrameRate > 0 ? settings.targetFrameRate : kDefaultFrameRate;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
}

}  // namespace

int RunWindowLoop(engine::Window& window, GameSession& session, FrameStats& stats) {
  engine::World& world = session.world();
  FrameRenderer renderer;
  if (!renderer.Init()) return 1;
  auto& haptics = world.Service<engine::HapticsPlayer>();
  haptics.SetRumbleSink(&window.rumble());
  auto& input = world.Service<engine::InputSystem>();
  // A replay plays alone: live touches would take it somewhere else.
  if (!session.commandLine().replayFile.empty()) window.SetInputEnabled(world, false);

  int status = 0;
  Clock::time_point last = Clock::now();
  Clock::time_point deadline = last;
  window.PollEvents(world);
  while (!window.quitRequested()) {
    if (window.isPaused()) {
      // Nothing to see: no steps, no drawing, and the clock does not run on.
      window.WaitEvents(world, kPausedWaitMs);
      last = deadline = Clock::now();
      continue;
    }
    const Clock::time_point begin = Clock::now();
    const float delta =
        std::min(std::chrono::duration<float>(begin - last).count(), kMaxFrameSeconds);
    last = begin;
    if (!session.CheckStartup()) {
      status = 1;
      break;
    }
    world.Step(delta);
    const glm::ivec2 size = window.drawableSize();
    renderer.Draw(world, size.x, size.y);
    // The frame's own work; the swap may wait for the display.
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    window.SwapBuffers();
    if (session.isPlaying()) {
      stats.Add(ms);
      if (session.IsDone(stats.frames, INT64_MAX)) break;
    }
    if (input.GetKeyDown(engine::KeyCode::Escape)) break;

    // Sleep off the rest of the frame; a late frame restarts the schedule rather than rushing
    // the next ones to catch up.
    deadline += FramePeriod(world.settings());
    const Clock::time_point now = Clock::now();
    if (deadline < now) {
      deadline = now;
    } else {
      std::this_thread::sleep_until(deadline);
    }
    window.PollEvents(world);
  }
  haptics.SetRumbleSink(nullptr);
  return status;
}

}  // namespace app
