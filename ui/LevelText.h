#pragma once
// LevelText: shows the level number, counted from 1 (the stored index counts from 0).
#include "engine/scene/Ref.h"
#include "ui/TextController.h"

namespace Core::Managers {
class CoreManager;
}

namespace UI {

class LevelText : public TextController {
 public:
  /// Handler of OnLevelChanged: writes `level` + 1.
  void LevelIsChanged(int level);

  static void RegisterFields(engine::TypeBuilder<LevelText>& t);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Ref<Core::Managers::CoreManager> _coreManager;
  bool _listening = false;
};

}  // namespace UI
