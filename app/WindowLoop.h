#pragma once
// The real-time loop in the game window: input from the window, one world step of real time per
// frame, a drawn frame, and a frame limiter.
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

}  // namespace app
