#pragma once
// SceneLoader: one operation for buttons that switch scenes.
#include "engine/scene/Component.h"

namespace Helpers {

class SceneLoader : public engine::Component {
 public:
  /// Replaces every loaded scene by the scene of build index `index` - 1 (counted from 1).
  void LoadScene(int index);
};

}  // namespace Helpers
