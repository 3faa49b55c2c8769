/*
 * Checks the font name once on waking, passing the object's name along.
 */
#include "engine/ui/UITextGraphic.h"

#include "engine/scene/SceneObject.h"

namespace engine {

void UITextGraphic::Awake() {
  WarnIfUnknownFont(font, sceneObject().name());
}

}  // namespace engine
