#pragma once
// Registers the screen UI's components and enums with the type registry, so scenes and
// templates can name them: Canvas, UIRect, CanvasGroup, UIImage, UIText, UITextLabel, UIButton,
// WorldText; enums CanvasScaleMode and TextAlignment. (UIButton.onClick is bound by code and by
// the game's triggers, not read from files.)
namespace engine {

class Registry;

/// Adds the UI types to `registry` (registering twice keeps the first registration).
void RegisterUiTypes(Registry& registry);

}  // namespace engine
