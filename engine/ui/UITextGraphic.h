#pragma once
// UITextGraphic: what the screen texts (UIText, UITextLabel) share: the text with its colour
// markup parsed (TextMarkup.h), a font and an alignment in the object's rect.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/TextLayout.h"
#include "engine/ui/TextMarkup.h"
#include "engine/ui/UIGraphic.h"

namespace engine {

class UITextGraphic : public UIGraphic {
 public:
  /// A font name ("" or "Arial.ttf": DejaVu Sans, see ResolveFontPath).
  std::string font;
  TextAlignment alignment = TextAlignment::UpperLeft;

  /// The text as set, markup included.
  const std::string& text() const { return _content.source(); }
  /// Sets the text and parses its markup (at once; nothing is parsed per frame).
  void SetText(const std::string& text) { _content.Set(text); }
  /// The text without its tags, and its coloured runs (which cover it end to end).
  const std::string& plainText() const { return _content.plain(); }
  const std::vector<TextRun>& runs() const { return _content.runs(); }
  const TextContent& content() const { return _content; }

  /// The font size to draw at in a box of `box` canvas units.
  virtual float FontSizeFor(glm::vec2 box) const = 0;

 protected:
  UITextGraphic() = default;
  void Awake() override;

 private:
  TextContent _content;
};

}  // namespace engine
