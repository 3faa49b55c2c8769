#pragma once
// CameraManager: picks the virtual camera of the level's phase by priority; the camera brain
// makes the highest one live and blends to it. The phase follows the hub's events.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "core/Singleton.h"
#include "engine/assets/Registry.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/scene/Ref.h"

namespace Managers {

/// The phase a virtual camera serves. An entry tagged `None` is never chosen by the events.
enum class CameraStatus : std::int32_t {
  StartCamera = 0,
  InGameCamera = 1,
  WinCamera = 2,
  LostCamera = 3,
  None = 4,
};

/// One designer entry of the manager's list: a rig and the phase it serves.
struct VirtualCamera {
  CameraStatus cameraStatus = CameraStatus::StartCamera;
  /// Every entry must reference a rig; an empty one is skipped with an error line.
  engine::Ref<engine::VirtualCamera> camera;

  static void RegisterFields(engine::TypeBuilder<VirtualCamera>& t) {
    t.Field("cameraStatus", &VirtualCamera::cameraStatus);
    t.Field("camera", &VirtualCamera::camera);
  }
};

class CameraManager : public Core::Singleton<CameraManager> {
 public:
  static constexpr int ACTIVE_VALUE = 10;
  static constexpr int PASSIVE_VALUE = 1;

  // Designer-set fields.
  std::vector<VirtualCamera> virtualCameras;
  /// The brain on the main camera, looked up before the first frame (not designer-set).
  engine::Ref<engine::CameraBrain> brain;

  static void RegisterFields(engine::TypeBuilder<CameraManager>& t) {
    t.Field("virtualCameras", &CameraManager::virtualCameras);
  }

  /// Gives every rig tagged `status` ACTIVE_VALUE and every other rig PASSIVE_VALUE, in list
  /// order, then records `status` as current.
  void SetCameraStatus(CameraStatus status);
  /// Sets the follow target of the rigs tagged `status`; priorities and the status stay.
  void SetFollowTarget(CameraStatus status, engine::SceneObject* target);
  /// Sets the look-at target of the rigs tagged `status`; priorities and the status stay.
  void SetLookAtTarget(CameraStatus status, engine::SceneObject* target);

  /// True when `worldPos` projects through the main camera strictly inside the screen
  /// (0 < x < width, 0 < y < height, in pixels); depth is not examined. False without a main
  /// camera.
  static bool IsPositionInCameraField(const glm::vec3& worldPos);

  CameraStatus CurrentStatus() const { return _currentStatus; }
  void SetCurrentStatus(CameraStatus status) { _currentStatus = status; }
  /// The main camera found before the first frame, or nullptr.
  engine::Camera* MainCamera() const { return _mainCamera.Get(); }
  void SetMainCamera(engine::Camera* camera) { _mainCamera = camera; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void GameStarted() { SetCameraStatus(CameraStatus::InGameCamera); }
  void GameWin() { SetCameraStatus(CameraStatus::WinCamera); }
  void GameLost() { SetCameraStatus(CameraStatus::LostCamera); }
  void NewLevelLoaded();

  CameraStatus _currentStatus = CameraStatus::StartCamera;
  engine::Ref<engine::Camera> _mainCamera;
  bool _listening = false;
};

}  // namespace Managers
