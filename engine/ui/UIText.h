#pragma once
// UIText: the basic screen text, a whole font size in canvas units.
#include "engine/ui/UITextGraphic.h"

namespace engine {

template <class C>
class TypeBuilder;

class UIText : public UITextGraphic {
 public:
  UIText() { color = {0.2f, 0.2f, 0.2f, 1.0f}; }

  /// Canvas units.
  int fontSize = 14;

  float FontSizeFor(glm::vec2 box) const override;

  static void RegisterFields(TypeBuilder<UIText>& t);
};

}  // namespace engine
