/*
 * Finds a label among three kinds on its own object and writes text to it. UpdateText calls
 * Initialize itself, so the first write does the lookup and callers need no set-up step.
 */
#include "ui/TextController.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"

namespace UI {

void TextController::RegisterFields(engine::TypeBuilder<TextController>& t) {
  t.Field("prefix", &TextController::prefix).Field("suffix", &TextController::suffix);
}

void TextController::Initialize() {
  if (_initialized) return;
  _textUI = GetComponent<engine::UIText>();
  _textMesh = GetComponent<engine::WorldText>();
  _textMeshUI = GetComponent<engine::UITextLabel>();
  // Set even when no label was found: the search is not repeated, so a label added later stays
  // unseen.
  _initialized = true;
  if (!_textUI && !_textMesh && !_textMeshUI)
    engine::Log::Error("There is no text component attached to this object");
}

void TextController::UpdateText(const std::string& text) {
  Initialize();
  // One label is written per call: with both a UIText and a WorldText on the object, only the
  // UIText changes.
  if (_textUI) {
    _textUI->SetText(prefix + text + suffix);
  } else if (_textMesh) {
    _textMesh->SetText(prefix + text + suffix);
  } else if (_textMeshUI) {
    _textMeshUI->SetText(prefix + text + suffix);
  } else {
    engine::Log::Error("There are no any text component on this object!");
  }
}

}  // namespace UI
