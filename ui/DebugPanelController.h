#pragma once
// DebugPanelController: developer buttons that step a level number on a label, jump to it, and
// wipe the saved data. The label holds a stored level index (from 0).
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/UIText.h"

namespace engine {
template <class C>
class TypeBuilder;
}
namespace Core::Managers {
class CoreManager;
}

namespace UI {

class DebugPanelController : public engine::Component {
 public:
  // Designer-set fields.
  /// Shows and holds the level index to jump to.
  engine::Ref<engine::UIText> debugLevelLabel;

  /// Button: the label's number + 1; nothing when the label is not a number.
  void IncreaseDebugLevelField();
  /// Button: the label's number - 1 (it may go below 0); nothing when the label is not a number.
  void DecreaseDebugLevelField();
  /// Button: ends a running game as a win, then plays the label's level (below 0: the first).
  void GoDebugLevelField();
  /// Button: ends a running game as a win, wipes every stored key and plays level 0.
  void ResetGameData();

  static void RegisterFields(engine::TypeBuilder<DebugPanelController>& t);

 protected:
  void Start() override;

 private:
  bool ReadLabel(int& level) const;
  void WriteLabel(int level);
  /// False (with an error line) when there is no game controller.
  bool HasCore() const;

  engine::Ref<Core::Managers::CoreManager> _coreManager;
};

}  // namespace UI
