/*
 * Folds the alpha and flags of nested groups into one GroupState, either a single group onto an
 * outer state or by walking up from an object.
 */
#include "engine/ui/CanvasGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/SceneObject.h"

namespace engine {

GroupState CanvasGroup::Apply(const GroupState& outer) const {
  GroupState state = ignoreParentGroups ? GroupState{} : outer;
  Combine(state);
  return state;
}

GroupState CanvasGroup::StateOf(const SceneObject& object) {
  // Every step of the combination commutes, so walking up gives what walking down would.
  GroupState state;
  for (const Transform* t = &object.transform(); t != nullptr; t = t->parent()) {
    const CanvasGroup* group = t->sceneObject().GetComponent<CanvasGroup>();
    if (group == nullptr || !group->enabled()) continue;
    group->Combine(state);
    // Tested after Combine, so this group's own values still count and only those above it are
    // dropped.
    if (group->ignoreParentGroups) break;
  }
  return state;
}

void CanvasGroup::Combine(GroupState& state) const {
  // NaN would pass through clamp and spoil the whole product, so a non-finite alpha counts as 1.
  const float own = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
  state.alpha *= own;
  state.interactable = state.interactable && interactable;
  state.blocksRaycasts = state.blocksRaycasts && blocksRaycasts;
}

}  // namespace engine
