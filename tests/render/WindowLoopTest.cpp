// The real-time loop in the window: what stops it, and that a hidden window does not play.
// Events are pushed into SDL's queue before the loop (or from a helper thread, which SDL allows),
// so the loop meets them exactly as it meets the platform's.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "app/GameSession.h"
#include "app/WindowLoop.h"
#include "engine/window/Window.h"
#include "tests/render/HiddenWindow.h"
#include "tests/support/ScratchFolder.h"

namespace {

class WindowLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window = testsupport::OpenHiddenWindow(error);
    if (window == nullptr) GTEST_SKIP() << "no GL context: " << error;
  }
  void TearDown() override {
    session.reset();
    window.reset();
  }
  void StartSession(app::CommandLine cl) {
    cl.dataDir = scratch.path().string();
    session = std::make_unique<app::GameSession>(cl);
    ASSERT_TRUE(session->Start());
  }
  static void Push(Uint32 type, Uint8 windowEvent = 0, SDL_Keycode key = 0) {
    SDL_Event e{};
    e.type = type;
    e.window.event = windowEvent;
    if (type == SDL_KEYDOWN) e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }

  testsupport::ScratchFolder scratch{"window_loop"};
  std::unique_ptr<engine::Window> window;
  std::unique_ptr<app::GameSession> session;
};

TEST_F(WindowLoopTest, AHiddenWindowWaitsWithoutSteppingUntilItCloses) {
  StartSession({});
  const std::int64_t before = session->world().time().frameCount();
  // Opened hidden and never shown: the loop may only wait.
  std::thread closer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Push(SDL_QUIT);
  });
  app::FrameStats stats;
  EXPECT_EQ(app::RunWindowLoop(*window, *session, stats), 0);
  closer.join();
  EXPECT_EQ(session->world().time().frameCount(), before);
  EXPECT_EQ(stats.frames, 0);
}

TEST_F(WindowLoopTest, EscapeEndsTheLoopInTheFrameThatSeesIt) {
  StartSession({});
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN);
  Push(SDL_KEYDOWN, 0, SDLK_ESCAPE);
  app::FrameStats stats;
  EXPECT_EQ(app::RunWindowLoop(*window, *session, stats), 0);
  EXPECT_EQ(session->world().time().frameCount(), 1);
}

TEST_F(WindowLoopTest, FramesOfPlayEndTheLoopAndRunInRealTime) {
  app::CommandLine cl;
  cl.frames = 6;
  StartSession(cl);
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN);
  app::FrameStats stats;
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(app::RunWindowLoop(*window, *session, stats), 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_EQ(stats.frames, 6);
  EXPECT_TRUE(session->isPlaying());
  // The world's clock ran with the wall clock (steps are capped at kMaxFrameSeconds, so it can
  // only lag behind), and the limiter held the frames to the target rate.
  const double worldSeconds = session->world().time().unscaledTimeAsDouble();
  EXPECT_LE(worldSeconds, seconds + 1e-3);
  const auto frameCount = session->world().time().frameCount();
  EXPECT_GE(seconds, static_cast<double>(frameCount - 1) / 75.0);
}

// The step a browser calls once per display frame: the world runs on the time between frames,
// a hitch is capped, and a paused tab's time is never played.
TEST_F(WindowLoopTest, FramesStepTheTimeBetweenThemButNotThePausedTime) {
  StartSession({});
  app::FrameStats stats;
  app::WindowFrames frames(*window, *session, stats);
  const auto t0 = app::WindowFrames::Clock::now();
  const auto at = [t0](int ms) { return t0 + std::chrono::milliseconds(ms); };
  ASSERT_TRUE(frames.Begin(t0));
  const engine::Time& time = session->world().time();

  struct Case {
    const char* what;
    int pauseAtMs;  // -1: no pause before the frame
    int frameAtMs;
    float stepSeconds;
  };
  const Case cases[] = {
      {"a frame after the last", -1, 16, 0.016f},
      {"a hitch is capped", -1, 1016, app::kMaxFrameSeconds},
      {"a paused second is not played", 2000, 3020, 0.020f},
  };
  for (const Case& c : cases) {
    if (c.pauseAtMs >= 0) {
      frames.Pause(at(c.pauseAtMs));
      frames.Pause(at(c.frameAtMs - 20));
    }
    ASSERT_TRUE(frames.Frame(at(c.frameAtMs))) << c.what;
    EXPECT_NEAR(time.unscaledDeltaTime(), c.stepSeconds, 1e-4f) << c.what;
  }
  EXPECT_EQ(frames.status(), 0);
}

}  // namespace
