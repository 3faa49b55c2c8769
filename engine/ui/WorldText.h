#pragma once
// WorldText: a text label placed in the 3D world (the numbers on gates and balloons). It follows
// its transform: the text lies in the object's local x-y plane, reading along +x with +y up, and
// faces -z, the side a camera looking along +z sees. Its alignment says which point of the text
// sits at the object's origin (MiddleCenter: the text is centred on it).
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/ui/Rect.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/TextMarkup.h"

namespace engine {

template <class C>
class TypeBuilder;

class WorldText : public Component {
 public:
  glm::vec4 color{1.0f};
  /// The font size in local units of the object (the transform's scale applies on top).
  float fontSize = 1.0f;
  TextAlignment alignment = TextAlignment::MiddleCenter;
  /// A font name ("" or "Arial.ttf": DejaVu Sans, see ResolveFontPath).
  std::string font;

  /// The text as set, markup included.
  const std::string& text() const { return _content.source(); }
  /// Sets the text and parses its markup (at once).
  void SetText(const std::string& text) { _content.Set(text); }
  const std::string& plainText() const { return _content.plain(); }
  const std::vector<TextRun>& runs() const { return _content.runs(); }
  const TextContent& content() const { return _content; }

  /// Where the text lies in the object's local x-y plane (local units, y up).
  Rect LocalBounds() const;

  static void RegisterFields(TypeBuilder<WorldText>& t);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class UISystem;
  enum class Listing : std::uint8_t { None, Listed, Dropped };  // in UISystem's list of texts

  TextContent _content;
  Listing _listing = Listing::None;
};

}  // namespace engine
