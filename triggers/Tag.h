#pragma once
// Tag: one tag name, picked by designers from the engine's tag list.
#include <string>

#include "engine/assets/Registry.h"

namespace Helpers {

struct Tag {
  std::string value;

  static void RegisterFields(engine::TypeBuilder<Tag>& t) { t.Field("value", &Tag::value); }
};

}  // namespace Helpers
