/*
 * Runs the page's canvas as the engine's window: it creates the WebGL2 context, sizes the drawing
 * buffer and collects DOM events. The browser calls the static handlers between polls, when no
 * World is at hand, so they turn events into engine input at once and store them in _pending.
 * PollEvents later hands that list to the world in order of arrival and publishes the drawable
 * size. The handlers convert positions with the canvas size and origin that FollowCanvasSize last
 * measured, so it has to run once before they are registered.
 */
#include "engine/window/web/WebWindow.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/input/InputSystem.h"
#include "engine/input/WindowCoordinates.h"
#include "engine/scene/World.h"
#include "engine/services/HapticsPlayer.h"
#include "engine/window/DrawingBuffer.h"

namespace engine {

// A page has no gamepad rumble to offer.
class NoRumble final : public RumbleSink {
 public:
  bool connected() const override { return false; }
  void Rumble(const RumblePattern& /*pattern*/) override {}
};

namespace {

// `code` names the physical key, whatever the keyboard layout makes of it.
struct DomKey {
  std::string_view code;
  KeyCode key;
};

// Letters and digits follow from their names; the rest by hand.
constexpr DomKey kKeys[] = {
    {"Space", KeyCode::Space},
    {"Enter", KeyCode::Return},
    {"NumpadEnter", KeyCode::Return},
    {"Backspace", KeyCode::Backspace},
    {"Tab", KeyCode::Tab},
    {"Delete", KeyCode::Delete},
    {"Insert", KeyCode::Insert},
    {"Home", KeyCode::Home},
    {"End", KeyCode::End},
    {"PageUp", KeyCode::PageUp},
    {"PageDown", KeyCode::PageDown},
    {"ArrowLeft", KeyCode::LeftArrow},
    {"ArrowRight", KeyCode::RightArrow},
    {"ArrowUp", KeyCode::UpArrow},
    {"ArrowDown", KeyCode::DownArrow},
    {"ShiftLeft", KeyCode::LeftShift},
    {"ShiftRight", KeyCode::RightShift},
    {"ControlLeft", KeyCode::LeftControl},
    {"ControlRight", KeyCode::RightControl},
    {"AltLeft", KeyCode::LeftAlt},
    {"AltRight", KeyCode::RightAlt},
    {"Minus", KeyCode::Minus},
    {"Equal", KeyCode::Equals},
    {"Comma", KeyCode::Comma},
    {"Period", KeyCode::Period},
    {"Slash", KeyCode::Slash},
};

// Indexed by the number on the key minus one, so the order matters.
constexpr KeyCode kFunctionKeys[] = {KeyCode::F1, KeyCode::F2,  KeyCode::F3,  KeyCode::F4,
                                     KeyCode::F5, KeyCode::F6,  KeyCode::F7,  KeyCode::F8,
                                     KeyCode::F9, KeyCode::F10, KeyCode::F11, KeyCode::F12};

// Gives the same numbers as the desktop window, 0 left, 1 right, 2 middle, so DOM's 1 and 2 trade
// places. Other buttons give -1, and OnMouse drops them.
int MouseButtonIndex(unsigned short button) {
  // DOM numbering: 0 left, 1 middle, 2 right.
  switch (button) {
    case 0:
      return 0;
    case 2:
      return 1;
    case 1:
      return 2;
    default:
      return -1;
  }
}

// The canvas's top left corner in the browser viewport, in CSS pixels, or 0 for both when the page
// has no such element. Scrolling or a new layout moves it, so it is measured again with every
// FollowCanvasSize.
glm::vec2 CanvasOrigin() {
  const double left = EM_ASM_DOUBLE({
    const canvas = document.querySelector('#canvas');
    return canvas ? canvas.getBoundingClientRect().left : 0;
  });
  const double top = EM_ASM_DOUBLE({
    const canvas = document.querySelector('#canvas');
    return canvas ? canvas.getBoundingClientRect().top : 0;
  });
  return {static_cast<float>(left), static_cast<float>(top)};
}

}  // namespace

KeyCode WebWindow::KeyFromDomCode(std::string_view code) {
  // "KeyC" is 2 past 'A' and becomes KeyCode::A + 2, so the engine's letters, and likewise its
  // digits below, must stay consecutive.
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (code[3] - 'A'));
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (code[5] - '0'));
  }
  // The length limit leaves one or two digits, which std::stoi can always convert. "F12" gives 12
  // and takes entry 11; "F0" and "F13" fail the range check, match nothing in the table and end as
  // None.
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    const std::string_view digits = code.substr(1);
    if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const int n = std::stoi(std::string(digits));
      if (n >= 1 && n <= 12) return kFunctionKeys[n - 1];
    }
  }
  for (const DomKey& pair : kKeys) {
    if (pair.code == code) return pair.key;
  }
  return KeyCode::None;
}

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
  return WebWindow::Open(options, error);
}

