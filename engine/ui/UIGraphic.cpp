/*
 * Takes a graphic's rect from its object's layout, worked out afresh per call.
 */
#include "engine/ui/UIGraphic.h"

#include "engine/ui/UIRect.h"

namespace engine {

Rect UIGraphic::ScreenRect() const {
  return detail::LayoutOf(sceneObject()).rect;
}

}  // namespace engine
