/*
 * Carries set-up, showing and hiding down a tree of panels. Initialize must come before SetActive,
 * which refuses to work until `isInitialized` is set. Activate and Deactivate go through the
 * virtual SetActive, so a subclass's override takes part, also when a parent passes the change
 * down. PrepareForBuild walks the same tree without needing the set-up.
 */
#include "ui/UIElement.h"

#include <string>

#include "core/CoreManager.h"
#include "core/LevelManager.h"
#include "engine/core/Log.h"
#include "ui/UIManager.h"

namespace Core::UI {

void UIElement::RegisterFields(engine::TypeBuilder<UIElement>& t) {
  RegisterElementFields(t);
}

void UIElement::Start() {
  // The order matters, as SetActive refuses an uninitialized panel. With activateOnStart alone,
  // something else must have initialized the panel before.
  if (initOnStart) Initialize();
  if (activateOnStart) SetActive(true);
}

void UIElement::Initialize() {
  if (isInitialized) {
    engine::Log::Error(sceneObject().name() +
                       " is already initialized. It is being tried to be initialized more than "
                       "once which may cause unpredictable issue.");
    return;
  }
  // Set before the sub-panels are visited, so a panel reached again through its own tree stops at
  // the check above instead of recursing without end.
  isInitialized = true;
  _uiManager = UIManager::Instance();
  _coreManager = Core::Managers::CoreManager::Instance();
  _levelManager = ::Managers::LevelManager::Instance();
  sceneObject().SetActive(true);

  // An empty slot is a set-up fault (a reference to nothing, or to a destroyed object): report it
  // once here and skip it wherever the lists are walked.
  for (const engine::Ref<UIElement>& sub : subUIElements) {
    if (sub) {
      // If the sub-panel also has initOnStart set, whichever call comes second writes the error
      // line.
      sub->Initialize();
    } else {
      engine::Log::Error("UI Element " + sceneObject().name() + " has an empty sub UI element");
    }
  }
  for (const engine::Ref<engine::UIRect>& content : uiObjects) {
    if (content) {
      content->sceneObject().SetActive(false);
    } else {
      engine::Log::Error("UI Element " + sceneObject().name() + " has an empty UI object");
    }
  }
}

void UIElement::SetActive(bool activate) {
  if (!isInitialized) {
    engine::Log::Error("UI Element " + sceneObject().name() +
                       " couldn't be activated or deactivated because it is not initialized yet.");
    return;
  }
  for (const engine::Ref<UIElement>& sub : subUIElements) {
    if (!sub) continue;
    // Hiding reaches every sub-panel, showing only those with activateWithParent; one that was
    // opened separately is therefore closed along with its parent.
    if (!activate) {
      sub->SetActive(false);
    } else if (sub->activateWithParent) {
      sub->SetActive(true);
    }
  }
  for (const engine::Ref<engine::UIRect>& content : uiObjects) {
    if (content) content->sceneObject().SetActive(activate);
  }
  isActive = activate;
}

void UIElement::Activate() {
  SetActive(true);
}

void UIElement::Deactivate() {
  SetActive(false);
}

void UIElement::PrepareForBuild() {
  sceneObject().SetActive(true);
  for (const engine::Ref<engine::UIRect>& content : uiObjects) {
    if (content) content->sceneObject().SetActive(false);
  }
  for (const engine::Ref<UIElement>& sub : subUIElements) {
    if (sub) sub->PrepareForBuild();
  }
}

}  // namespace Core::UI