std::unique_ptr<WebWindow> WebWindow::Open(const WindowOptions& /*options*/, std::string& error) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  // Without an alpha channel the page behind the canvas does not show through, whatever alpha the
  // scene writes.
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;
  attributes.premultipliedAlpha = EM_FALSE;
  attributes.enableExtensionsByDefault = EM_TRUE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
      emscripten_webgl_create_context(kCanvas, &attributes);
  // Valid handles are positive; zero or a negative result code means failure, and the number goes
  // into the message.
  if (context <= 0) {
    error = "no WebGL2 context on the page's canvas (" + std::to_string(context) + ")";
    return nullptr;
  }
  std::unique_ptr<WebWindow> window(new WebWindow());
  window->_context = static_cast<int>(context);
  emscripten_webgl_make_context_current(context);
  window->_rumble = std::make_unique<NoRumble>();
  // Measured before any listener is registered, so the first event already finds a size and an
  // origin to convert with.
  window->FollowCanvasSize();

  EmscriptenVisibilityChangeEvent visibility{};
  if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS) {
    // A page opened in a background tab gets no visibility event until it changes, so the starting
    // state is asked for here.
    window->_hidden = visibility.hidden != 0;
    window->_pausedAtPoll = window->_hidden;
  }

  // The listeners keep this raw pointer. It stays valid when the unique_ptr is handed to the
  // caller, because the object itself does not move.
  void* self = window.get();
  emscripten_set_touchstart_callback(kCanvas, self, EM_TRUE, &WebWindow::OnTouch);
  emscripten_set_touchmove_callback(kCanvas, self, EM_TRUE, &WebWindow::OnTouch);
  emscripten_set_touchend_callback(kCanvas, self, EM_TRUE, &WebWindow::OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, self, EM_TRUE, &WebWindow::OnTouch);
  emscripten_set_mousedown_callback(kCanvas, self, EM_TRUE, &WebWindow::OnMouse);
  // Moves and lifts on the whole document: a drag that leaves the canvas still steers.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, self, EM_TRUE,
                                    &WebWindow::OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, self, EM_TRUE,
                                  &WebWindow::OnMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, &WebWindow::OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, &WebWindow::OnKey);
  emscripten_set_visibilitychange_callback(
      self, EM_TRUE, [](int, const EmscriptenVisibilityChangeEvent* event, void* data) -> EM_BOOL {
        auto* w = static_cast<WebWindow*>(data);
        w->_hidden = event->hidden != 0;
        if (w->_hidden) {
          // _hidden may be false again by the next poll, so this remembers that the page was out
          // of sight in between.
          w->_hiddenSincePoll = true;
          w->LiftEverything();
        }
        return EM_FALSE;
      });
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE,
                               [](int, const EmscriptenFocusEvent*, void* data) -> EM_BOOL {
                                 // A button released outside an unfocused page never reports
                                 // its lift.
                                 static_cast<WebWindow*>(data)->LiftEverything();
                                 return EM_FALSE;
                               });
  return window;
}

WebWindow::~WebWindow() {
  // Every callback names this window: none may outlive it.
  emscripten_html5_remove_all_event_listeners();
  if (_context > 0) emscripten_webgl_destroy_context(_context);
}

RumbleSink& WebWindow::rumble() {
  return *_rumble;
}

