#include "engine/ui/WorldText.h"

#include "engine/scene/World.h"
#include "engine/ui/UISystem.h"

namespace engine {

Rect WorldText::LocalBounds() const {
  // Aligning in an empty box at the origin puts the alignment's point of the text there.
  return AlignInBox({}, MeasureText(plainText(), fontSize), alignment);
}

void WorldText::Awake() {
  WarnIfUnknownFont(font, sceneObject().name());
}

void WorldText::OnEnable() {
  world().Service<UISystem>().Add(*this);
}

void WorldText::OnDisable() {
  if (UISystem* ui = world().FindService<UISystem>()) ui->Remove(*this);
}

}  // namespace engine
