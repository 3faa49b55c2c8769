/*
 * Runs the desktop window on SDL: it opens the window with its GL context and turns SDL events
 * into engine input. PollEvents drains SDL's queue through Handle, which passes window and touch
 * events to their own handlers and queues keys, mouse and fingers on the world's InputSystem, then
 * SyncSettings copies the drawable size into the world's settings. The mouse and touches share one
 * set of finger numbers, so both the mouse flag and the touch list must be current before a number
 * is given out.
 */
#include "engine/window/sdl/SdlWindow.h"

#include <algorithm>
#include <utility>

#include <SDL2/SDL.h>

#include "engine/input/InputSystem.h"
#include "engine/input/WindowCoordinates.h"
#include "engine/scene/World.h"
#include "engine/window/sdl/GamepadRumble.h"

namespace engine {
namespace {

struct KeyPair {
  SDL_Keycode sdl;
  KeyCode key;
};

// Letters and digits follow from their ranges; the rest by hand.
constexpr KeyPair kKeys[] = {
    {SDLK_SPACE, KeyCode::Space},
    {SDLK_RETURN, KeyCode::Return},
    {SDLK_KP_ENTER, KeyCode::Return},
    {SDLK_ESCAPE, KeyCode::Escape},
    {SDLK_BACKSPACE, KeyCode::Backspace},
    {SDLK_TAB, KeyCode::Tab},
    {SDLK_DELETE, KeyCode::Delete},
    {SDLK_INSERT, KeyCode::Insert},
    {SDLK_HOME, KeyCode::Home},
    {SDLK_END, KeyCode::End},
    {SDLK_PAGEUP, KeyCode::PageUp},
    {SDLK_PAGEDOWN, KeyCode::PageDown},
    {SDLK_LEFT, KeyCode::LeftArrow},
    {SDLK_RIGHT, KeyCode::RightArrow},
    {SDLK_UP, KeyCode::UpArrow},
    {SDLK_DOWN, KeyCode::DownArrow},
    {SDLK_LSHIFT, KeyCode::LeftShift},
    {SDLK_RSHIFT, KeyCode::RightShift},
    {SDLK_LCTRL, KeyCode::LeftControl},
    {SDLK_RCTRL, KeyCode::RightControl},
    {SDLK_LALT, KeyCode::LeftAlt},
    {SDLK_RALT, KeyCode::RightAlt},
    {SDLK_MINUS, KeyCode::Minus},
    {SDLK_EQUALS, KeyCode::Equals},
    {SDLK_COMMA, KeyCode::Comma},
    {SDLK_PERIOD, KeyCode::Period},
    {SDLK_SLASH, KeyCode::Slash},
    {SDLK_F1, KeyCode::F1},
    {SDLK_F2, KeyCode::F2},
    {SDLK_F3, KeyCode::F3},
    {SDLK_F4, KeyCode::F4},
    {SDLK_F5, KeyCode::F5},
    {SDLK_F6, KeyCode::F6},
    {SDLK_F7, KeyCode::F7},
    {SDLK_F8, KeyCode::F8},
    {SDLK_F9, KeyCode::F9},
    {SDLK_F10, KeyCode::F10},
    {SDLK_F11, KeyCode::F11},
    {SDLK_F12, KeyCode::F12},
};

// Numbers the buttons 0 left, 1 right, 2 middle, which is not SDL's own order. Any other button
// gives -1, and Handle drops it.
int MouseButtonIndex(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

InputEvent MakeEvent(InputEventKind kind, int index, glm::vec2 position) {
  InputEvent event;
  event.kind = kind;
  event.index = index;
  event.position = position;
  return event;
}

}  // namespace

// Letters and digits are mapped by their distance from the start of the range, so KeyCode must
// keep A to Z and Alpha0 to Alpha9 consecutive and in order: SDLK_c is 2 past SDLK_a and becomes A
// + 2. Anything else is looked up in kKeys, and a key missing there is None, which Handle ignores.
KeyCode SdlWindow::KeyFromSdl(int sdlKey) {
  if (sdlKey >= SDLK_a && sdlKey <= SDLK_z) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sdlKey - SDLK_a));
  }
  if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (sdlKey - SDLK_0));
  }
  for (const KeyPair& pair : kKeys) {
    if (pair.sdl == sdlKey) return pair.key;
  }
  return KeyCode::None;
}

