/*
 * Watches the preferences for a failed write and, at the first one it sees, builds a canvas with
 * one line of text, which it hides again after kShownSeconds. The _notice pointer doubles as the
 * state: null means no failure seen yet, and since it is never cleared, Show runs at most once per
 * component.
 */
#include "app/SaveNotice.h"

#include "engine/core/Preferences.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"

namespace app {
namespace {

// Over the game's own canvases, below the design run's error screen.
constexpr int kNoticeSortingOrder = 900;
constexpr int kNoticeFontSize = 32;

}  // namespace

bool SaveNotice::isShown() const {
  return _notice != nullptr && _notice->activeSelf();
}

void SaveNotice::Update() {
  if (_notice != nullptr) {
    if (!_done && time().unscaledTimeAsDouble() - _shownAt >= kShownSeconds) {
      // Hidden, not destroyed: the pointer stays set and keeps Update away from the writeFailed
      // check.
      _notice->SetActive(false);
      _done = true;
    }
    return;
  }
  if (world().preferences().writeFailed()) Show();
}

void SaveNotice::Show() {
  engine::SceneObject& notice = world().CreateObject("SaveNotice", &transform());
  notice.AddComponentWith<engine::Canvas>(
      [](engine::Canvas& c) { c.sortingOrder = kNoticeSortingOrder; });
  engine::SceneObject& line = world().CreateObject("Text", &notice.transform());
  // A strip along the top, out of the way of the track.
  line.AddComponentWith<engine::UIRect>([](engine::UIRect& rect) {
    rect.anchorMin = {0.0f, 1.0f};
    rect.anchorMax = {1.0f, 1.0f};
    rect.pivot = {0.5f, 1.0f};
    // With the anchors stretched across the parent, the width is relative: a parent 1080 wide
    // gives a strip 1000 wide and 60 high, its top edge 140 below the parent's.
    rect.sizeDelta = {-80.0f, 60.0f};
    rect.anchoredPosition = {0.0f, -140.0f};
  });
  line.AddComponentWith<engine::UIText>([](engine::UIText& text) {
    text.fontSize = kNoticeFontSize;
    text.color = {1.0f, 0.86f, 0.5f, 1.0f};
    text.alignment = engine::TextAlignment::MiddleCenter;
    text.raycastTarget = false;
    text.SetText(kText);
  });
  _notice = &notice;
  _shownAt = time().unscaledTimeAsDouble();
}

}  // namespace app
