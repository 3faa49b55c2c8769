#pragma once
// AnimatorLayerPose: turns an animator's layer weights into bone rotations. Each listed layer
// holds target rotations for some bones; every frame, after the animators have run, each bone
// starts from its rest rotation (its local rotation when this component woke) and turns towards
// the target of each layer that lists it, in layer order, by that layer's weight: weight 0 leaves
// the rest, 1 reaches the target, 0.5 stops halfway.
//
// In files (bone paths from the file's root, rotations in Euler degrees):
//   { "type": "AnimatorLayerPose", "animator": "Hand",
//     "layers": [ { "layer": "Middle", "state": "Open",
//                   "bones": [ { "bone": "Hand/Model/Palm/Middle1", "rotation": [0, 0, 0] } ] } ] }
// With "state" set, a layer poses its bones only while it plays that state. The bones and their
// rests are taken when the component wakes.
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {

class Animator;
template <class C>
class TypeBuilder;

/// One bone of a layer's pose.
struct PoseBone {
  Ref<SceneObject> bone;
  /// The bone's local rotation when its layer weighs 1.
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  static void RegisterFields(TypeBuilder<PoseBone>& t);
};

/// The bones one animator layer turns.
struct PoseLayer {
  /// The animator layer's name.
  std::string layer{};
  /// Empty: any state; else the pose holds only while the layer plays this state.
  std::string state{};
  std::vector<PoseBone> bones{};
  static void RegisterFields(TypeBuilder<PoseLayer>& t);
};

class AnimatorLayerPose : public Component {
 public:
  /// The animator whose layers drive the pose; none: the one on this object.
  Ref<Animator> animator;
  std::vector<PoseLayer> layers;

  static void RegisterFields(TypeBuilder<AnimatorLayerPose>& t);

  /// Sets every listed bone as the animator's layers stand now (LateUpdate does it each frame).
  void ApplyPose();

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  struct Slot {
    Ref<SceneObject> bone;
    glm::quat rest{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat pose{1.0f, 0.0f, 0.0f, 0.0f};
  };
  struct Target {
    std::size_t slot = 0;
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };

  void CollectBones();
  /// The weight layer `index` of `layers` poses with now; 0 (with one error line per layer) when
  /// the animator lacks it.
  float WeightOf(const Animator& source, std::size_t index);

  // Per bone listed anywhere, once; per entry of `layers`, its bones as slots.
  std::vector<Slot> _slots;
  std::vector<std::vector<Target>> _targets;
  std::vector<bool> _reported;
  bool _reportedNoAnimator = false;
};

}  // namespace engine