// Each step that fails fills `error` and returns null. Until the SdlWindow object exists, a
// failure must release the video subsystem itself; after that, the object's destructor does it,
// along with whatever was created so far.
std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowOptions& options, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no video device (") + SDL_GetError() + ")";
    return nullptr;
  }
  const std::string driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (options.requireDisplay && (driver == "offscreen" || driver == "dummy") &&
      (asked == nullptr || *asked == '\0')) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "no display to show it on";
    return nullptr;
  }
  std::unique_ptr<SdlWindow> window(new SdlWindow());
  // SDL reads these attributes when it creates the window and the context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  // A width or height of zero or less is raised to 1.
  window->_window =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       std::max(options.width, 1), std::max(options.height, 1), flags);
  if (window->_window == nullptr) {
    error = std::string("no window (") + SDL_GetError() + ")";
    return nullptr;
  }
  window->_context = SDL_GL_CreateContext(window->_window);
  if (window->_context == nullptr) {
    error = std::string("no OpenGL ES 3.0 context (") + SDL_GetError() + ")";
    return nullptr;
  }
  SDL_GL_MakeCurrent(window->_window, window->_context);
  // The starting state is read back from the window rather than taken from the options, so
  // isPaused is right before the first window event arrives.
  const Uint32 actual = SDL_GetWindowFlags(window->_window);
  window->_hidden = (actual & SDL_WINDOW_HIDDEN) != 0;
  window->_minimised = (actual & SDL_WINDOW_MINIMIZED) != 0;
  if (options.gamepads) window->_gamepads = std::make_unique<GamepadRumble>();
  return window;
}

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
  return SdlWindow::Open(options, error);
}

// The context goes before the window it was made for, and the video subsystem last. That final
// call balances the SDL_InitSubSystem in Open, which has succeeded whenever an object exists. The
// null checks cover an Open that stopped halfway.
SdlWindow::~SdlWindow() {
  _gamepads.reset();
  if (_context != nullptr) SDL_GL_DeleteContext(_context);
  if (_window != nullptr) SDL_DestroyWindow(_window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 SdlWindow::drawableSize() const {
  glm::ivec2 size{0};
  SDL_GL_GetDrawableSize(_window, &size.x, &size.y);
  return size;
}

glm::ivec2 SdlWindow::windowSize() const {
  glm::ivec2 size{0};
  SDL_GetWindowSize(_window, &size.x, &size.y);
  return size;
}

RumbleSink& SdlWindow::rumble() {
  // A window opened without gamepads still hands out a sink that reports nothing connected.
  if (_gamepads == nullptr) _gamepads = std::make_unique<GamepadRumble>();
  return *_gamepads;
}

void SdlWindow::PollEvents(World& world) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0)
    Handle(event, world);
  SyncSettings(world);
}

void SdlWindow::WaitEvents(World& world, int timeoutMs) {
  SDL_Event event;
  // The waited-for event is already off SDL's queue, so it is handled here; PollEvents then takes
  // the rest and syncs the settings even after a timeout. A negative timeout is raised to 0, which
  // does not wait.
  if (SDL_WaitEventTimeout(&event, std::max(timeoutMs, 0)) != 0) Handle(event, world);
  PollEvents(world);
}

void SdlWindow::SwapBuffers() {
  SDL_GL_SwapWindow(_window);
}

void SdlWindow::SetInputEnabled(World& world, bool enabled) {
  // The lifts go straight to the input queue, not through Handle, so the flag cannot hold them
  // back. With the held fingers forgotten, their late moves and lifts find nothing to act on once
  // input is on again.
  if (!enabled) LiftEverything(world);
  _inputEnabled = enabled;
}

