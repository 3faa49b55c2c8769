#pragma once
// UIButton: a control that answers a tap. A finger that goes down on the button (the topmost
// touch target under it is the button or something inside it) and comes up again on it, or
// within UISystem::clickSlopPixels of it, fires onClick once. The button's rect is its object's;
// it takes touches whether or not an image sits on it.
//
// Files bind clicks to registered methods through the "calls" field, onClick's calls in the
// response format (engine/assets/ResponseCodec.h):
//   { "type": "UIButton",
//     "calls": [ { "target": "../..", "component": "EndUIController", "method": "NextLevel" } ] }
#include "engine/core/ResponseEvent.h"
#include "engine/scene/Component.h"
#include "engine/ui/Rect.h"

namespace engine {

template <class C>
class TypeBuilder;

class UIButton : public Component {
 public:
  /// Off: the button still takes touches (they do not reach the game) but does not click.
  bool interactable = true;
  /// Fired on a click. The file names its calls as "calls" (see the top of this file); code adds
  /// listeners.
  ResponseEvent<> onClick;

  /// Enabled, interactable, shown on an active canvas and not locked by a CanvasGroup.
  bool IsInteractable() const;
  /// Fires onClick as a tap would; false (nothing fired) when not interactable.
  bool Click();
  /// Its object's rect on screen now, in pixels.
  Rect ScreenRect() const;

  static void RegisterFields(TypeBuilder<UIButton>& t);
};

}  // namespace engine
