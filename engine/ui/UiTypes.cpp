/*
 * Ties the UI components' fields and enums to the names that scenes and templates use.
 * RegisterUiTypes adds the types to the registry, and each RegisterFields lists one type's fields,
 * with templates for those that several types share. The quoted strings are what files contain:
 * renaming a C++ member leaves files readable, while changing a string does not.
 */
#include "engine/ui/UiTypes.h"

#include <string>

#include "engine/assets/Registry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UITextLabel.h"
#include "engine/ui/WorldText.h"

namespace engine {

namespace {

// The text goes through its setter so the markup is parsed as the file is read.
template <class T>
void AddTextField(TypeBuilder<T>& t) {
  t.template Property<const std::string&>("text", &T::text, &T::SetText);
}

// Works for types derived from UITextGraphic that have their own `fontSize`. That field is taken
// from T because its type differs: int in UIText, float in UITextLabel.
template <class T>
void AddScreenTextFields(TypeBuilder<T>& t) {
  AddTextField(t);
  t.Field("font", &UITextGraphic::font).Field("fontSize", &T::fontSize);
}

// The members belong to UIGraphic, so T must derive from it; images and both screen texts share
// these two names this way.
template <class T>
void AddGraphicFields(TypeBuilder<T>& t) {
  t.Field("color", &UIGraphic::color).Field("raycastTarget", &UIGraphic::raycastTarget);
}

}  // namespace

void Canvas::RegisterFields(TypeBuilder<Canvas>& t) {
  t.Field("referenceResolution", &Canvas::referenceResolution)
      .Field("scaleMode", &Canvas::scaleMode)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("scaleFactor", &Canvas::scaleFactor)
      .Field("sortingOrder", &Canvas::sortingOrder);
}

// The offsets are not listed because they are derived from sizeDelta, anchoredPosition and pivot;
// these five values describe the rect fully.
void UIRect::RegisterFields(TypeBuilder<UIRect>& t) {
  t.Field("anchorMin", &UIRect::anchorMin)
      .Field("anchorMax", &UIRect::anchorMax)
      .Field("anchoredPosition", &UIRect::anchoredPosition)
      .Field("sizeDelta", &UIRect::sizeDelta)
      .Field("pivot", &UIRect::pivot);
}

void CanvasGroup::RegisterFields(TypeBuilder<CanvasGroup>& t) {
  t.Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

void UIImage::RegisterFields(TypeBuilder<UIImage>& t) {
  AddGraphicFields(t);
  t.Field("sprite", &UIImage::sprite);
}

void UIText::RegisterFields(TypeBuilder<UIText>& t) {
  AddScreenTextFields(t);
  t.Field("alignment", &UITextGraphic::alignment);
  AddGraphicFields(t);
}

// `fontSize` is registered along with the fitting fields, but FontSizeFor ignores it while
// autoSize is on, and ignores the minimum and maximum while it is off.
void UITextLabel::RegisterFields(TypeBuilder<UITextLabel>& t) {
  AddScreenTextFields(t);
  t.Field("autoSize", &UITextLabel::autoSize)
      .Field("fontSizeMin", &UITextLabel::fontSizeMin)
      .Field("fontSizeMax", &UITextLabel::fontSizeMax)
      .Field("alignment", &UITextGraphic::alignment);
  AddGraphicFields(t);
}

void UIButton::RegisterFields(TypeBuilder<UIButton>& t) {
  // The file's "calls" are onClick's calls (ResponseCodec.h).
  t.Field("interactable", &UIButton::interactable).Field("calls", &UIButton::onClick);
}

// Shares only the text helper with the screen texts: its font, size and colour are registered as
// WorldText's own members, and it has no raycastTarget field.
void WorldText::RegisterFields(TypeBuilder<WorldText>& t) {
  AddTextField(t);
  t.Field("font", &WorldText::font)
      .Field("fontSize", &WorldText::fontSize)
      .Field("alignment", &WorldText::alignment)
      .Field("color", &WorldText::color);
}

// The enums go in ahead of the components, so TextAlignment is already registered when the text
// types with an `alignment` field are added. A new UI component needs a line here as well as its
// own RegisterFields.
void RegisterUiTypes(Registry& registry) {
  registry.AddEnum<CanvasScaleMode>("CanvasScaleMode",
                                    {"ConstantPixelSize", "ScaleWithScreenSize"});
  registry.AddEnum<TextAlignment>(
      "TextAlignment", {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                        "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"});
  registry.AddComponent<Canvas>("Canvas");
  registry.AddComponent<UIRect>("UIRect");
  registry.AddComponent<CanvasGroup>("CanvasGroup");
  registry.AddComponent<UIImage>("UIImage");
  registry.AddComponent<UIText>("UIText");
  registry.AddComponent<UITextLabel>("UITextLabel");
  registry.AddComponent<UIButton>("UIButton");
  registry.AddComponent<WorldText>("WorldText");
}

}  // namespace engine
