#pragma once
// UISystem: one world's screen UI as a whole: which controls are under a point (the over-UI test
// the touch input asks), taps on buttons, and the draw list the renderer reads.
//
// Order. Root canvases go by sortingOrder, then by when they were enabled; inside a canvas the
// objects go depth first in child order, and an object's graphics in component order. Later is
// drawn later, so it is on top and is what a touch hits first.
//
// What a touch can hit: an enabled graphic with raycastTarget, or an enabled button, on an object
// active in the hierarchy, under an enabled root canvas and no disabled nested canvas, where the
// CanvasGroups above still block raycasts, and whose rect contains the point (edges included).
//
// Taps. PointerDown finds the topmost hit and, from its object up to the canvas, the nearest
// enabled button; an interactable one is pressed by that finger (anything else the touch hit
// just swallows it). PointerUp clicks the pressed button when it is still interactable and the
// finger is within clickSlopPixels of its rect. Made, the system answers the InputSystem's
// over-UI test and follows its finger-down and finger-up events; PointerDown/PointerUp are also
// open to callers that feed pointers themselves.
//
// Nothing is cached between calls: rects follow every field and screen-size change at once.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/Ref.h"
#include "engine/scene/World.h"
#include "engine/ui/Rect.h"
#include "engine/ui/TextLayout.h"

namespace engine {

class Canvas;
class Component;
class TextContent;
class UIButton;
class UIGraphic;
class WorldText;
struct Finger;

/// One thing to draw, in draw order. Pointers stay valid until the UI tree changes (use the list
/// in the frame it was built).
struct UIDrawItem {
  enum class Kind { Image, Text };
  Kind kind = Kind::Image;
  const UIGraphic* graphic = nullptr;
  /// Screen pixels from the lower left.
  Rect rect;
  /// The graphic's colour, its alpha multiplied by the CanvasGroups above it.
  glm::vec4 color{1.0f};
  /// The root canvas's sortingOrder.
  int sortingOrder = 0;
  /// Images: the sprite name ("" for a plain colour).
  std::string_view sprite;
  /// Texts: the parsed text, its size in pixels, where it sits in `rect`, and the font file.
  const TextContent* text = nullptr;
  float fontPixels = 0.0f;
  TextAlignment alignment = TextAlignment::UpperLeft;
  std::string_view fontPath;
};

class UISystem final : public WorldService {
 public:
  /// Makes the world's InputSystem if there is none yet, and hooks into it.
  explicit UISystem(World& world);
  ~UISystem() override;

  /// How far outside a pressed button, in pixels, a finger may come up and still click it.
  float clickSlopPixels = 24.0f;

  /// True when a touch target (see the top of this file) contains `screenPoint` (pixels).
  bool IsPointerOverUI(glm::vec2 screenPoint) const;
  /// The topmost touch target under `screenPoint`: a UIGraphic or a UIButton; nullptr for none.
  Component* Raycast(glm::vec2 screenPoint) const;

  /// A finger went down at `screenPoint` (pixels). A finger already down is pressed afresh.
  void PointerDown(glm::vec2 screenPoint, int fingerId = 0);
  /// The finger came up at `screenPoint`: clicks the button it pressed, if the tap still holds.
  void PointerUp(glm::vec2 screenPoint, int fingerId = 0);
  /// Forgets the finger's press without a click.
  void PointerCancel(int fingerId = 0);

  /// Replaces `out` with what to draw now, in draw order. Invisible items (alpha 0, empty texts)
  /// are left out.
  void BuildDrawList(std::vector<UIDrawItem>& out) const;
  /// Appends the root canvases that are enabled on active objects, in draw order.
  void GetCanvases(std::vector<Canvas*>& out) const;
  /// Appends the enabled world labels on active objects, in the order they were enabled.
  void GetWorldTexts(std::vector<WorldText*>& out) const;

 private:
  friend class Canvas;
  friend class WorldText;

  struct Press {
    int fingerId = 0;
    Ref<UIButton> button;
  };

  void HandleFingerDown(const Finger& finger);
  void HandleFingerUp(const Finger& finger);
  void Add(Canvas& canvas);
  void Remove(Canvas& canvas);
  void Add(WorldText& text);
  void Remove(WorldText& text);
  /// Drops emptied entries and puts the canvases in draw order.
  void SortCanvases() const;
  template <class Visit>
  void Walk(Visit& visit) const;

  World& _world;
  mutable std::vector<Ref<Canvas>> _canvases;
  // Disabled texts leave the list lazily, a batch at a time: a level of thousands of health
  // labels unloads without a search of the list per label.
  std::vector<Ref<WorldText>> _worldTexts;
  std::size_t _droppedTexts = 0;
  std::vector<Press> _presses;
  std::uint64_t _enableClock = 0;
};

}  // namespace engine
