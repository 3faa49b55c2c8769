#pragma once
// LevelText: shows the level number, counted from 1 (the stored index counts from 0), or in
// design mode the design level's label.
#include "engine/scene/Ref.h"
#include "ui/TextController.h"

namespace Core::Managers {
class CoreManager;
}

namespace UI {

class LevelText : public TextController {
 public:
  /// Handler of OnLevelChanged: writes `level` + 1 (the design level's label in design mode).
  void LevelIsChanged(int level);

  static void RegisterFields(engine::TypeBuilder<LevelText>& t);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void ShowDesignLabel(const std::string& label);

  /// The smallest size a design label is shrunk to, canvas units.
  static constexpr int kMinDesignFontSize = 12;

  engine::Ref<Core::Managers::CoreManager> _coreManager;
  bool _listening = false;
  int _numberFontSize = 0;  // the designed size, before any design label shrank it
};

}  // namespace UI