void SdlWindow::Handle(const SDL_Event& event, World& world) {
  InputSystem& input = world.Service<InputSystem>();
  // These tests rely on SDL numbering each family of events consecutively. Window, quit and
  // controller events fall outside them and are handled even while input is off.
  const bool isInput = (event.type >= SDL_KEYDOWN && event.type <= SDL_KEYUP) ||
                       (event.type >= SDL_MOUSEMOTION && event.type <= SDL_MOUSEWHEEL) ||
                       (event.type >= SDL_FINGERDOWN && event.type <= SDL_FINGERMOTION);
  if (isInput && !_inputEnabled) return;
  switch (event.type) {
    case SDL_QUIT:
      _quitRequested = true;
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event, world);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Held keys repeat; the engine wants one down and one up.
      if (event.key.repeat != 0) break;
      const KeyCode key = KeyFromSdl(event.key.keysym.sym);
      if (key == KeyCode::None) break;
      InputEvent e;
      e.kind = event.type == SDL_KEYDOWN ? InputEventKind::KeyDown : InputEventKind::KeyUp;
      e.key = key;
      input.Enqueue(e);
      break;
    }
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;
      _mousePosition = FromMouse(event.motion.x, event.motion.y);
      input.Enqueue(MakeEvent(InputEventKind::MouseMove, 0, _mousePosition));
      // A drag is reported twice, as the mouse and as finger 0; with the button up only the mouse
      // moves.
      if (_mouseFingerDown) input.Enqueue(MakeEvent(InputEventKind::FingerMove, 0, _mousePosition));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) break;
      const int button = MouseButtonIndex(event.button.button);
      if (button < 0) break;
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      _mousePosition = FromMouse(event.button.x, event.button.y);
      input.Enqueue(MakeEvent(down ? InputEventKind::MouseDown : InputEventKind::MouseUp, button,
                              _mousePosition));
      if (button != 0) break;
      // If a touch already has number 0, the press stays a plain mouse button event and no finger
      // goes down. Its release then finds _mouseFingerDown false and sends no FingerUp, so the
      // touch's finger is not lifted by the mouse.
      const bool touchHoldsZero = std::any_of(_touches.begin(), _touches.end(),
                                              [](const FingerSlot& s) { return s.index == 0; });
      if (down && !_mouseFingerDown && !touchHoldsZero) {
        _mouseFingerDown = true;
        // Keep the drag's events coming when it leaves the window: it still steers.
        SDL_CaptureMouse(SDL_TRUE);
        input.Enqueue(MakeEvent(InputEventKind::FingerDown, 0, _mousePosition));
      } else if (!down && _mouseFingerDown) {
        _mouseFingerDown = false;
        SDL_CaptureMouse(SDL_FALSE);
        input.Enqueue(MakeEvent(InputEventKind::FingerUp, 0, _mousePosition));
      }
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      HandleTouch(event, world);
      break;
    default:
      if (_gamepads != nullptr) _gamepads->Handle(event);
      break;
  }
}

void SdlWindow::HandleWindowEvent(const SDL_Event& event, World& world) {
  switch (event.window.event) {
    case SDL_WINDOWEVENT_SHOWN:
      _hidden = false;
      break;
    case SDL_WINDOWEVENT_HIDDEN:
      _hidden = true;
      LiftEverything(world);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      _minimised = true;
      LiftEverything(world);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      _minimised = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // A button released outside an unfocused window never reports its lift.
      LiftEverything(world);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      _quitRequested = true;
      break;
    default:
      break;  // size changes are picked up by SyncSettings after every poll
  }
}

