#pragma once
// FingerCurl: bends the hand model's fingers by their joints. Each finger is a chain of joint
// objects from its base to its tip; closed, each joint stands turned by its curl about `axis`
// (in the joint's own space); open, the chain stands as the model was made. How open a finger is
// comes from an animator layer's weight (0 closed, 1 open), so PlayerAnimationController's tween
// animates it.
//
// The model's joints may sit side by side under one parent (as exported) or nest: each joint is
// placed from the one before it, so the chain bends as one either way.
//
// In files (joint paths from the file's root, curls in degrees, one per joint):
//   { "type": "FingerCurl", "animator": "Hand", "axis": [1, 0, 0],
//     "fingers": [ { "layer": "Middle", "state": "Open",
//                    "joints": [ "Hand/Model/Armature/middle-finger-metacarpal", ... ],
//                    "curl": [0, 70, 90, 60, 0] } ] }
// A finger without "layer" stays closed. Rests are taken when the component wakes.
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/Registry.h"
#include "engine/fx/Animator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

/// One finger: its joints from base to tip and how far each turns when closed.
struct CurledFinger {
  /// The animator layer whose weight opens it; empty: always closed.
  std::string layer{};
  /// Empty: any state; else the finger opens only while the layer plays this state.
  std::string state{};
  std::vector<engine::Ref<engine::SceneObject>> joints{};
  /// Degrees per joint (missing entries: 0).
  std::vector<float> curl{};
  static void RegisterFields(engine::TypeBuilder<CurledFinger>& t);
};

class FingerCurl : public engine::Component {
 public:
  // Designer-set fields.
  /// The animator whose layers open the fingers; none: the one on this object.
  engine::Ref<engine::Animator> animator;
  /// The joints' bend axis, in each joint's own space.
  glm::vec3 axis{1.0f, 0.0f, 0.0f};
  std::vector<CurledFinger> fingers;

  static void RegisterFields(engine::TypeBuilder<FingerCurl>& t);

  /// How open finger `index` stands now (0 closed, 1 open); 0 for an unknown finger.
  float Openness(int index) const;
  /// Places every finger's joints as the animator's layers stand now (LateUpdate does it).
  void ApplyPose();

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  struct Joint {
    engine::Ref<engine::SceneObject> object;
    // Relative to the joint before it (the first: to the chain's space), as the model stands.
    glm::mat4 rest{1.0f};
    float curl = 0.0f;  // radians
  };
  struct Chain {
    // The first joint's parent: the chain is posed in its space, so the hand may move and scale.
    engine::Ref<engine::SceneObject> space;
    std::vector<Joint> joints;
  };

  void CollectJoints();

  std::vector<Chain> _chains;
  std::vector<bool> _reported;
};
