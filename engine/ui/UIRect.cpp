/*
 * Computes where objects sit on the screen, in pixels. LayoutOf climbs to the topmost ancestor and
 * applies one step per object on the way back down. The UI walk carries layouts downwards through
 * the same CanvasLayout and ApplyLayout, so a rule changed in LayoutOf alone would make drawing
 * and ScreenRect disagree.
 */
#include "engine/ui/UIRect.h"

#include <algorithm>

#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"

namespace engine {

// With pivot 0.5, offsets 10 and -10 give sizeDelta -20 and anchoredPosition 10 + 0.5 × -20 = 0:
// an inset of 10 on each side.
void UIRect::SetOffsets(glm::vec2 newOffsetMin, glm::vec2 newOffsetMax) {
  sizeDelta = newOffsetMax - newOffsetMin;
  anchoredPosition = newOffsetMin + pivot * sizeDelta;
}

Rect UIRect::ScreenRect() const {
  return detail::LayoutOf(sceneObject()).rect;
}

namespace detail {

Rect ScreenRectOf(World& world) {
  const EngineSettings& settings = world.settings();
  return {{0.0f, 0.0f},
          {static_cast<float>(std::max(settings.screenWidth, 1)),
           static_cast<float>(std::max(settings.screenHeight, 1))}};
}

UILayout CanvasLayout(const Canvas& canvas) {
  return {canvas.ScreenRect(), glm::vec2(canvas.ScaleFactor()), true};
}

UILayout ApplyLayout(const UILayout& parent, const UIRect* rect, glm::vec2 localScale) {
  const Rect& p = parent.rect;
  glm::vec2 size = p.size;
  glm::vec2 pivot{0.5f};
  glm::vec2 pivotPoint = p.center();
  if (rect != nullptr) {
    const glm::vec2 a0 = p.min + rect->anchorMin * p.size;
    const glm::vec2 a1 = p.min + rect->anchorMax * p.size;
    size = glm::max(a1 - a0 + rect->sizeDelta * parent.scale, glm::vec2(0.0f));
    pivot = rect->pivot;
    pivotPoint = a0 + (a1 - a0) * rect->pivot + rect->anchoredPosition * parent.scale;
  }
  // Scale about the pivot; a negative scale mirrors the rect across it.
  const glm::vec2 scaled = size * localScale;
  // With pivot 0 at 100, size 50 and scale -1, the corners are 100 and 50; the min and abs below
  // turn that into a rect from 50, 50 wide.
  const glm::vec2 corner = pivotPoint - pivot * scaled;
  const glm::vec2 other = corner + scaled;
  return {{glm::min(corner, other), glm::abs(scaled)},
          parent.scale * glm::abs(localScale),
          parent.inCanvas};
}

UILayout LayoutOf(const SceneObject& object) {
  const Transform* parent = object.transform().parent();
  const UILayout outer =
      parent != nullptr ? LayoutOf(parent->sceneObject()) : UILayout{};  // bare screen: see below
  // Only the outermost canvas takes the screen; one nested inside it is laid out like an ordinary
  // object.
  if (!outer.inCanvas) {
    if (const Canvas* canvas = object.GetComponent<Canvas>()) return CanvasLayout(*canvas);
  }
  UILayout base = outer;
  if (parent == nullptr) {
    // Not under a canvas: lay out against the screen at one pixel per unit.
    base.rect = ScreenRectOf(object.world());
  }
  const glm::vec3& scale = object.transform().localScale();
  return ApplyLayout(base, object.GetComponent<UIRect>(), {scale.x, scale.y});
}

}  // namespace detail
}  // namespace engine
