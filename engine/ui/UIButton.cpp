/*
 * Decides whether a button can click now from its own flags, its canvas and the groups around it,
 * and lets code fire the click under that test.
 */
#include "engine/ui/UIButton.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIRect.h"

namespace engine {

bool UIButton::IsInteractable() const {
  return interactable && enabled() && Canvas::ShownCanvasOf(sceneObject()) != nullptr &&
         CanvasGroup::StateOf(sceneObject()).interactable;
}

bool UIButton::Click() {
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

Rect UIButton::ScreenRect() const {
  return detail::LayoutOf(sceneObject()).rect;
}

}  // namespace engine
