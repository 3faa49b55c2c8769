#pragma once
// CanvasGroup: fades and locks a whole panel. Groups nest: alphas multiply, and a subtree is
// interactable (buttons click) or blocks raycasts (counts for the over-UI test) only where every
// enabled group above it says so, up to a group that ignores its parents.
//
// Alpha does not change what a touch hits: an invisible panel still blocks touches unless its
// group stops blocking raycasts.
#include "engine/scene/Component.h"

namespace engine {

template <class C>
class TypeBuilder;

/// What the groups above an object leave of it.
struct GroupState {
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
};

class CanvasGroup : public Component {
 public:
  /// Multiplies the alpha of every graphic below; clamped to 0..1.
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  /// Start afresh here: the groups above have no effect on this subtree.
  bool ignoreParentGroups = false;

  /// `outer` (the effect of the groups above) with this group applied.
  GroupState Apply(const GroupState& outer) const;
  /// The effect of the enabled groups on `object` and its ancestors.
  static GroupState StateOf(const SceneObject& object);

  static void RegisterFields(TypeBuilder<CanvasGroup>& t);

 private:
  void Combine(GroupState& state) const;
};

}  // namespace engine
