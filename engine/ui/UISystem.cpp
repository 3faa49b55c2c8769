/*
 * Walks the world's canvases and their objects in draw order and runs one of two visitors over
 * them: one finds what lies under a point, the other gathers draw items. Sharing the walk keeps
 * what is drawn on top and what a touch hits in step. Finger events become presses, held per
 * finger until the finger comes up or is cancelled; on release the button's state and rect are
 * looked at again. The canvas and world text lists may hold entries that no longer count, which
 * readers skip or sweep out.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>

#include "engine/input/InputSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGraphic.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UITextGraphic.h"
#include "engine/ui/WorldText.h"

namespace engine {
namespace {

// Visits the touch targets and graphics below `object` in draw order; a visitor returning false
// stops the walk. `root` is set for the root canvas's own object only.
template <class Visit>
bool WalkObject(SceneObject& object, const UILayout& parentLayout, GroupState group,
                const Canvas* root, Visit& visit) {
  // True here means "go on with the siblings": the subtree is skipped, but the walk is not
  // stopped.
  if (!object.activeInHierarchy()) return true;
  const UIRect* rect = nullptr;
  const CanvasGroup* canvasGroup = nullptr;
  const Canvas* canvas = nullptr;
  for (const auto& component : object.components()) {
    Component* c = component.get();
    // The first component of each type wins, enabled or not; the enabled tests come later.
    if (rect == nullptr) rect = c->As<UIRect>();
    if (canvasGroup == nullptr) canvasGroup = c->As<CanvasGroup>();
    if (canvas == nullptr) canvas = c->As<Canvas>();
  }
  UILayout layout;
  if (root != nullptr) {
    layout = detail::CanvasLayout(*root);
  } else {
    if (canvas != nullptr && !canvas->enabled()) return true;  // a nested canvas switched off
    const glm::vec3& scale = object.transform().localScale();
    layout = detail::ApplyLayout(parentLayout, rect, {scale.x, scale.y});
  }
  // `group` is a by-value copy, so the change reaches this object's own components and its
  // children but not its siblings.
  if (canvasGroup != nullptr && canvasGroup->enabled()) group = canvasGroup->Apply(group);

  for (const auto& component : object.components()) {
    Component* c = component.get();
    if (!c->enabled()) continue;
    if (auto* graphic = c->As<UIGraphic>()) {
      if (!visit.Graphic(*graphic, layout, group)) return false;
    } else if (auto* button = c->As<UIButton>()) {
      if (!visit.Button(*button, layout, group)) return false;
    }
  }
  for (Transform* child : object.transform().children()) {
    // Children get no root, so a canvas found further down counts as nested and is placed by its
    // UIRect.
    if (!WalkObject(child->sceneObject(), layout, group, nullptr, visit)) return false;
  }
  return true;
}

// Targets arrive bottom to top, so letting each hit overwrite the last leaves the topmost one.
// With stopAtFirst the first hit ends the walk, which is enough for a yes or no answer but does
// not name the topmost target.
struct HitFinder {
  glm::vec2 point;
  bool stopAtFirst = false;
  int sortingOrder = 0;
  Component* hit = nullptr;

  bool Take(Component& target, const UILayout& layout, const GroupState& group) {
    if (!group.blocksRaycasts || !layout.rect.Contains(point)) return true;
    hit = &target;
    return !stopAtFirst;
  }
  bool Graphic(UIGraphic& graphic, const UILayout& layout, const GroupState& group) {
    return !graphic.raycastTarget || Take(graphic, layout, group);
  }
  bool Button(UIButton& button, const UILayout& layout, const GroupState& group) {
    return Take(button, layout, group);
  }
};

struct DrawCollector {
  std::vector<UIDrawItem>& out;
  int sortingOrder = 0;

  bool Graphic(UIGraphic& graphic, const UILayout& layout, const GroupState& group) {
    UIDrawItem item;
    item.graphic = &graphic;
    item.rect = layout.rect;
    item.color = graphic.color;
    // A graphic at alpha 0.5 under a combined group alpha of 0.5 is drawn at 0.25; at 0 or below
    // it is left out.
    item.color.a *= group.alpha;
    item.sortingOrder = sortingOrder;
    if (item.color.a <= 0.0f) return true;
    if (const auto* text = graphic.As<UITextGraphic>()) {
      if (text->plainText().empty()) return true;
      item.kind = UIDrawItem::Kind::Text;
      item.text = &text->content();
      // Font sizes are in canvas units: fit in the box as the canvas sees it, draw in pixels.
      const glm::vec2 box{layout.scale.x > 0.0f ? layout.rect.size.x / layout.scale.x : 0.0f,
                          layout.scale.y > 0.0f ? layout.rect.size.y / layout.scale.y : 0.0f};
      // A rect 400 × 100 pixels at scale 2 is a box of 200 × 50 canvas units; a font size of 14
      // there becomes 28 pixels. The zero tests above keep an object scaled to nothing from
      // dividing by zero.
      item.fontPixels = text->FontSizeFor(box) * layout.scale.y;
      item.alignment = text->alignment;
      item.fontPath = ResolveFontPath(text->font);
    } else if (const auto* image = graphic.As<UIImage>()) {
      // This is a view into the image's own string, so it holds only while the image lives and its
      // sprite is not changed.
      item.sprite = image->sprite;
    }
    out.push_back(item);
    return true;
  }
  bool Button(UIButton&, const UILayout&, const GroupState&) { return true; }
};

}  // namespace

UISystem::UISystem(World& world) : _world(world) {
  // Made before this system, the input system is destroyed after it: the unhooking below always
  // finds it.
  InputSystem& input = world.Service<InputSystem>();
  // The test captures `this`, so the destructor has to clear it as well as remove both handlers.
  input.SetOverGuiTest([this](glm::vec2 point) { return IsPointerOverUI(point); });
  input.OnFingerDown.Add<&UISystem::HandleFingerDown>(this);
  input.OnFingerUp.Add<&UISystem::HandleFingerUp>(this);
}

UISystem::~UISystem() {
  if (InputSystem* input = _world.FindService<InputSystem>()) {
    input->SetOverGuiTest({});
    input->OnFingerDown.Remove<&UISystem::HandleFingerDown>(this);
    input->OnFingerUp.Remove<&UISystem::HandleFingerUp>(this);
  }
}

void UISystem::HandleFingerDown(const Finger& finger) {
  PointerDown(finger.screenPosition, finger.index);
}

void UISystem::HandleFingerUp(const Finger& finger) {
  PointerUp(finger.screenPosition, finger.index);
}

template <class Visit>
void UISystem::Walk(Visit& visit) const {
  SortCanvases();
  for (const Ref<Canvas>& ref : _canvases) {
    Canvas* canvas = ref.Get();
    if (canvas == nullptr || !canvas->isActiveAndEnabled() || !canvas->isRootCanvas()) continue;
    SceneObject& object = canvas->sceneObject();
    const Transform* parent = object.transform().parent();
    // The walk starts at the canvas's object, so groups above it must be gathered here; a group on
    // the canvas object itself is applied by WalkObject and would count twice if included.
    const GroupState group =
        parent != nullptr ? CanvasGroup::StateOf(parent->sceneObject()) : GroupState{};
    visit.sortingOrder = canvas->sortingOrder;
    if (!WalkObject(object, UILayout{}, group, canvas, visit)) return;
  }
}

bool UISystem::IsPointerOverUI(glm::vec2 screenPoint) const {
  HitFinder finder{screenPoint, true};
  Walk(finder);
  return finder.hit != nullptr;
}

Component* UISystem::Raycast(glm::vec2 screenPoint) const {
  HitFinder finder{screenPoint, false};
  Walk(finder);
  return finder.hit;
}

void UISystem::PointerDown(glm::vec2 screenPoint, int fingerId) {
  // Dropping an earlier press first keeps at most one press per finger, which PointerUp relies on
  // when it takes the first match.
  PointerCancel(fingerId);
  Component* hit = Raycast(screenPoint);
  if (hit == nullptr) return;
  // The press goes to the nearest enabled button at or above what was hit, inside its canvas.
  UIButton* button = nullptr;
  // A disabled button is passed over and the search climbs on. The root canvas's own object is
  // still checked for a button before the loop breaks.
  for (Transform* t = &hit->transform(); t != nullptr && button == nullptr; t = t->parent()) {
    SceneObject& object = t->sceneObject();
    if (auto* candidate = object.GetComponent<UIButton>(); candidate && candidate->enabled()) {
      button = candidate;
    }
    if (const Canvas* canvas = object.GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
      break;
    }
  }
  // Tested after the search, not in it: a locked button swallows the press instead of handing it
  // to a button further up.
  if (button != nullptr && button->IsInteractable()) _presses.push_back({fingerId, button});
}

void UISystem::PointerUp(glm::vec2 screenPoint, int fingerId) {
  const auto press = std::find_if(_presses.begin(), _presses.end(),
                                  [&](const Press& p) { return p.fingerId == fingerId; });
  if (press == _presses.end()) return;
  UIButton* button = press->button.Get();
  // The press is erased before the click fires, since a listener may call back into PointerDown or
  // PointerCancel and change the list under the iterator. It is also used up when the tap fails
  // the tests below.
  _presses.erase(press);
  if (button == nullptr || !button->IsInteractable()) return;
  // The rect is read again at release, so a button that moved or scaled since the press is judged
  // where it is now. With 24 pixels of slop, a rect spanning 100 to 200 accepts 76 to 224.
  if (!button->ScreenRect().Expanded(clickSlopPixels).Contains(screenPoint)) return;
  button->onClick.Invoke();
}

void UISystem::PointerCancel(int fingerId) {
  std::erase_if(_presses, [&](const Press& p) { return p.fingerId == fingerId; });
}

void UISystem::BuildDrawList(std::vector<UIDrawItem>& out) const {
  out.clear();
  DrawCollector collector{out};
  Walk(collector);
}

void UISystem::GetCanvases(std::vector<Canvas*>& out) const {
  SortCanvases();
  for (const Ref<Canvas>& ref : _canvases) {
    Canvas* canvas = ref.Get();
    if (canvas != nullptr && canvas->isActiveAndEnabled() && canvas->isRootCanvas()) {
      out.push_back(canvas);
    }
  }
}

void UISystem::GetWorldTexts(std::vector<WorldText*>& out) const {
  for (const Ref<WorldText>& ref : _worldTexts) {
    WorldText* text = ref.Get();
    if (text != nullptr && text->_listing == WorldText::Listing::Listed &&
        text->isActiveAndEnabled()) {
      out.push_back(text);
    }
  }
}

void UISystem::Add(Canvas& canvas) {
  // Serials only grow, so a canvas enabled again goes on top of others with the same sortingOrder.
  canvas._enableSerial = ++_enableClock;
  _canvases.push_back(&canvas);
}

void UISystem::Remove(Canvas& canvas) {
  std::erase_if(_canvases, [&](const Ref<Canvas>& ref) { return ref == &canvas; });
}

void UISystem::Add(WorldText& text) {
  // A dropped text still has its entry in the list, so it is taken back by flag alone; pushing it
  // again would list it twice.
  if (text._listing == WorldText::Listing::Dropped) {
    --_droppedTexts;
  } else if (text._listing == WorldText::Listing::None) {
    _worldTexts.push_back(&text);
  }
  text._listing = WorldText::Listing::Listed;
}

void UISystem::Remove(WorldText& text) {
  if (text._listing != WorldText::Listing::Listed) return;
  text._listing = WorldText::Listing::Dropped;
  // Sweeps only once more than half the entries are dropped: of 10, the fifth drop gives 10 <= 10
  // and waits, the sixth gives 12 and sweeps. This spreads the cost of a search over many
  // removals.
  if (++_droppedTexts * 2 <= _worldTexts.size()) return;
  std::erase_if(_worldTexts, [](const Ref<WorldText>& ref) {
    if (!ref) return true;
    if (ref->_listing != WorldText::Listing::Dropped) return false;
    // Its entry is going, so the text must return to None; left as Dropped, a later Add would not
    // push it and it would never be listed.
    ref->_listing = WorldText::Listing::None;
    return true;
  });
  _droppedTexts = 0;
}

void UISystem::SortCanvases() const {
  // Emptied refs must go before the sort, because the comparison reads through both refs.
  std::erase_if(_canvases, [](const Ref<Canvas>& ref) { return !ref; });
  std::sort(_canvases.begin(), _canvases.end(), [](const Ref<Canvas>& a, const Ref<Canvas>& b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    // std::sort does not keep the order of equal elements, so the serial settles ties.
    return a->_enableSerial < b->_enableSerial;
  });
}

}  // namespace engine
