/*
 * Works out how many pixels one canvas unit covers and which root canvas shows an object, walking
 * up the parent chain. Awake swaps unusable sizes and factors for defaults and logs it;
 * ScaleFactor checks the public fields again, as they can change afterwards. Enabling adds the
 * canvas to the world's UISystem and disabling removes it.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"

namespace engine {

namespace {
constexpr glm::vec2 kDefaultReferenceResolution{1080.0f, 1920.0f};

bool Usable(float v) {
  return std::isfinite(v) && v > 0.0f;
}
}  // namespace

float Canvas::ScaleFactor() const {
  if (scaleMode == CanvasScaleMode::ConstantPixelSize)
    return Usable(scaleFactor) ? scaleFactor : 1.0f;
  if (!Usable(referenceResolution.x) || !Usable(referenceResolution.y)) return 1.0f;
  const Rect screen = ScreenRect();
  // Blend in log space: matching halfway between a screen twice as wide and one twice as tall
  // gives 1, not the arithmetic mean 1.25.
  const float widthLog = std::log2(screen.size.x / referenceResolution.x);
  const float heightLog = std::log2(screen.size.y / referenceResolution.y);
  const float match =
      std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 0.0f;
  // On a 2160x960 screen with a 1080x1920 reference the logs are 1 and -1, so match 0.5 gives 2^0
  // = 1, match 0 gives 2 and match 1 gives 0.5.
  return std::exp2(widthLog + (heightLog - widthLog) * match);
}

Rect Canvas::ScreenRect() const {
  return detail::ScreenRectOf(world());
}

bool Canvas::isRootCanvas() const {
  for (const Transform* t = transform().parent(); t != nullptr; t = t->parent()) {
    if (t->sceneObject().GetComponent<Canvas>() != nullptr) return false;
  }
  return true;
}

Canvas* Canvas::ShownCanvasOf(const SceneObject& object) {
  if (!object.activeInHierarchy()) return nullptr;
  Canvas* root = nullptr;
  for (const Transform* t = &object.transform(); t != nullptr; t = t->parent()) {
    if (Canvas* canvas = t->sceneObject().GetComponent<Canvas>()) {
      if (!canvas->enabled()) return nullptr;
      // Overwritten at each canvas met, so the topmost one is returned. The walk can't stop early,
      // because a disabled canvas higher up hides the object too.
      root = canvas;
    }
  }
  return root;
}

void Canvas::Awake() {
  const std::string& objectName = sceneObject().name();
  if (!Usable(referenceResolution.x) || !Usable(referenceResolution.y)) {
    Log::Error("Canvas '" + objectName + "': referenceResolution must be above 0; using 1080x1920");
    referenceResolution = kDefaultReferenceResolution;
  }
  if (!Usable(scaleFactor)) {
    Log::Error("Canvas '" + objectName + "': scaleFactor must be above 0; using 1");
    scaleFactor = 1.0f;
  }
}

void Canvas::OnEnable() {
  world().Service<UISystem>().Add(*this);
}

void Canvas::OnDisable() {
  // FindService may give null, and then there is no list to leave.
  if (UISystem* ui = world().FindService<UISystem>()) ui->Remove(*this);
}

}  // namespace engine
