#pragma once
// Window: the platform window with its GLES 3.0 context (WebGL2 in a browser), and its events
// turned into engine input. One backend is linked in: SDL on the desktop (sdl/), the page's
// canvas in a browser (web/).
//
// Screen space is the drawable's pixels (what GL renders into), not the window's points: on a
// high-density display the two differ, and fingers, the camera and the UI must agree with the
// picture.
//
// Fingers: the left mouse button is finger 0; each touch takes the lowest number no other finger
// (the mouse included) holds, for as long as it is down. Mouse events the platform makes up from
// touches are dropped, so a touch screen does not report every touch twice.
#include <algorithm>
#include <memory>
#include <string>

#include <glm/glm.hpp>

namespace engine {

class World;
class RumbleSink;

struct WindowOptions {
  std::string title;
  /// Window size in points (the drawable may be larger on a high-density display). A page's
  /// canvas takes the size the page gives it instead.
  int width = 540;
  int height = 960;
  /// Never shown (screenshots); the context renders all the same. Vertical sync follows the
  /// world's settings().vSyncCount from the first PollEvents on.
  bool hidden = false;
  /// Open connected gamepads so that haptics can rumble them.
  bool gamepads = true;
  /// Refuse stand-in drivers (SDL's offscreen, dummy) unless SDL_VIDEODRIVER asks for one: a
  /// window no one can see is no way to play.
  bool requireDisplay = false;
};

class Window {
 public:
  /// Opens the window and makes its context current. Nothing, with `error` set to a line for the
  /// user, when the platform has no display or no such context.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
  virtual ~Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// The size GL renders at, in pixels (screen space).
  virtual glm::ivec2 drawableSize() const = 0;
  /// The window's size in the platform's points.
  virtual glm::ivec2 windowSize() const = 0;

  /// Hands every pending platform event to `world`'s input (at its next frame), follows window
  /// size, visibility and close requests, and applies a changed `settings().vSyncCount`. Never
  /// waits.
  virtual void PollEvents(World& world) = 0;
  /// Like PollEvents, but first sleeps until an event arrives or `timeoutMs` passes (a hidden
  /// window's loop spends its time here instead of spinning). A platform that cannot sleep
  /// (a page) only polls.
  virtual void WaitEvents(World& world, int timeoutMs) = 0;
  /// Shows the frame just rendered (a page shows it when the frame's callback returns).
  virtual void SwapBuffers() = 0;

  /// While off, touches, the mouse and keys are dropped (a replay is playing); window events still
  /// count. Fingers held when it goes off are lifted.
  virtual void SetInputEnabled(World& world, bool enabled) = 0;

  /// The user asked to close the window.
  virtual bool quitRequested() const = 0;
  /// Hidden or minimised (a page: its tab is hidden): nothing can be seen, so the game should not
  /// run.
  virtual bool isPaused() const = 0;
  /// The rumble for the haptics player (never null; reports not connected without a device).
  virtual RumbleSink& rumble() = 0;

 protected:
  Window() = default;

  /// The lowest finger number that neither the mouse (finger 0 while its button is down) nor a
  /// held touch (any slot with an `index`) takes.
  template <class Slots>
  static int LowestFreeFinger(bool mouseDown, const Slots& touches) {
    for (int index = 0;; ++index) {
      if (index == 0 && mouseDown) continue;
      const bool taken = std::any_of(touches.begin(), touches.end(),
                                     [&](const auto& slot) { return slot.index == index; });
      if (!taken) return index;
    }
  }
};

}  // namespace engine
