#pragma once
// CameraBrain: sits next to the real Camera and drives it from the live VirtualCamera.
//
// Each camera update (see CameraSystem.h) the brain takes the winning virtual camera. When the
// winner changes it blends from the old view to the new one over defaultBlend: the outgoing rig
// keeps moving during the blend while it exists; a blend interrupted by another change starts
// from the view on screen at that moment, frozen. The frame of the change shows the old view
// (no time has passed in the new state yet); the blend ends exactly on the new rig's pose. The
// first live camera, and any change with a Cut or a zero time, is taken at once. With no virtual
// camera enabled the camera stays where it was. CutToLive makes the next update take the winner
// at once whatever the blend settings (for a scene that has just been put somewhere else).
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {

class Camera;
class CameraSystem;

/// How a change of live camera moves the view.
struct CameraBlend {
  enum class Style { Cut, Linear, EaseIn, EaseOut, EaseInOut };
  Style style = Style::EaseInOut;
  /// Seconds; 0 cuts.
  float time = 2.0f;
};

class CameraBrain : public Component {
 public:
  CameraBlend defaultBlend;
  /// Blend on unscaled time (rigs still damp on game time).
  bool ignoreTimeScale = false;

  /// Raised from the camera update when the live camera changes: (new live, previous). Either may
  /// be nullptr (none, or destroyed since). Handlers may Destroy the brain, not DestroyNow it.
  Event<VirtualCamera*, VirtualCamera*> OnLiveCameraChanged;

  /// The live virtual camera as of the last camera update, or nullptr.
  VirtualCamera* liveCamera() const { return _live.Get(); }
  bool isBlending() const { return _blending; }
  /// 0..1 through the current blend before easing; 1 when not blending.
  float blendProgress() const;
  /// The next camera update that has a winner shows it at once: a running blend ends and a
  /// change of live camera cuts. Call it in the frame the change is made.
  void CutToLive() { _cutNext = true; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class CameraSystem;
  /// One camera update with `best` as the winner.
  void UpdateBrain(CameraSystem& system, VirtualCamera* best);

  Ref<VirtualCamera> _live;
  bool _hadLive = false;  // tells a destroyed live camera (empty Ref) from none

  bool _blending = false;
  bool _cutNext = false;
  Ref<VirtualCamera> _blendFrom;  // empty: blend from _fromPose as it is
  CameraPose _fromPose;
  CameraBlend _blend;  // the settings the running blend began with
  float _blendElapsed = 0.0f;

  CameraPose _output;  // the pose last written onto the camera
  bool _hasOutput = false;
  bool _reportedNoCamera = false;
  bool _reportedBadBlend = false;
};

}  // namespace engine
