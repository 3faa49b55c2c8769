/*
 * Blends bone rotations from the layer weights of an Animator. On waking, the listed bones are
 * gathered into shared slots with their rest rotations, and each layer gets a list of targets that
 * index those slots. Each LateUpdate then rebuilds the slot poses from rest, layer by layer, and
 * writes them to the bones at the end.
 */
#include "engine/fx/AnimatorLayerPose.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/fx/Animator.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {

void PoseBone::RegisterFields(TypeBuilder<PoseBone>& t) {
  t.Field("bone", &PoseBone::bone).Field("rotation", &PoseBone::rotation);
}

void PoseLayer::RegisterFields(TypeBuilder<PoseLayer>& t) {
  t.Field("layer", &PoseLayer::layer)
      .Field("state", &PoseLayer::state)
      .Field("bones", &PoseLayer::bones);
}

void AnimatorLayerPose::RegisterFields(TypeBuilder<AnimatorLayerPose>& t) {
  t.Field("animator", &AnimatorLayerPose::animator).Field("layers", &AnimatorLayerPose::layers);
}

void AnimatorLayerPose::Awake() {
  if (!animator) animator = sceneObject().GetComponent<Animator>();
  CollectBones();
}

void AnimatorLayerPose::LateUpdate() {
  ApplyPose();
}

// _targets and _reported are sized to match `layers` here, and ApplyPose indexes them by layer, so
// `layers` must not grow afterwards without collecting again.
void AnimatorLayerPose::CollectBones() {
  _slots.clear();
  _targets.assign(layers.size(), {});
  _reported.assign(layers.size(), false);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    for (const PoseBone& entry : layers[i].bones) {
      SceneObject* bone = entry.bone.Get();
      if (bone == nullptr) continue;  // an empty entry poses nothing
      std::size_t slot = 0;
      // A bone listed by several layers shares one slot, so their turns build on each other
      // instead of the last one overwriting the rest.
      while (slot < _slots.size() && _slots[slot].bone.Get() != bone)
        ++slot;
      if (slot == _slots.size()) {
        const glm::quat rest = bone->transform().localRotation();
        _slots.push_back({bone, rest, rest});
      }
      _targets[i].push_back({slot, entry.rotation});
    }
  }
}

float AnimatorLayerPose::WeightOf(const Animator& source, std::size_t index) {
  const PoseLayer& layer = layers[index];
  const int layerIndex = source.GetLayerIndex(layer.layer);
  if (layerIndex < 0) {
    if (!_reported[index]) {
      _reported[index] = true;
      Log::Error("AnimatorLayerPose on '" + sceneObject().name() +
                 "': the animator has no layer '" + layer.layer + "'; its bones stay at rest");
    }
    return 0.0f;
  }
  if (!layer.state.empty() && !source.GetCurrentStateInfo(layerIndex).IsName(layer.state)) {
    return 0.0f;
  }
  return source.GetLayerWeight(layerIndex);
}

void AnimatorLayerPose::ApplyPose() {
  const Animator* source = animator.Get();
  if (source == nullptr) {
    if (!_reportedNoAnimator) {
      _reportedNoAnimator = true;
      Log::Error("AnimatorLayerPose on '" + sceneObject().name() +
                 "' has no animator; its bones stay as they are");
    }
    return;
  }
  // Without this reset a weight of 0.5 would creep closer to its target every frame.
  for (Slot& slot : _slots)
    slot.pose = slot.rest;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const float weight = WeightOf(*source, i);
    if (weight <= 0.0f) continue;
    for (const Target& target : _targets[i]) {
      Slot& slot = _slots[target.slot];
      // Order matters: from rest at 0 degrees, targets of 80 then 0 about one axis, both at 0.5,
      // give 40 and then 20; the other way round they give 40.
      slot.pose = glm::slerp(slot.pose, target.rotation, weight);
    }
  }
  for (Slot& slot : _slots) {
    if (SceneObject* bone = slot.bone.Get()) bone->transform().SetLocalRotation(slot.pose);
  }
}

}  // namespace engine
