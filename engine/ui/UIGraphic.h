#pragma once
// UIGraphic: what images and screen texts share: a colour and whether touches stop on it.
// Its rect is its object's (see UIRect.h).
#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/ui/Rect.h"

namespace engine {

class UIGraphic : public Component {
 public:
  /// Red, green, blue, alpha in 0..1 (CanvasGroup alphas multiply the alpha when drawn).
  glm::vec4 color{1.0f};
  /// Counts for the over-UI test and takes touches (for the button it sits on).
  bool raycastTarget = true;

  /// Its object's rect on screen now, in pixels.
  Rect ScreenRect() const;

 protected:
  UIGraphic() = default;
};

}  // namespace engine
