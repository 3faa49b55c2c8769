#include "ui/UIManager.h"

#include "ui/UIElement.h"

namespace Core::UI {

void UIManager::Start() {
  // Copy the children first: a panel's Initialize may create or reparent objects.
  const std::vector<engine::Transform*> children = transform().children();
  for (engine::Transform* child : children) {
    if (UIElement* element = child->sceneObject().GetComponent<UIElement>()) element->Initialize();
  }
  mainCanvas = GetComponent<engine::Canvas>();
}

}  // namespace Core::UI
