#pragma once
// The real-time loop in the game window: input from the window, one world step of real time per
// frame, a drawn frame, and a frame limiter.
#include <chrono>
#include <string>

#include "app/FrameRenderer.h"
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

/// The game in the window one frame at a time, for the loops that drive it: the desktop's own
/// blocking loop below, and a browser's, which is called back once per display frame and must
/// never wait. Neither polls the window's events: the loop does, between frames.
class WindowFrames {
 public:
  using Clock = std::chrono::steady_clock;

  WindowFrames(engine::Window& window, GameSession& session, FrameStats& stats);
  /// Takes the window's rumble back from the haptics player.
  ~WindowFrames();
  WindowFrames(const WindowFrames&) = delete;
  WindowFrames& operator=(const WindowFrames&) = delete;

  /// Sets up drawing and the session's window hooks; the clock starts at `now`. False when
  /// nothing can be drawn (the loop's status is then 1).
  bool Begin(Clock::time_point now);
  /// A frame of a paused window (hidden, minimised, a hidden tab): nothing steps or draws, and
  /// the clock starts again from `now`. The first of a run of paused frames is a save point.
  void Pause(Clock::time_point now);
  /// One frame of play at `now`: one world step of the time since the last frame (at most
  /// kMaxFrameSeconds), the drawing and the swap. False when the loop should end: Escape, the
  /// session is done, or the main scene never loads (status() 1).
  bool Frame(Clock::time_point now);
  /// The loop's exit status so far (Finish is the caller's).
  int status() const { return _status; }

 private:
  engine::Window& _window;
  GameSession& _session;
  FrameStats& _stats;
  FrameRenderer _renderer;
  Clock::time_point _last;
  bool _paused = false;
  bool _begun = false;
  int _status = 0;
};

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
