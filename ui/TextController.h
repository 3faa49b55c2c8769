#pragma once
// TextController: writes a value between a designer prefix and suffix into the text label on its
// own object: a basic screen text first, else a world text label, else a screen text label.
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UITextLabel.h"
#include "engine/ui/WorldText.h"

namespace engine {
template <class C>
class TypeBuilder;
}

namespace UI {

class TextController : public engine::Component {
 public:
  // Designer-set fields.
  /// Written before every value.
  std::string prefix;
  /// Written after every value.
  std::string suffix;

  /// Looks the label up once (an error line when the object has none); later calls do nothing.
  void Initialize();
  /// Writes prefix + text + suffix into the label found; an error line on every call without one.
  virtual void UpdateText(const std::string& text);

  static void RegisterFields(engine::TypeBuilder<TextController>& t);

 protected:
  engine::Ref<engine::UIText> _textUI;
  engine::Ref<engine::WorldText> _textMesh;
  engine::Ref<engine::UITextLabel> _textMeshUI;
  bool _initialized = false;
};

}  // namespace UI
