/*
 * Returns the fixed font size, or one fitted to the tagless text.
 */
#include "engine/ui/UITextLabel.h"

namespace engine {

float UITextLabel::FontSizeFor(glm::vec2 box) const {
  return autoSize ? FitFontSize(plainText(), box, fontSizeMin, fontSizeMax) : fontSize;
}

}  // namespace engine
