#pragma once
// UIButton: a control that answers a tap. A finger that goes down on the button (the topmost
// touch target under it is the button or something inside it) and comes up again on it, or
// within UISystem::clickSlopPixels of it, fires onClick once. The button's rect is its object's;
// it takes touches whether or not an image sits on it.
//
// Files bind clicks to component methods the game registered (TypeBuilder::Method):
//   { "type": "UIButton",
//     "calls": [ { "target": ".", "component": "EndUIController", "method": "NextLevel" } ] }
// The calls are looked up when the button wakes. One that names an unknown component or method,
// or a target without that component, is reported in one error line and then none of the
// button's calls is bound: a half-wired button would do something other than the designer meant.
#include <string>
#include <vector>

#include "engine/core/ResponseEvent.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Rect.h"

namespace engine {

template <class C>
class TypeBuilder;

/// A registered component method a click calls.
struct UIButtonCall {
  /// The object carrying the component; none: the button's own object.
  Ref<SceneObject> target;
  /// A registered component type name (the target's first component of that type is called).
  std::string component{};
  /// A method registered on that type.
  std::string method{};

  static void RegisterFields(TypeBuilder<UIButtonCall>& t);
};

class UIButton : public Component {
 public:
  /// Off: the button still takes touches (they do not reach the game) but does not click.
  bool interactable = true;
  /// Bound into onClick, in order, when the button wakes (see the top of this file).
  std::vector<UIButtonCall> calls;
  /// Fired on a click. Bound by code, by `calls`, or by the game's designer-bound triggers.
  ResponseEvent<> onClick;

  /// Enabled, interactable, shown on an active canvas and not locked by a CanvasGroup.
  bool IsInteractable() const;
  /// Fires onClick as a tap would; false (nothing fired) when not interactable.
  bool Click();
  /// Its object's rect on screen now, in pixels.
  Rect ScreenRect() const;

  static void RegisterFields(TypeBuilder<UIButton>& t);

 protected:
  void Awake() override;

 private:
  /// Checks every entry of `calls`, then binds them all; false (with the error line) at the first
  /// that cannot be bound, and then nothing is bound.
  bool BindCalls();
};

}  // namespace engine
