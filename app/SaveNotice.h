#pragma once
// SaveNotice: once a save fails during the run (a full disk, say), tells the player on screen,
// once, that progress is not being saved. Play goes on as before; the log has each failed write.
#include "engine/scene/Component.h"

namespace engine {
class SceneObject;
}

namespace app {

class SaveNotice : public engine::Component {
 public:
  /// How long the notice stays up (unscaled: a paused game still shows it).
  static constexpr double kShownSeconds = 5.0;
  static constexpr const char* kText = "Progress is not being saved";

  /// The notice is up now.
  bool isShown() const;

 protected:
  void Update() override;

 private:
  void Show();

  engine::SceneObject* _notice = nullptr;
  double _shownAt = 0.0;
  bool _done = false;
};

}  // namespace app
