#pragma once
// VirtualCamera: a camera rig the CameraBrain can make live. It does not render; it computes a
// pose (position, rotation, lens) each frame, and the brain copies or blends that onto the real
// Camera.
//
// Position stage: with a follow target the rig sits at target + followOffset, the offset read in
// the frame that bindingMode names; without one it stays where its transform is.
// Aim stage: with a lookAt target the rig turns its +z towards target + trackedObjectOffset (world
// axes), world up as up; without one it keeps its transform's rotation.
// The rig writes its pose back onto its own transform, so the scene shows where it stands.
//
// Damping is the time in seconds to close 99% of a gap, independent of frame rate; 0 is rigid.
// The first update after the rig is enabled, or after ResetDamping(), jumps straight to the goal.
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {

/// What a camera shows: where it is, where it looks and its vertical field of view in degrees.
struct CameraPose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float fieldOfView = 60.0f;
};

class VirtualCamera : public Component {
 public:
  /// The frame followOffset and positionDamping are read in.
  enum class BindingMode {
    WorldSpace,               // world axes
    LockToTarget,             // the follow target's axes
    LockToTargetWithWorldUp,  // the target's heading only: its yaw, no pitch or roll
  };

  /// Higher wins; among equals the camera enabled or re-prioritised last (changes are noticed at
  /// the next camera update).
  int priority = 10;
  Ref<SceneObject> follow;
  Ref<SceneObject> lookAt;
  /// Vertical degrees, inside (0, 180).
  float fieldOfView = 60.0f;

  BindingMode bindingMode = BindingMode::WorldSpace;
  glm::vec3 followOffset{0.0f, 0.0f, -10.0f};
  /// Seconds per axis of the binding frame; 0 follows rigidly.
  glm::vec3 positionDamping{0.0f};

  /// Added to the lookAt target's position, world axes.
  glm::vec3 trackedObjectOffset{0.0f};
  /// Seconds; 0 turns at once.
  float aimDamping = 0.0f;

  /// True while an enabled CameraBrain has this as its live camera (also while blending to it).
  bool isLive() const;
  /// The pose of the last camera update (valid once the rig has been updated while enabled).
  const CameraPose& state() const { return _state; }
  /// The next update goes straight to the goal, without damping (after a target teleports).
  void ResetDamping() { _hasState = false; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class CameraSystem;
  /// Computes the pose for a frame of `deltaTime` seconds and writes it onto the transform.
  void UpdatePose(float deltaTime);
  glm::quat BindingFrame(const Transform& target) const;
  void ReportBadFields();

  CameraPose _state;
  bool _hasState = false;
  bool _reportedBadFields = false;
  std::int64_t _poseFrame = -1;  // frame of the last UpdatePose
  int _seenPriority = 0;
  std::uint64_t _priorityStamp = 0;
};

}  // namespace engine
