#pragma once
// UITextLabel: the richer screen text: a fractional font size, or one fitted to its rect.
#include "engine/ui/UITextGraphic.h"

namespace engine {

template <class C>
class TypeBuilder;

class UITextLabel : public UITextGraphic {
 public:
  /// Canvas units, when autoSize is off.
  float fontSize = 36.0f;
  /// Fit the font size to the rect, within fontSizeMin..fontSizeMax.
  bool autoSize = false;
  float fontSizeMin = 18.0f;
  float fontSizeMax = 72.0f;

  float FontSizeFor(glm::vec2 box) const override;

  static void RegisterFields(TypeBuilder<UITextLabel>& t);
};

}  // namespace engine
