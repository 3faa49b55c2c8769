/*
 * Joins the reports of the IStats components in the world into one text and rewrites it every
 * frame. Start launches Setup, which either destroys the object or waits a frame, then gets a text
 * block and lists the reporters. `_gathered` holds Update back until that list exists.
 */
#include "ui/StatsManager.h"

#include "core/RemoteConfig.h"
#include "engine/ui/UIRect.h"

namespace UI {

namespace {
constexpr float kInset = 10.0f;
constexpr int kFontSize = 9;
constexpr const char* kFont = "Arial.ttf";
}  // namespace

void StatsManager::Start() {
  StartRoutine(Setup());
}

engine::Routine StatsManager::Setup() {
  RemoteConfig* remote = RemoteConfig::Instance();
  // Without a config the overlay stays on; `true` is also the fallback handed over for the key.
  const bool enabled = remote == nullptr || remote->GetBool(kEnabledKey, true);
  if (!enabled) {
    world().Destroy(sceneObject());
    co_return;
  }
  // The search after this wait runs once, so a reporter created later is not listed.
  co_await engine::NextFrame();
  TakeText();
  GatherStats();
  Refresh();
}

void StatsManager::TakeText() {
  _text = GetComponent<engine::UIText>();
  if (_text) return;  // a designer's text keeps its own alignment, font and size
  engine::UIRect* rect = GetComponent<engine::UIRect>();
  if (rect == nullptr) rect = sceneObject().AddComponent<engine::UIRect>();
  // Corner anchors stretch the rect over its whole parent; the offsets then draw each side in by
  // kInset.
  rect->anchorMin = {0.0f, 0.0f};
  rect->anchorMax = {1.0f, 1.0f};
  rect->SetOffsets({kInset, kInset}, {-kInset, -kInset});
  engine::UIText* text = sceneObject().AddComponent<engine::UIText>();
  text->alignment = engine::TextAlignment::LowerRight;
  text->font = kFont;
  text->fontSize = kFontSize;
  text->raycastTarget = false;  // touches pass through to the game
  _text = text;
}

void StatsManager::GatherStats() {
  _allStats.clear();
  std::vector<engine::Component*> found;
  world().FindComponentsByType<Core::Interfaces::IStats>(found);
  for (engine::Component* component : found)
    _allStats.emplace_back(component,
                           engine::ComponentTypes::Cast<Core::Interfaces::IStats>(component));
  _gathered = true;
}

void StatsManager::Update() {
  if (_gathered) Refresh();
}

void StatsManager::Refresh() {
  if (!_text) return;
  _buffer.clear();
  for (const auto& [owner, stats] : _allStats) {
    if (!owner) continue;
    // A reporter that returns no text adds no separator either.
    if (std::optional<std::string> text = stats->GetStats()) {
      _buffer += *text;
      _buffer += kSeparator;
    }
  }
  _text->SetText(_buffer);
}

}  // namespace UI
