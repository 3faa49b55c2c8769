#pragma once
// MaterialGenerator: an empty marker component that scenes may carry.
#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"

namespace Helpers {

class MaterialGenerator : public engine::Component {
 public:
  static void RegisterFields(engine::TypeBuilder<MaterialGenerator>& /*t*/) {}
};

}  // namespace Helpers
