#include "ui/LevelText.h"

#include <algorithm>
#include <string>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "core/LevelManager.h"
#include "engine/assets/Registry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextLayout.h"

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
  // A design run plays one file whatever the number: the label names the file.
  if (const auto* levels = ::Managers::LevelManager::Instance();
      levels != nullptr && !levels->DesignLevelLabel().empty()) {
    ShowDesignLabel(levels->DesignLevelLabel());
    return;
  }
  // In 64 bits: the debug panel can store any integer, and INT_MAX + 1 must not overflow.
  UpdateText(std::to_string(static_cast<long long>(level) + 1));
}

void LevelText::ShowDesignLabel(const std::string& label) {
  Initialize();
  if (!_textUI) {
    UpdateText(label);
    return;
  }
  // A file name runs longer than a level number: it stands alone, shrunk to fit the label's box.
  if (_numberFontSize == 0) _numberFontSize = _textUI->fontSize;
  if (const engine::Canvas* canvas = engine::Canvas::ShownCanvasOf(sceneObject())) {
    const glm::vec2 box = _textUI->ScreenRect().size / canvas->ScaleFactor();
    _textUI->fontSize = static_cast<int>(engine::FitFontSize(
        label, box, static_cast<float>(std::min(kMinDesignFontSize, _numberFontSize)),
        static_cast<float>(_numberFontSize)));
  }
  _textUI->SetText(label);
}

void LevelText::OnDestroy() {
  if (!_listening) return;
  if (ActionManager* hub = ActionManager::Instance())
    hub->OnLevelChanged.Remove<&LevelText::LevelIsChanged>(this);
}

}  // namespace UI
