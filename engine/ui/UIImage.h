#pragma once
// UIImage: a coloured rectangle, textured by a sprite when it names one.
#include <string>

#include "engine/ui/UIGraphic.h"

namespace engine {

template <class C>
class TypeBuilder;

class UIImage : public UIGraphic {
 public:
  /// The texture to draw, by name or content path; empty draws the plain colour.
  std::string sprite;

  static void RegisterFields(TypeBuilder<UIImage>& t);
};

}  // namespace engine
