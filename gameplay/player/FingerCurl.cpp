/*
 * Poses finger joints procedurally from animator layer weights. On waking, each joint's rest is
 * recorded relative to the joint before it; every late update then rebuilds each chain from those
 * rests, adding the curl scaled by how closed the finger is. Because the rests are never
 * overwritten by a pose, bending does not build up from frame to frame. The chains run parallel to
 * `fingers`, so that list must not shrink after waking.
 */
#include "gameplay/player/FingerCurl.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

void CurledFinger::RegisterFields(engine::TypeBuilder<CurledFinger>& t) {
  t.Field("layer", &CurledFinger::layer)
      .Field("state", &CurledFinger::state)
      .Field("joints", &CurledFinger::joints)
      .Field("curl", &CurledFinger::curl);
}

void FingerCurl::RegisterFields(engine::TypeBuilder<FingerCurl>& t) {
  t.Field("animator", &FingerCurl::animator)
      .Field("axis", &FingerCurl::axis)
      .Field("fingers", &FingerCurl::fingers);
}

void FingerCurl::Awake() {
  if (!animator) animator = GetComponent<engine::Animator>();
  CollectJoints();
  ApplyPose();  // closed from the first frame drawn
}

void FingerCurl::LateUpdate() {
  ApplyPose();
}

void FingerCurl::CollectJoints() {
  _chains.assign(fingers.size(), {});
  _reported.assign(fingers.size(), false);
  for (std::size_t f = 0; f < fingers.size(); ++f) {
    const CurledFinger& finger = fingers[f];
    Chain& chain = _chains[f];
    glm::mat4 before(1.0f);  // the joint before, in the chain's space
    for (std::size_t j = 0; j < finger.joints.size(); ++j) {
      engine::SceneObject* object = finger.joints[j].Get();
      if (object == nullptr) continue;  // an empty entry bends nothing
      const engine::Transform& t = object->transform();
      if (chain.joints.empty()) {
        engine::Transform* parent = t.parent();
        if (parent == nullptr) continue;  // a chain needs a space to stand in
        chain.space = &parent->sceneObject();
      }
      // Measured in the chain's space rather than the world, so the hand's own position, turn and
      // scale stay out of the rest.
      const glm::mat4 inSpace =
          chain.space->transform().worldToLocalMatrix() * t.localToWorldMatrix();
      Joint joint;
      joint.object = object;
      // Indexed by the place in the designer's list, so a skipped empty joint does not shift the
      // curls of those after it.
      joint.curl = glm::radians(j < finger.curl.size() ? finger.curl[j] : 0.0f);
      joint.rest = glm::inverse(before) * inSpace;
      chain.joints.push_back(joint);
      before = inSpace;
    }
  }
}

// Every failed lookup answers 0, so a finger that is missing, has no layer or is in another state
// is posed closed.
float FingerCurl::Openness(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= fingers.size()) return 0.0f;
  const CurledFinger& finger = fingers[static_cast<std::size_t>(index)];
  const engine::Animator* source = animator.Get();
  if (finger.layer.empty() || source == nullptr) return 0.0f;
  const int layer = source->GetLayerIndex(finger.layer);
  if (layer < 0) return 0.0f;
  if (!finger.state.empty() && !source->GetCurrentStateInfo(layer).IsName(finger.state))
    return 0.0f;
  // The clamp keeps the bend between the rest and the full curl, even if a weight strays outside 0
  // to 1.
  return glm::clamp(source->GetLayerWeight(layer), 0.0f, 1.0f);
}

void FingerCurl::ApplyPose() {
  const engine::Animator* source = animator.Get();
  const glm::vec3 bendAxis =
      glm::length(axis) > 1e-6f ? glm::normalize(axis) : glm::vec3(1.0f, 0.0f, 0.0f);
  for (std::size_t f = 0; f < _chains.size(); ++f) {
    const CurledFinger& finger = fingers[f];
    // The flag limits this to one error line per finger, although the check runs at every pose.
    if (!finger.layer.empty() && !_reported[f] &&
        (source == nullptr || source->GetLayerIndex(finger.layer) < 0)) {
      _reported[f] = true;
      engine::Log::Error("FingerCurl on '" + sceneObject().name() + "': no animator layer '" +
                         finger.layer + "'; the finger stays closed");
    }
    const float closed = 1.0f - Openness(static_cast<int>(f));
    const engine::SceneObject* space = _chains[f].space.Get();
    if (space == nullptr) continue;
    const glm::mat4 spaceToWorld = space->transform().localToWorldMatrix();
    glm::mat4 pose(1.0f);  // the joint before, in the chain's space
    for (const Joint& joint : _chains[f].joints) {
      engine::SceneObject* object = joint.object.Get();
      if (object == nullptr) continue;
      // Each joint's turn is multiplied into the running pose and so carries all later joints. At
      // weight 0.25 `closed` is 0.75, and a 70 degree curl turns its joint by 52.5 degrees.
      pose = pose * joint.rest * glm::mat4_cast(glm::angleAxis(joint.curl * closed, bendAxis));
      engine::Transform& t = object->transform();
      const engine::Transform* parent = t.parent();
      // The pose is in the chain's space but the transform wants parent space. A joint directly
      // under the space needs no conversion; a nested one goes through its parent, which has to be
      // placed first, hence the base-to-tip order.
      const glm::mat4 local = parent == nullptr ? spaceToWorld * pose
                              : &parent->sceneObject() == space
                                  ? pose
                                  : parent->worldToLocalMatrix() * spaceToWorld * pose;
      const glm::vec3 scale = t.localScale();
      // Normalising the columns strips scale, because quat_cast expects a pure rotation; the joint
      // keeps the local scale read above.
      glm::mat3 turn(local);
      for (int c = 0; c < 3; ++c)
        turn[c] = glm::normalize(turn[c]);
      t.SetLocalPosition(glm::vec3(local[3]));
      t.SetLocalRotation(glm::normalize(glm::quat_cast(turn)));
      t.SetLocalScale(scale);
    }
  }
}
