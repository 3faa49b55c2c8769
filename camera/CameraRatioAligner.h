#pragma once
// CameraRatioAligner: lets the virtual camera on its object follow only `ratio` of its target's
// sideways movement since the game started, by pushing the x of both the follow offset and the
// aim offset back against the rest of the movement.
#include "core/CoreManager.h"
#include "engine/assets/Registry.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/scene/Ref.h"

namespace Helpers {

class CameraRatioAligner : public engine::Component {
 public:
  // Designer-set fields.
  /// Share of the target's sideways movement the camera follows: 1 all of it, 0 none.
  float ratio = 1.0f;
  /// The tracked object; replaced by the camera's follow target at every game start.
  engine::Ref<engine::SceneObject> aim;

  static void RegisterFields(engine::TypeBuilder<CameraRatioAligner>& t) {
    t.Field("ratio", &CameraRatioAligner::ratio);
    t.Field("aim", &CameraRatioAligner::aim);
  }

  /// The OnGameStarted handler: takes the rig on this object again, its follow target as the aim
  /// and the aim's world x as the initial x. Removes this component (error line) when the rig's
  /// follow and look-at targets differ.
  void GameStarted();
  /// Replaces the tracked object; the initial x stays.
  void SetAim(engine::SceneObject* newAim) { aim = newAim; }

 protected:
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  engine::Ref<Core::Managers::CoreManager> _coreManager;
  engine::Ref<engine::VirtualCamera> _camera;
  float _initialX = 0.0f;
  bool _hasStarted = false;
  bool _listening = false;
};

}  // namespace Helpers
