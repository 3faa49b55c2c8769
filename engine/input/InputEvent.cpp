/*
 * Ties event kinds to their written names and decides whether an event is fit to apply. The enum
 * value is the index into one name table, so both lookups and the check for an unknown kind depend
 * on that table's order and size.
 */
#include "engine/input/InputEvent.h"

#include <array>
#include <cmath>

namespace engine {
namespace {
// Must follow the order of InputEventKind: KeyUp has value 4 and entry 4 is "keyUp". A new kind
// needs its name at the matching place.
constexpr std::array<std::string_view, 8> kKindNames = {
    "fingerDown", "fingerMove", "fingerUp", "keyDown", "keyUp", "mouseMove", "mouseDown", "mouseUp",
};

bool IsFingerKind(InputEventKind kind) {
  return kind == InputEventKind::FingerDown || kind == InputEventKind::FingerMove ||
         kind == InputEventKind::FingerUp;
}
bool IsKeyKind(InputEventKind kind) {
  return kind == InputEventKind::KeyDown || kind == InputEventKind::KeyUp;
}
}  // namespace

std::string_view InputEventKindName(InputEventKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kKindNames.size() ? kKindNames[index] : std::string_view("unknown");
}

std::optional<InputEventKind> InputEventKindFromName(std::string_view name) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (kKindNames[i] == name) return static_cast<InputEventKind>(i);
  }
  return std::nullopt;
}

const char* InputEventProblem(const InputEvent& event) {
  if (!std::isfinite(event.time)) return "its time is not a finite number";
  // Tested before the kind is used, so a value cast from outside the enum stops here.
  if (static_cast<std::size_t>(event.kind) >= kKindNames.size()) return "its kind is unknown";
  if (IsKeyKind(event.kind)) {
    const auto key = static_cast<std::size_t>(event.key);
    // Key events end here; their position and index are not looked at.
    if (event.key == KeyCode::None || key >= kKeyCodeCount) return "it names no key";
    return nullptr;
  }
  if (!std::isfinite(event.position.x) || !std::isfinite(event.position.y)) {
    return "its position is not a pair of finite numbers";
  }
  // MouseMove passes with any index, since it has no use for one.
  if (IsFingerKind(event.kind) && event.index < 0) return "its finger index is negative";
  if ((event.kind == InputEventKind::MouseDown || event.kind == InputEventKind::MouseUp) &&
      (event.index < 0 || event.index >= kMouseButtonCount)) {
    return "its mouse button is not 0, 1 or 2";
  }
  return nullptr;
}

}  // namespace engine
