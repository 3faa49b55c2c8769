#pragma once
#include "engine/scene/Component.h"

namespace Tools {

/// Before its first frame, calls Initialize() once on every IObjectInit in its subtree, inactive
/// objects included, parents before children.
class ObjectInitializer : public engine::Component {
 protected:
  void Start() override;
};

}  // namespace Tools
