#pragma once
// UIElement: a screen panel. It owns content objects that it shows and hides together and
// sub-panels that follow it. A panel is uninitialized until Initialize runs (once), then hidden
// or shown; its own object stays active in both states, only the content changes.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/UIRect.h"

namespace engine {
template <class C>
class TypeBuilder;
}

namespace Core::Managers {
class CoreManager;
}
namespace Managers {
class LevelManager;
}

namespace Core::UI {

class UIManager;

class UIElement : public engine::Component {
 public:
  // Designer-set fields.
  /// UI Objects that will be activated or deactivated according to activation of the UI Element.
  std::vector<engine::Ref<engine::UIRect>> uiObjects;
  /// Child panels that are initialized with this one and follow its activation.
  std::vector<engine::Ref<UIElement>> subUIElements;
  /// Initialize this panel by itself before its first frame.
  bool initOnStart = false;
  /// Show this panel before its first frame.
  bool activateOnStart = false;
  /// If true, when parent UI elements (if exists) is activate this UI element will be also
  /// activated automatically.
  bool activateWithParent = true;

  /// One-time set-up: finds the managers, activates the own object, initializes the sub-panels
  /// and hides the content. A second call writes an error line and changes nothing.
  virtual void Initialize();
  /// Shows (`activate`) or hides the content and the sub-panels; refused with an error line
  /// before Initialize.
  virtual void SetActive(bool activate);
  /// SetActive(true).
  virtual void Activate();
  /// SetActive(false).
  virtual void Deactivate();
  /// Puts the panel tree into its packaged state (own object active, content hidden); no flag
  /// changes.
  virtual void PrepareForBuild();

  bool IsActive() const { return isActive; }
  bool IsInitialized() const { return isInitialized; }

  template <class T>
  static void RegisterElementFields(engine::TypeBuilder<T>& t);
  static void RegisterFields(engine::TypeBuilder<UIElement>& t);

 protected:
  void Start() override;

  bool isInitialized = false;
  bool isActive = false;
  engine::Ref<UIManager> _uiManager;
  // Named with an underscore like its siblings: a member called CoreManager would hide the type.
  engine::Ref<Core::Managers::CoreManager> _coreManager;
  engine::Ref<::Managers::LevelManager> _levelManager;
};

}  // namespace Core::UI

#include "engine/assets/Registry.h"

template <class T>
void Core::UI::UIElement::RegisterElementFields(engine::TypeBuilder<T>& t) {
  t.Field("uiObjects", &UIElement::uiObjects)
      .Field("subUIElements", &UIElement::subUIElements)
      .Field("initOnStart", &UIElement::initOnStart)
      .Field("activateOnStart", &UIElement::activateOnStart)
      .Field("activateWithParent", &UIElement::activateWithParent);
}
