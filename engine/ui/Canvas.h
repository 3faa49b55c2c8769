#pragma once
// Canvas: the root of a screen-space overlay. Everything below its object is laid out in canvas
// units and drawn over the 3D view; the canvas fills the screen.
//
// A Canvas below another canvas is a nested canvas: it is laid out like any other object (by its
// UIRect) and draws inside its root canvas, whose scale and sorting order it shares. Disabling a
// nested canvas hides its subtree.
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/ui/Rect.h"

namespace engine {

template <class C>
class TypeBuilder;

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class Canvas : public Component {
 public:
  /// The screen size the layout is made for, in canvas units (ScaleWithScreenSize).
  glm::vec2 referenceResolution{1080.0f, 1920.0f};
  CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  /// 0: follow the screen's width ratio, 1: its height ratio, between: a geometric blend.
  float matchWidthOrHeight = 0.0f;
  /// Pixels per canvas unit (ConstantPixelSize).
  float scaleFactor = 1.0f;
  /// Root canvases draw in ascending order; of two equal orders the one enabled later is on top.
  int sortingOrder = 0;

  /// Pixels per canvas unit for the current screen size (world().settings()); 1 while the fields
  /// are out of range.
  float ScaleFactor() const;
  /// The whole screen, in pixels.
  Rect ScreenRect() const;
  /// No Canvas on any ancestor.
  bool isRootCanvas() const;

  /// The root canvas that shows `object`: nullptr when the object is inactive, under no canvas,
  /// or under a canvas that is disabled.
  static Canvas* ShownCanvasOf(const SceneObject& object);

  static void RegisterFields(TypeBuilder<Canvas>& t);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class UISystem;
  std::uint64_t _enableSerial = 0;
};

}  // namespace engine
