#include "app/ScreenshotRun.h"

#include <cstdlib>

#include "app/FrameRenderer.h"
#include "app/HeadlessLoop.h"
#include "engine/core/Log.h"

namespace app {
namespace {

// Only the last frames are drawn: the picture depends on the world alone, and drawing every
// frame of a long run would only cost time. A few, so that anything the passes settle over a
// frame or two (text layout, caches) has settled.
constexpr std::int64_t kDrawnFrames = 3;

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

void PreferOffscreenVideo() {
  if (IsSet("SDL_VIDEODRIVER") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) return;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

int RunScreenshot(engine::Window& window, GameSession& session, FrameStats& stats) {
  FrameRenderer renderer;
  if (!renderer.Init()) return 1;
  engine::World& world = session.world();
  // The screen size the game lays out for, before the first frame.
  window.PollEvents(world);
  const CommandLine& cl = session.commandLine();
  // With --levels alone the last frame is not known beforehand: the end is drawn after the run.
  const std::int64_t frames = cl.frames.value_or(cl.levels ? INT64_MAX : kDefaultScreenshotFrames);
  bool drawn = false;
  const int status = RunFixedStep(session, kDefaultScreenshotFrames, stats, [&] {
    if (stats.frames + 1 + kDrawnFrames <= frames) return;  // stats counts this frame after us
    const glm::ivec2 size = window.drawableSize();
    renderer.Draw(world, size.x, size.y);
    drawn = true;
  });
  if (status != 0) return status;
  if (!drawn) {
    // --levels ended the run before the frames to draw came: draw the world as it ended.
    const glm::ivec2 size = window.drawableSize();
    for (std::int64_t i = 0; i < kDrawnFrames; ++i)
      renderer.Draw(world, size.x, size.y);
  }
  const std::string& file = cl.screenshotFile;
  if (!renderer.CapturePng(file)) return 1;
  engine::Log::Info("Saved the screenshot " + file);
  return 0;
}

}  // namespace app
