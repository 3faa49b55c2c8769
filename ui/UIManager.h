#pragma once
// UIManager: the scene-unique owner of the screen canvas. Before its first frame it initializes
// the panels on its direct children; deeper panels are initialized by their parents.
#include "core/Singleton.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Canvas.h"

namespace UI {
class MoneyText;
}

namespace Core::UI {

class UIManager : public Singleton<UIManager> {
 public:
  /// The canvas on the manager's own object, found before its first frame.
  engine::Ref<engine::Canvas> mainCanvas;
  /// The money label that was enabled last (each one writes itself here when enabled).
  engine::Ref<::UI::MoneyText> activeMoneyText;

 protected:
  void Start() override;
};

}  // namespace Core::UI
