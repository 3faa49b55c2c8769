#include "ui/LevelText.h"

#include <string>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/assets/Registry.h"

namespace UI {

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;

void LevelText::RegisterFields(engine::TypeBuilder<LevelText>& t) {
  t.Field("prefix", &TextController::prefix).Field("suffix", &TextController::suffix);
}

void LevelText::Start() {
  _coreManager = CoreManager::Instance();
  if (!_coreManager) return;  // without a game controller the label stays as designed
  if (ActionManager* hub = ActionManager::Instance()) {
    hub->OnLevelChanged.Add<&LevelText::LevelIsChanged>(this);
    _listening = true;
  }
  LevelIsChanged(_coreManager->Level());
}

void LevelText::LevelIsChanged(int level) {
  // In 64 bits: the debug panel can store any integer, and INT_MAX + 1 must not overflow.
  UpdateText(std::to_string(static_cast<long long>(level) + 1));
}

void LevelText::OnDestroy() {
  if (!_listening) return;
  if (ActionManager* hub = ActionManager::Instance())
    hub->OnLevelChanged.Remove<&LevelText::LevelIsChanged>(this);
}

}  // namespace UI
