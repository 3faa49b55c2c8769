#include "app/WindowLoop.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "engine/core/Preferences.h"
#include "engine/input/InputSystem.h"
#include "engine/services/HapticsPlayer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

Clock::duration FramePeriod(const engine::EngineSettings& settings) {
  const int rate = settings.targetFrameRate > 0 ? settings.targetFrameRate : kDefaultFrameRate;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
}

// Words wrapped to lines that fit the 1080-wide canvas at the message's size.
std::string WrapMessage(const std::string& text, std::size_t width) {
  std::string out;
  std::size_t lineStart = 0;
  std::size_t lastSpace = std::string::npos;
  for (char c : text) {
    out += c;
    if (c == ' ') lastSpace = out.size() - 1;
    if (out.size() - lineStart > width && lastSpace != std::string::npos && lastSpace > lineStart) {
      out[lastSpace] = '\n';
      lineStart = lastSpace + 1;
      lastSpace = std::string::npos;
    }
  }
  return out;
}

bool Dismissed(const engine::InputSystem& input) {
  using engine::KeyCode;
  return input.GetKeyDown(KeyCode::Escape) || input.GetKeyDown(KeyCode::Return) ||
         input.GetKeyDown(KeyCode::Space) || input.GetMouseButtonDown(0);
}

}  // namespace

void ShowStartError(engine::Window& window, engine::World& world, const std::string& message) {
  FrameRenderer renderer;
  if (!renderer.Init()) return;  // the log has the message
  engine::Scene& scene = world.CreateScene("StartError");
  engine::SceneObject& canvas = world.CreateObject("Canvas", scene);
  canvas.AddComponent<engine::Canvas>();
  world.CreateObject("Shade", &canvas.transform())
      .AddComponentWith<engine::UIImage>([](engine::UIImage& image) {
        image.color = {0.08f, 0.08f, 0.1f, 1.0f};
      });
  engine::SceneObject& text = world.CreateObject("Message", &canvas.transform());
  text.AddComponentWith<engine::UIRect>([](engine::UIRect& rect) {
    rect.anchorMin = {0.0f, 0.0f};
    rect.anchorMax = {1.0f, 1.0f};
    rect.sizeDelta = {-120.0f, -320.0f};
  });
  text.AddComponentWith<engine::UIText>([&message](engine::UIText& t) {
    t.fontSize = 36;
    t.color = {1.0f, 0.82f, 0.78f, 1.0f};
    t.alignment = engine::TextAlignment::MiddleLeft;
    t.SetText(WrapMessage(message, 42));
  });

  auto& input = world.Service<engine::InputSystem>();
  const Clock::time_point end =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(kStartErrorSeconds));
  window.PollEvents(world);
  while (!window.quitRequested() && Clock::now() < end) {
    world.Step(1.0f / kDefaultFrameRate);
    if (Dismissed(input)) break;
    const glm::ivec2 size = window.drawableSize();
    renderer.Draw(world, size.x, size.y);
    window.SwapBuffers();
    // A still picture: a few frames a second keep it up and answer a key soon enough.
    window.WaitEvents(world, kPausedWaitMs);
  }
}

WindowFrames::WindowFrames(engine::Window& window, GameSession& session, FrameStats& stats)
    : _window(window), _session(session), _stats(stats) {}

WindowFrames::~WindowFrames() {
  if (_begun) _session.world().Service<engine::HapticsPlayer>().SetRumbleSink(nullptr);
}

bool WindowFrames::Begin(Clock::time_point now) {
  engine::World& world = _session.world();
  if (!_renderer.Init()) {
    _status = 1;
    return false;
  }
  _renderer.SetPresentDirect(true);
  world.Service<engine::HapticsPlayer>().SetRumbleSink(&_window.rumble());
  _begun = true;
  // A replay plays alone: live touches would take it somewhere else.
  if (!_session.commandLine().replayFile.empty()) _window.SetInputEnabled(world, false);
  _last = now;
  return true;
}

void WindowFrames::Pause(Clock::time_point now) {
  // A hidden game may be closed without a word, or the device may go flat: a save point.
  if (!_paused) _session.world().preferences().Flush();
  _paused = true;
  // Nothing to see: no steps, no drawing, and the clock does not run on.
  _last = now;
}

bool WindowFrames::Frame(Clock::time_point now) {
  const Clock::time_point begin = Clock::now();
  engine::World& world = _session.world();
  _paused = false;
  const float delta = std::min(std::chrono::duration<float>(now - _last).count(), kMaxFrameSeconds);
  _last = now;
  if (!_session.CheckStartup()) {
    _status = 1;
    return false;
  }
  world.Step(delta);
  const glm::ivec2 size = _window.drawableSize();
  _renderer.Draw(world, size.x, size.y);
  // The frame's own work; the swap may wait for the display.
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  _window.SwapBuffers();
  if (_session.isPlaying()) {
    _stats.Add(ms);
    if (_session.IsDone(_stats.frames, INT64_MAX)) return false;
  }
  return !world.Service<engine::InputSystem>().GetKeyDown(engine::KeyCode::Escape);
}

int RunWindowLoop(engine::Window& window, GameSession& session, FrameStats& stats) {
  engine::World& world = session.world();
  WindowFrames frames(window, session, stats);
  if (!frames.Begin(Clock::now())) return frames.status();

  Clock::time_point deadline = Clock::now();
  window.PollEvents(world);
  while (!window.quitRequested()) {
    if (window.isPaused()) {
      frames.Pause(Clock::now());
      window.WaitEvents(world, kPausedWaitMs);
      frames.Pause(Clock::now());
      deadline = Clock::now();
      continue;
    }
    if (!frames.Frame(Clock::now())) break;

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
  return frames.status();
}

}  // namespace app
