#pragma once
// The real-time loop in the game window: input from the window, one world step of real time per
// frame, a drawn frame, and a frame limiter.
#include <string>

#include "app/GameSession.h"
#include "engine/window/Window.h"

namespace app {

/// Frames per second when the game sets no target (targetFrameRate -1).
inline constexpr int kDefaultFrameRate = 60;
/// The longest step one frame takes: after a hitch the game slows down for a frame instead of
/// jumping ahead (and through walls).
inline constexpr float kMaxFrameSeconds = 0.1f;
/// How long a hidden or minimised window sleeps between looks at its events.
inline constexpr int kPausedWaitMs = 100;

/// Plays until the window closes, Escape is pressed or the session is done; stats collect the
/// frames of play. Returns the exit status (Finish is the caller's): 1 when the main scene never
/// loads.
int RunWindowLoop(engine::Window& window, GameSession& session, FrameStats& stats);

/// How long a start that failed shows its reason before the program exits on its own.
inline constexpr double kStartErrorSeconds = 10.0;
/// Shows `message` on a plain screen until the window closes, a key or click dismisses it, or
/// kStartErrorSeconds pass: a player who started the game from a menu has no terminal to read.
void ShowStartError(engine::Window& window, engine::World& world, const std::string& message);

}  // namespace app