void WebWindow::PollEvents(World& world) {
  // A tab hidden and shown again between two polls still counts as paused for this one. The flag
  // is cleared next, so the following poll goes by the current state alone.
  _pausedAtPoll = _hidden || _hiddenSincePoll;
  _hiddenSincePoll = false;
  // Comes before the settings are written below, so a resized canvas reaches the world in the same
  // poll.
  FollowCanvasSize();
  InputSystem& input = world.Service<InputSystem>();
  for (const InputEvent& event : _pending)
    input.Enqueue(event);
  // Without this the same events would be queued again at the next poll.
  _pending.clear();
  EngineSettings& settings = world.settings();
  if (_drawable.x > 0 && _drawable.y > 0) {
    settings.screenWidth = _drawable.x;
    settings.screenHeight = _drawable.y;
  }
}

void WebWindow::WaitEvents(World& world, int /*timeoutMs*/) {
  // The page's main thread may not sleep: the browser calls the loop again soon enough.
  PollEvents(world);
}

void WebWindow::SetInputEnabled(World& /*world*/, bool enabled) {
  // The lifts reach the world at the next poll, like every other event.
  if (!enabled) LiftEverything();
  _inputEnabled = enabled;
}

int WebWindow::OnTouch(int type, const EmscriptenTouchEvent* event, void* self) {
  auto* w = static_cast<WebWindow*>(self);
  // Still reported as taken while input is off, so the page does not start to scroll or zoom under
  // a replay.
  if (!w->_inputEnabled) return EM_TRUE;
  for (int i = 0; i < event->numTouches; ++i) {
    const EmscriptenTouchPoint& touch = event->touches[i];
    // The list holds the touches still on the screen as well; only those that caused this event
    // are processed.
    if (!touch.isChanged) continue;
    const glm::vec2 position =
        w->FromCss(static_cast<double>(touch.targetX), static_cast<double>(touch.targetY));
    auto slot = std::find_if(w->_touches.begin(), w->_touches.end(),
                             [&](const FingerSlot& s) { return s.touchId == touch.identifier; });
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      if (slot != w->_touches.end()) continue;  // a repeated start of a touch we hold
      // The number is chosen while the new touch is not yet in the list, and the touch keeps it
      // until it lifts.
      const FingerSlot added{touch.identifier, w->FreeFingerIndex(), position};
      w->_touches.push_back(added);
      w->Push(InputEventKind::FingerDown, added.index, position);
      continue;
    }
    if (slot == w->_touches.end()) continue;  // it started before we looked, or lifted already
    slot->position = position;
    if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
      w->Push(InputEventKind::FingerMove, slot->index, position);
    } else {
      // Reached for an end and for a cancel alike, so a touch the browser takes away is lifted
      // too. The push must precede the erase, which invalidates `slot`.
      w->Push(InputEventKind::FingerUp, slot->index, position);
      w->_touches.erase(slot);
    }
  }
  // Taken: no scrolling, no zooming, and no mouse events made up from the touch.
  return EM_TRUE;
}

int WebWindow::OnMouse(int type, const EmscriptenMouseEvent* event, void* self) {
  auto* w = static_cast<WebWindow*>(self);
  if (!w->_inputEnabled) return EM_FALSE;
  // Moves and lifts are heard on the whole document, so the position is taken from the viewport
  // and made relative to the canvas. It can be negative or past the edge during a drag that leaves
  // the canvas.
  w->_mousePosition = w->FromCss(static_cast<double>(event->clientX) - w->_canvasOrigin.x,
                                 static_cast<double>(event->clientY) - w->_canvasOrigin.y);
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    w->Push(InputEventKind::MouseMove, 0, w->_mousePosition);
    if (w->_mouseFingerDown) w->Push(InputEventKind::FingerMove, 0, w->_mousePosition);
    return EM_FALSE;
  }
  const int button = MouseButtonIndex(event->button);
  if (button < 0) return EM_FALSE;
  const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
  w->Push(down ? InputEventKind::MouseDown : InputEventKind::MouseUp, button, w->_mousePosition);
  if (button != 0) return EM_FALSE;
  // While a touch holds number 0, a left press sends only the mouse event. _mouseFingerDown stays
  // false, so the release sends no FingerUp for a finger that belongs to the touch.
  const bool touchHoldsZero = std::any_of(w->_touches.begin(), w->_touches.end(),
                                          [](const FingerSlot& s) { return s.index == 0; });
  if (down && !w->_mouseFingerDown && !touchHoldsZero) {
    w->_mouseFingerDown = true;
    w->Push(InputEventKind::FingerDown, 0, w->_mousePosition);
  } else if (!down && w->_mouseFingerDown) {
    w->_mouseFingerDown = false;
    w->Push(InputEventKind::FingerUp, 0, w->_mousePosition);
  }
  return EM_FALSE;
}

