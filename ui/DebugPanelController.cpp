#include "ui/DebugPanelController.h"

#include <charconv>
#include <climits>
#include <string>
#include <string_view>

#include "core/CoreManager.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"

namespace UI {

using Core::Managers::CoreManager;

void DebugPanelController::RegisterFields(engine::TypeBuilder<DebugPanelController>& t) {
  t.Field("debugLevelLabel", &DebugPanelController::debugLevelLabel);
}

void DebugPanelController::Start() {
  _coreManager = CoreManager::Instance();
  if (_coreManager) WriteLabel(_coreManager->Level());
}

void DebugPanelController::IncreaseDebugLevelField() {
  int level = 0;
  // At the largest integer there is no next number: stay (1 more would overflow).
  if (ReadLabel(level) && level < INT_MAX) WriteLabel(level + 1);
}

void DebugPanelController::DecreaseDebugLevelField() {
  int level = 0;
  if (ReadLabel(level) && level > INT_MIN) WriteLabel(level - 1);
}

void DebugPanelController::GoDebugLevelField() {
  int level = 0;
  if (!ReadLabel(level) || !HasCore()) return;
  // No level lies below 0: a player asking for one wants the first level, and the label then
  // shows the level that is played.
  if (level < 0) {
    level = 0;
    WriteLabel(level);
  }
  if (_coreManager->IsGameStarted()) _coreManager->WinGame();
  _coreManager->SetLevel(level);
}

void DebugPanelController::ResetGameData() {
  if (!HasCore()) return;
  if (_coreManager->IsGameStarted()) _coreManager->WinGame();
  _coreManager->ClearSaveData();
  _coreManager->SetLevel(0);
  WriteLabel(0);
}

bool DebugPanelController::ReadLabel(int& level) const {
  if (!debugLevelLabel) return false;
  std::string_view text = debugLevelLabel->text();
  // Surrounding blanks and a leading '+' are fine, as a typed number may carry them.
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
  return error == std::errc() && end == text.data() + text.size();
}

void DebugPanelController::WriteLabel(int level) {
  if (!debugLevelLabel) {
    // Set-up fault: the panel has nowhere to keep its number.
    engine::Log::Error("DebugPanelController " + sceneObject().name() + " has no debugLevelLabel");
    return;
  }
  debugLevelLabel->SetText(std::to_string(level));
}

bool DebugPanelController::HasCore() const {
  if (_coreManager) return true;
  engine::Log::Error("DebugPanelController " + sceneObject().name() + " found no CoreManager");
  return false;
}

}  // namespace UI
