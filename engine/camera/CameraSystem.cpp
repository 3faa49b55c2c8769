/*
 * Keeps a world's registered cameras, rigs and brains and runs their update once a frame.
 * UpdateCameras first computes the rigs' poses, then hands each brain the rig that
 * FindLiveCandidate picks; PoseOf remembers the frame, so brains read poses already computed.
 * Stamps from _clock settle ties between equal priorities. Entries emptied during a frame stay
 * until the next Compact, so the loops have to skip null ones.
 */
#include "engine/camera/CameraSystem.h"

#include <algorithm>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"

namespace engine {
namespace {

constexpr const char* kMainCameraTag = "MainCamera";

template <class T>
void Empty(std::vector<Ref<T>>& list, T& item) {
  for (Ref<T>& entry : list) {
    if (entry == &item) entry = nullptr;
  }
}

// An item that was disabled and enabled again finds its old entry emptied and goes to the end,
// which keeps the list in enable order. Growing may move the storage, so hold no reference to an
// entry across a call that can enable something.
template <class T>
void Append(std::vector<Ref<T>>& list, T& item) {
  if (std::find(list.begin(), list.end(), &item) == list.end()) list.emplace_back(&item);
}

template <class T>
void DropEmpty(std::vector<Ref<T>>& list) {
  std::erase_if(list, [](const Ref<T>& entry) { return !entry; });
}

}  // namespace

void CameraSystem::RunStage(World& /*world*/, FrameStage stage) {
  if (stage == FrameStage::Render) UpdateCameras();
}

void CameraSystem::UpdateCameras() {
  const std::int64_t frame = _world.time().frameCount();
  if (frame == _updatedFrame) return;
  // Marked before the work starts, so a handler that calls UpdateCameras from inside the update
  // returns at once.
  _updatedFrame = frame;
  Compact();

  // Index loops: the lists only empty entries while we run, they never shift.
  for (std::size_t i = 0; i < _virtualCameras.size(); ++i) {
    if (VirtualCamera* rig = _virtualCameras[i].Get()) PoseOf(*rig);
  }
  // size() is read anew on each pass, so a brain enabled by a handler is appended and still
  // updated in this frame.
  for (std::size_t i = 0; i < _brains.size(); ++i) {
    // Picked per brain: the change handler of one brain may change priorities or rigs.
    if (CameraBrain* brain = _brains[i].Get()) brain->UpdateBrain(*this, FindLiveCandidate());
  }
}

const CameraPose& CameraSystem::PoseOf(VirtualCamera& rig) {
  const std::int64_t frame = _world.time().frameCount();
  // A disabled rig holds its last pose (an outgoing one can still be blended from).
  if (rig._poseFrame != frame && rig.isActiveAndEnabled()) {
    // Further requests in this frame get the stored pose, so a rig is not advanced by deltaTime
    // twice.
    rig._poseFrame = frame;
    rig.UpdatePose(_world.time().deltaTime());
  }
  return rig._state;
}

// Makes no enabled test of its own; it relies on Camera's hooks to keep disabled cameras out of
// the list.
Camera* CameraSystem::mainCamera() const {
  Camera* first = nullptr;
  for (const Ref<Camera>& entry : _cameras) {
    Camera* camera = entry.Get();
    if (camera == nullptr) continue;
    if (camera->sceneObject().CompareTag(kMainCameraTag)) return camera;
    if (first == nullptr) first = camera;
  }
  return first;
}

void CameraSystem::GetCameras(std::vector<Camera*>& out) const {
  for (const Ref<Camera>& entry : _cameras) {
    if (Camera* camera = entry.Get()) out.push_back(camera);
  }
}

VirtualCamera* CameraSystem::FindLiveCandidate() {
  NoticePriorityChanges();
  VirtualCamera* best = nullptr;
  for (const Ref<VirtualCamera>& entry : _virtualCameras) {
    VirtualCamera* rig = entry.Get();
    if (rig == nullptr) continue;
    // With A and B at priority 10 and stamps 1 and 2, B wins. If A is seen at 11 and later back at
    // 10, its stamp has gone to 3 and then 4, and A wins the tie.
    if (best == nullptr || rig->priority > best->priority ||
        (rig->priority == best->priority && rig->_priorityStamp > best->_priorityStamp)) {
      best = rig;
    }
  }
  return best;
}

bool CameraSystem::IsLive(const VirtualCamera& camera) const {
  for (const Ref<CameraBrain>& entry : _brains) {
    const CameraBrain* brain = entry.Get();
    if (brain != nullptr && brain->liveCamera() == &camera) return true;
  }
  return false;
}

// Compares with the priority last seen, so a change undone between two looks leaves the stamp
// alone. Rigs changed together are stamped in list order.
void CameraSystem::NoticePriorityChanges() {
  for (const Ref<VirtualCamera>& entry : _virtualCameras) {
    VirtualCamera* rig = entry.Get();
    if (rig != nullptr && rig->priority != rig->_seenPriority) {
      rig->_seenPriority = rig->priority;
      rig->_priorityStamp = ++_clock;
    }
  }
}

void CameraSystem::Compact() {
  DropEmpty(_cameras);
  DropEmpty(_virtualCameras);
  DropEmpty(_brains);
}

void CameraSystem::Add(Camera& camera) {
  Append(_cameras, camera);
}

void CameraSystem::Remove(Camera& camera) {
  Empty(_cameras, camera);
}

void CameraSystem::Add(VirtualCamera& camera) {
  // Recorded here so that the next look does not take the starting priority for a change and stamp
  // the rig again.
  camera._seenPriority = camera.priority;
  camera._priorityStamp = ++_clock;
  Append(_virtualCameras, camera);
}

void CameraSystem::Remove(VirtualCamera& camera) {
  Empty(_virtualCameras, camera);
}

void CameraSystem::Add(CameraBrain& brain) {
  Append(_brains, brain);
}

void CameraSystem::Remove(CameraBrain& brain) {
  Empty(_brains, brain);
}

}  // namespace engine
