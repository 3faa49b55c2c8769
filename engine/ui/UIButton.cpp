#include "engine/ui/UIButton.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIRect.h"

namespace engine {

void UIButtonCall::RegisterFields(TypeBuilder<UIButtonCall>& t) {
  t.Field("target", &UIButtonCall::target)
      .Field("component", &UIButtonCall::component)
      .Field("method", &UIButtonCall::method);
}

void UIButton::Awake() {
  BindCalls();
}

bool UIButton::BindCalls() {
  struct Bound {
    Ref<Component> component;
    std::function<void(Component&)> invoke;
  };
  std::vector<Bound> bound;
  bound.reserve(calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const UIButtonCall& call = calls[i];
    const TypeInfo* type = Registry::Get().Find(call.component);
    const MethodInfo* method = nullptr;
    Component* component = nullptr;
    std::string fault;
    if (type == nullptr || type->kind != TypeKind::Component) {
      fault = "no component type '" + call.component + "'";
    } else if ((method = type->FindMethod(call.method)) == nullptr) {
      fault = call.component + " has no method '" + call.method + "' that files may call";
    } else {
      const SceneObject& target = call.target ? *call.target.Get() : sceneObject();
      component = type->findOn(target);
      if (component == nullptr) {
        fault = "object '" + detail::PathOf(target) + "' has no " + call.component;
      }
    }
    if (!fault.empty()) {
      Log::Error(detail::PathOf(sceneObject()) + ": UIButton.calls[" + std::to_string(i) +
                 "]: " + fault + "; the button's calls are not bound");
      return false;
    }
    bound.push_back({component, method->invoke});
  }
  for (Bound& b : bound) {
    // A call whose component has gone is skipped, as events skip destroyed handlers.
    onClick.AddListener([component = b.component, invoke = std::move(b.invoke)]() {
      if (Component* target = component.Get()) invoke(*target);
    });
  }
  return true;
}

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
