#pragma once
// InputEvent: one raw happening from an input source (a finger, a key, the mouse), as the app
// reports it between frames and as replay files store it.
#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/input/KeyCode.h"

namespace engine {

enum class InputEventKind : std::uint8_t {
  FingerDown,
  FingerMove,
  FingerUp,
  KeyDown,
  KeyUp,
  MouseMove,
  MouseDown,
  MouseUp,
};

/// Mouse buttons 0 (left), 1 (right) and 2 (middle).
inline constexpr int kMouseButtonCount = 3;

struct InputEvent {
  /// Unscaled world seconds at which a scripted source plays it (the world's unscaledTime);
  /// events handed in directly apply at the next frame whatever it says.
  double time = 0.0;
  InputEventKind kind = InputEventKind::FingerDown;
  /// Finger index (finger kinds) or mouse button (mouse down/up); unused otherwise.
  int index = 0;
  /// Screen pixels, origin lower left, y up (finger and mouse kinds).
  glm::vec2 position{0.0f};
  /// Key kinds only.
  KeyCode key = KeyCode::None;

  bool operator==(const InputEvent&) const = default;
};

/// The kind's name as files write it ("fingerDown").
std::string_view InputEventKindName(InputEventKind kind);
/// The kind with exactly this name, or nothing.
std::optional<InputEventKind> InputEventKindFromName(std::string_view name);

/// Why the input system cannot apply `event` (non-finite time or position, negative finger
/// index, unknown mouse button or key), or nullptr when it can.
const char* InputEventProblem(const InputEvent& event);

}  // namespace engine