// Keys skip Push because it fills in an index and a position but no key. Unknown keys are dropped
// before anything is queued.
int WebWindow::OnKey(int type, const EmscriptenKeyboardEvent* event, void* self) {
  auto* w = static_cast<WebWindow*>(self);
  // Held keys repeat; the engine wants one down and one up.
  if (!w->_inputEnabled || event->repeat) return EM_FALSE;
  const KeyCode key = KeyFromDomCode(event->code);
  if (key == KeyCode::None) return EM_FALSE;
  InputEvent e;
  e.kind = type == EMSCRIPTEN_EVENT_KEYDOWN ? InputEventKind::KeyDown : InputEventKind::KeyUp;
  e.key = key;
  w->_pending.push_back(e);
  // The browser keeps its own keys (reload, developer tools).
  return EM_FALSE;
}

void WebWindow::Push(InputEventKind kind, int index, glm::vec2 position) {
  InputEvent event;
  event.kind = kind;
  event.index = index;
  event.position = position;
  _pending.push_back(event);
}

// Lifts finger 0 if the mouse holds it, then each touch, at the last position seen. Clearing the
// state makes a second call harmless, as when the page is both blurred and hidden.
void WebWindow::LiftEverything() {
  if (_mouseFingerDown) {
    _mouseFingerDown = false;
    Push(InputEventKind::FingerUp, 0, _mousePosition);
  }
  for (const FingerSlot& slot : _touches)
    Push(InputEventKind::FingerUp, slot.index, slot.position);
  _touches.clear();
}

// Measures the canvas and fits its drawing buffer to it. If the measurement fails, the earlier
// size, ratio and origin all stay in use.
void WebWindow::FollowCanvasSize() {
  double cssWidth = 0.0;
  double cssHeight = 0.0;
  if (emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight) !=
      EMSCRIPTEN_RESULT_SUCCESS) {
    return;
  }
  // The floor keeps an extreme zoom-out or an odd report from shrinking the drawing to almost
  // nothing.
  _pixelRatio = std::max(emscripten_get_device_pixel_ratio(), 0.25);
  _cssSize = {static_cast<int>(std::lround(cssWidth)), static_cast<int>(std::lround(cssHeight))};
  const glm::ivec2 wanted = DrawingBufferSize({cssWidth, cssHeight}, _pixelRatio);
  glm::ivec2 current{0};
  // The size is set only when it differs, because assigning a canvas size clears its contents even
  // if the value is the same.
  emscripten_get_canvas_element_size(kCanvas, &current.x, &current.y);
  // A canvas laid out to nothing (a hidden page) keeps its last real size.
  if (wanted.x > 0 && wanted.y > 0 && wanted != current) {
    emscripten_set_canvas_element_size(kCanvas, wanted.x, wanted.y);
    current = wanted;
  }
  _drawable = current;
  _canvasOrigin = CanvasOrigin();
}

// Scales by the real ratio of drawing buffer to CSS size, since the pixel budget can hold it below
// the device's ratio. A 360x640 canvas at ratio 2 draws at 540x960, so the factor is 1.5 and x =
// 100 becomes 150. The device ratio stands in only when the canvas has no CSS size to divide by.
glm::vec2 WebWindow::FromCss(double x, double y) const {
  const double sx = _cssSize.x > 0 ? static_cast<double>(_drawable.x) / _cssSize.x : _pixelRatio;
  const double sy = _cssSize.y > 0 ? static_cast<double>(_drawable.y) / _cssSize.y : _pixelRatio;
  return FromWindowCoordinates(static_cast<float>(x * sx), static_cast<float>(y * sy), _drawable.y);
}

// With the mouse button up and one touch holding 0, the next touch gets 1; once the first lifts, 0
// is free again.
int WebWindow::FreeFingerIndex() const {
  return LowestFreeFinger(_mouseFingerDown, _touches);
}

}  // namespace engine
