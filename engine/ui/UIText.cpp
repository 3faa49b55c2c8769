#include "engine/ui/UIText.h"

namespace engine {

float UIText::FontSizeFor(glm::vec2 /*box*/) const {
  return static_cast<float>(fontSize);
}

}  // namespace engine
