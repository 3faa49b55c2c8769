#pragma once
// WebWindow: the page's canvas (#canvas) as the game's window, with a WebGL2 context, over
// Emscripten's html5 callbacks. The page sizes the canvas with CSS; its drawing buffer follows
// that size times the device pixel ratio, up to the page's pixel budget (DrawingBuffer.h), so a
// phone renders at its real pixels unless they are more than a frame can fill. Touches and the
// mouse arrive in CSS pixels relative to the canvas and are scaled to the drawing buffer.
//
// The browser calls back between frames, not inside them: events are kept until the loop's next
// PollEvents hands them to the world, in the order they came. A hidden tab pauses the game; a
// blur lifts every finger (its lift would never arrive).
#include <memory>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input/InputEvent.h"
#include "engine/input/KeyCode.h"
#include "engine/window/Window.h"

struct EmscriptenTouchEvent;
struct EmscriptenMouseEvent;
struct EmscriptenKeyboardEvent;

namespace engine {

class NoRumble;

class WebWindow final : public Window {
 public:
  /// The CSS selector of the page's canvas.
  static constexpr const char* kCanvas = "#canvas";

  /// Window::Open in a browser: the WebGL2 context on the page's canvas and its callbacks.
  static std::unique_ptr<WebWindow> Open(const WindowOptions& options, std::string& error);
  ~WebWindow() override;

  glm::ivec2 drawableSize() const override { return _drawable; }
  glm::ivec2 windowSize() const override { return _cssSize; }
  void PollEvents(World& world) override;
  void WaitEvents(World& world, int timeoutMs) override;
  void SwapBuffers() override {}
  void SetInputEnabled(World& world, bool enabled) override;
  bool quitRequested() const override { return false; }
  /// Also true at the first poll after the tab came back: the browser calls no frames while it
  /// is hidden, so that poll is where a loop learns of the pause (and does not play its time).
  bool isPaused() const override { return _pausedAtPoll; }
  RumbleSink& rumble() override;

  /// The engine key for a DOM KeyboardEvent.code ("KeyA", "Digit1", "ArrowLeft", "F5"); None for
  /// keys the engine does not know. Escape is not among them: a page cannot close itself.
  static KeyCode KeyFromDomCode(std::string_view code);

 private:
  struct FingerSlot {
    long touchId = 0;
    int index = 0;
    glm::vec2 position{0.0f};
  };

  WebWindow() = default;
  static int OnTouch(int type, const EmscriptenTouchEvent* event, void* self);
  static int OnMouse(int type, const EmscriptenMouseEvent* event, void* self);
  static int OnKey(int type, const EmscriptenKeyboardEvent* event, void* self);
  void Push(InputEventKind kind, int index, glm::vec2 position);
  void LiftEverything();
  void FollowCanvasSize();
  glm::vec2 FromCss(double x, double y) const;
  int FreeFingerIndex() const;

  int _context = 0;
  std::unique_ptr<NoRumble> _rumble;
  std::vector<InputEvent> _pending;
  glm::ivec2 _cssSize{0};
  glm::ivec2 _drawable{0};
  glm::vec2 _canvasOrigin{0.0f};  // the canvas's top left in the page's client coordinates
  double _pixelRatio = 1.0;
  bool _hidden = false;
  bool _hiddenSincePoll = false;
  bool _pausedAtPoll = false;
  bool _inputEnabled = true;
  bool _mouseFingerDown = false;
  glm::vec2 _mousePosition{0.0f};
  std::vector<FingerSlot> _touches;
};

}  // namespace engine
