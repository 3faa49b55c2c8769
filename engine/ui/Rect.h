#pragma once
// Rect: an axis-aligned rectangle in screen pixels (origin lower left, y up) or canvas units.
#include <glm/glm.hpp>

namespace engine {

struct Rect {
  /// The lower left corner.
  glm::vec2 min{0.0f};
  /// Width and height, never negative for rects the UI computes.
  glm::vec2 size{0.0f};

  glm::vec2 max() const { return min + size; }
  glm::vec2 center() const { return min + size * 0.5f; }
  /// Edges count as inside: a touch on the border line of a control is on the control.
  bool Contains(glm::vec2 point) const {
    return point.x >= min.x && point.y >= min.y && point.x <= min.x + size.x &&
           point.y <= min.y + size.y;
  }
  /// The same rect grown by `margin` on every side.
  Rect Expanded(float margin) const {
    return {min - glm::vec2(margin), size + glm::vec2(2 * margin)};
  }
  bool operator==(const Rect&) const = default;
};

}  // namespace engine