// Follows one touch from down to up. A slot is identified by device and finger id together, and it
// keeps the finger number given at the start, so a finger numbered 1 stays 1 even after finger 0
// lifts.
void SdlWindow::HandleTouch(const SDL_Event& event, World& world) {
  const SDL_TouchFingerEvent& touch = event.tfinger;
  const glm::ivec2 size = drawableSize();
  const glm::vec2 position = FromNormalizedWindowCoordinates(touch.x, touch.y, size.x, size.y);
  auto slot = std::find_if(_touches.begin(), _touches.end(), [&](const FingerSlot& s) {
    return s.touchId == touch.touchId && s.fingerId == touch.fingerId;
  });
  InputSystem& input = world.Service<InputSystem>();
  if (event.type == SDL_FINGERDOWN) {
    if (slot != _touches.end()) return;  // a repeated down of a finger we hold
    const FingerSlot added{touch.touchId, touch.fingerId, FreeFingerIndex(), position};
    _touches.push_back(added);
    input.Enqueue(MakeEvent(InputEventKind::FingerDown, added.index, position));
    return;
  }
  if (slot == _touches.end()) return;  // it went down before we looked, or lifted already
  // The last position is kept because LiftEverything has no event to take one from.
  slot->position = position;
  if (event.type == SDL_FINGERMOTION) {
    input.Enqueue(MakeEvent(InputEventKind::FingerMove, slot->index, position));
  } else {
    // The lift is queued before the erase, which invalidates `slot`.
    input.Enqueue(MakeEvent(InputEventKind::FingerUp, slot->index, position));
    _touches.erase(slot);
  }
}

// Ends every held finger at its last known position, as if the user had let go. Calling it again
// with nothing held queues nothing, so hiding, minimising and losing focus may follow one another
// freely.
void SdlWindow::LiftEverything(World& world) {
  InputSystem& input = world.Service<InputSystem>();
  if (_mouseFingerDown) {
    _mouseFingerDown = false;
    SDL_CaptureMouse(SDL_FALSE);
    input.Enqueue(MakeEvent(InputEventKind::FingerUp, 0, _mousePosition));
  }
  for (const FingerSlot& slot : _touches) {
    input.Enqueue(MakeEvent(InputEventKind::FingerUp, slot.index, slot.position));
  }
  _touches.clear();
}

// Runs at the end of every poll, so a resize reaches the settings without an event of its own.
void SdlWindow::SyncSettings(World& world) {
  EngineSettings& settings = world.settings();
  const glm::ivec2 size = drawableSize();
  // A minimised window may report nothing; keep the last real size.
  if (size.x > 0 && size.y > 0) {
    settings.screenWidth = size.x;
    settings.screenHeight = size.y;
  }
  // _vSyncCount starts at -1, so the first poll applies any count from 0 up; later polls call SDL
  // only on a change. If a count of 2 is refused, the interval becomes 1, but 2 is still
  // remembered, so the request is not repeated each frame.
  if (settings.vSyncCount != _vSyncCount) {
    _vSyncCount = settings.vSyncCount;
    // Not every driver presents every n-th blank; every blank is the nearest it can do.
    if (SDL_GL_SetSwapInterval(std::max(_vSyncCount, 0)) != 0 && _vSyncCount > 1) {
      SDL_GL_SetSwapInterval(1);
    }
  }
}

// Scales window points to drawable pixels on each axis: with 540 points across 1080 pixels, x =
// 100 becomes 200. The scale is 1 if the window reports no size, which avoids a division by zero.
glm::vec2 SdlWindow::FromMouse(int x, int y) const {
  const glm::ivec2 points = windowSize();
  const glm::ivec2 pixels = drawableSize();
  const float sx =
      points.x > 0 ? static_cast<float>(pixels.x) / static_cast<float>(points.x) : 1.0f;
  const float sy =
      points.y > 0 ? static_cast<float>(pixels.y) / static_cast<float>(points.y) : 1.0f;
  return FromWindowCoordinates(static_cast<float>(x) * sx, static_cast<float>(y) * sy, pixels.y);
}

// With the mouse button down and touches holding 1 and 3, the next touch gets 2.
int SdlWindow::FreeFingerIndex() const {
  return LowestFreeFinger(_mouseFingerDown, _touches);
}

}  // namespace engine
