#pragma once
// CameraSystem: one world's cameras, virtual cameras and brains, and their once-a-frame update.
//
// When: after every LateUpdate, at the Render stage, so the view sees where the game put its
// targets in Update, routines, tweens and LateUpdate alike. Render-stage systems run in the order
// they were added, so a renderer that is itself one calls UpdateCameras() before it draws; the
// update runs once a frame, for whoever asks first.
//
// What, in order:
//   1. Every enabled virtual camera computes its pose (follow, then aim), in enable order.
//   2. For every enabled brain: priority changes since the last look are noticed (in enable
//      order), the winner is picked (the highest priority; among equals, the one enabled or
//      re-prioritised last) and the brain blends its camera towards it. Picking per brain lets
//      one brain's change handler reprioritise before the next brain looks.
//
// Components register in OnEnable and leave in OnDisable; a leaving entry is emptied, not
// erased, so that hooks run from inside the update cannot shift a loop. Lists are compacted at
// the next update; steady frames allocate nothing.
#include <cstdint>
#include <vector>

#include "engine/scene/Ref.h"
#include "engine/scene/World.h"

namespace engine {

class Camera;
class CameraBrain;
class VirtualCamera;
struct CameraPose;

class CameraSystem final : public WorldService, public WorldSystem {
 public:
  explicit CameraSystem(World& world) : _world(world) {}

  void RunStage(World& world, FrameStage stage) override;
  /// Runs the steps above unless they already ran this frame.
  void UpdateCameras();

  /// See Camera::main(const World&).
  Camera* mainCamera() const;
  /// Appends the enabled cameras (on active objects), in the order they were enabled.
  void GetCameras(std::vector<Camera*>& out) const;
  /// The virtual camera a brain would make live now (priority changes noticed first); nullptr
  /// when none is enabled.
  VirtualCamera* FindLiveCandidate();
  /// True when an enabled brain has `camera` as its live camera.
  bool IsLive(const VirtualCamera& camera) const;

 private:
  friend class Camera;
  friend class VirtualCamera;
  friend class CameraBrain;

  void Add(Camera& camera);
  void Remove(Camera& camera);
  void Add(VirtualCamera& camera);
  void Remove(VirtualCamera& camera);
  void Add(CameraBrain& brain);
  void Remove(CameraBrain& brain);
  void NoticePriorityChanges();
  /// The rig's pose for this frame, computed on first use (a rig enabled by a change handler
  /// after step 2 gets one too).
  const CameraPose& PoseOf(VirtualCamera& rig);
  void Compact();

  World& _world;
  std::vector<Ref<Camera>> _cameras;
  std::vector<Ref<VirtualCamera>> _virtualCameras;
  std::vector<Ref<CameraBrain>> _brains;
  /// Orders enables and priority changes: the larger, the more recent.
  std::uint64_t _clock = 0;
  std::int64_t _updatedFrame = -1;
};

}  // namespace engine
