#pragma once
// The screenshot run: the game steps the fixed 1/60 s in a hidden window, so the same command
// gives the same picture, and the last frame of play is written as a PNG.
#include <cstdint>

#include "app/GameSession.h"
#include "engine/window/Window.h"

namespace app {

/// Frames of play before the picture when --frames is not given: one second of play.
inline constexpr std::int64_t kDefaultScreenshotFrames = 60;

/// Without a display, points SDL at its offscreen driver (EGL, no X needed), unless the user has
/// chosen a driver.
void PreferOffscreenVideo();

/// Plays and writes the screenshot; the exit status (Finish is the caller's).
int RunScreenshot(engine::Window& window, GameSession& session, FrameStats& stats);

}  // namespace app
