#pragma once
// Window: the platform window with its GLES 3.0 context, and its events turned into engine input.
//
// Screen space is the drawable's pixels (what GL renders into), not the window's points: on a
// high-density display the two differ, and fingers, the camera and the UI must agree with the
// picture. Mouse positions are scaled from points to drawable pixels; touch positions arrive as
// fractions of the window and are spread over the drawable.
//
// Fingers: the left mouse button is finger 0; each touch takes the lowest number no other finger
// (the mouse included) holds, for as long as it is down. Mouse events SDL makes up from touches
// are dropped, so a touch screen does not report every touch twice.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input/KeyCode.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

class World;
class RumbleSink;
class GamepadRumble;

struct WindowOptions {
  std::string title;
  /// Window size in points (the drawable may be larger on a high-density display).
  int width = 540;
  int height = 960;
  /// Never shown (screenshots); the context renders all the same. Vertical sync follows the
  /// world's settings().vSyncCount from the first PollEvents on.
  bool hidden = false;
  /// Open connected gamepads so that haptics can rumble them.
  bool gamepads = true;
  /// Refuse SDL's stand-in drivers (offscreen, dummy) unless SDL_VIDEODRIVER asks for one: a
  /// window no one can see is no way to play.
  bool requireDisplay = false;
};

class Window {
 public:
  /// Opens the window and makes its GLES 3.0 context current. Nothing, with `error` set to a line
  /// for the user, when the platform has no display or no such context.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// The size GL renders at, in pixels (screen space).
  glm::ivec2 drawableSize() const;
  /// The window's size in the platform's points.
  glm::ivec2 windowSize() const;

  /// Hands every pending platform event to `world`'s input (at its next frame), follows window
  /// size, visibility and close requests, and applies a changed `settings().vSyncCount`. Never
  /// waits.
  void PollEvents(World& world);
  /// Like PollEvents, but first sleeps until an event arrives or `timeoutMs` passes (a hidden
  /// window's loop spends its time here instead of spinning).
  void WaitEvents(World& world, int timeoutMs);
  /// Shows the frame just rendered.
  void SwapBuffers();

  /// While off, touches, the mouse and keys are dropped (a replay is playing); window events still
  /// count. Fingers held when it goes off are lifted.
  void SetInputEnabled(World& world, bool enabled);

  /// The user asked to close the window.
  bool quitRequested() const { return _quitRequested; }
  /// Hidden or minimised: nothing can be seen, so the game should not run.
  bool isPaused() const { return _hidden || _minimised; }
  /// The gamepad rumble for the haptics player (never null; reports not connected without one).
  RumbleSink& rumble();

  /// The engine key for an SDL key code (SDL_Keycode); KeyCode::None for keys the engine does not
  /// know.
  static KeyCode KeyFromSdl(int sdlKey);

 private:
  struct FingerSlot {
    long long touchId = 0;
    long long fingerId = 0;
    int index = 0;
    glm::vec2 position{0.0f};
  };

  Window() = default;
  void Handle(const SDL_Event& event, World& world);
  void HandleWindowEvent(const SDL_Event& event, World& world);
  void HandleTouch(const SDL_Event& event, World& world);
  void LiftEverything(World& world);
  void SyncSettings(World& world);
  glm::vec2 FromMouse(int x, int y) const;
  int FreeFingerIndex() const;

  SDL_Window* _window = nullptr;
  void* _context = nullptr;
  std::unique_ptr<GamepadRumble> _gamepads;
  int _vSyncCount = -1;
  bool _quitRequested = false;
  bool _hidden = false;
  bool _minimised = false;
  bool _inputEnabled = true;
  bool _mouseFingerDown = false;
  glm::vec2 _mousePosition{0.0f};
  std::vector<FingerSlot> _touches;
};

}  // namespace engine
