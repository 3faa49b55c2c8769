#pragma once
// UIRect: where an object sits on its canvas, relative to its parent's rect.
//
// Layout of one rect inside its parent rect P (all in pixels; s = pixels per canvas unit here):
//   anchor corners  a0 = P.min + anchorMin × P.size,  a1 = P.min + anchorMax × P.size
//   size            (a1 − a0) + sizeDelta × s            (never below zero)
//   pivot point     a0 + (a1 − a0) × pivot + anchoredPosition × s
//   rect            placed so that its own pivot lands on the pivot point.
// Equal anchors pin a point of the parent (the rect keeps its size); spread anchors stretch it.
// The object's transform scale (x, y) then scales the rect about its pivot, and the scale of
// everything inside with it, so a punch-scaled button grows on screen and under the finger.
// The transform's position and rotation play no part: UI rects stay axis-aligned.
//
// A root canvas's object fills the screen whatever its UIRect says. An object under a canvas
// without a UIRect fills its parent's rect.
#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/ui/Rect.h"

namespace engine {

template <class C>
class TypeBuilder;

class Canvas;
class World;

class UIRect : public Component {
 public:
  /// Corners of the anchor box in the parent rect: 0..1 from its lower left.
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  /// From the anchor box's pivot point to this rect's pivot, canvas units.
  glm::vec2 anchoredPosition{0.0f};
  /// The size beyond the anchor box, canvas units (the whole size when the anchors meet).
  glm::vec2 sizeDelta{100.0f, 100.0f};
  /// The rect's own reference point, 0..1 from its lower left.
  glm::vec2 pivot{0.5f};

  /// Distance of the lower left corner from the anchor box's lower left, canvas units.
  glm::vec2 offsetMin() const { return anchoredPosition - pivot * sizeDelta; }
  /// Distance of the upper right corner from the anchor box's upper right, canvas units.
  glm::vec2 offsetMax() const { return anchoredPosition + (glm::vec2(1.0f) - pivot) * sizeDelta; }
  /// Sets sizeDelta and anchoredPosition so the corners sit at these offsets (pivot kept).
  void SetOffsets(glm::vec2 offsetMin, glm::vec2 offsetMax);

  /// The rect on screen now, pixels from the lower left (recomputed on every call).
  Rect ScreenRect() const;

  static void RegisterFields(TypeBuilder<UIRect>& t);
};

/// A rect with the scale it was laid out at.
struct UILayout {
  Rect rect;
  /// Pixels per canvas unit, per axis (canvas scale × transform scales).
  glm::vec2 scale{1.0f};
  /// Laid out inside a canvas (false: relative to the bare screen).
  bool inCanvas = false;
};

namespace detail {
/// The whole screen of `world`, pixels; at least 1x1 (a minimised window may report 0, and
/// scales must stay finite).
Rect ScreenRectOf(World& world);
/// The layout of a root canvas: the screen at the canvas's scale.
UILayout CanvasLayout(const Canvas& canvas);
/// One step of the layout above: `rect` (nullptr: fill the parent) inside `parent`.
UILayout ApplyLayout(const UILayout& parent, const UIRect* rect, glm::vec2 localScale);
/// The layout of `object`, walking up to its root canvas (or to the screen without one).
UILayout LayoutOf(const SceneObject& object);
}  // namespace detail

}  // namespace engine
