#pragma once
// Measuring and drawing a marked-up text (TextMarkup.h) into an ImGui draw list: line by line,
// each coloured run in its colour, with the engine's line spacing (kLineHeight per em).
//
// Internal to the renderer: includes Dear ImGui.
#include <string_view>

#include <imgui.h>
#include <glm/glm.hpp>

#include "engine/ui/TextMarkup.h"

namespace engine::render {

/// A font at one size, in the units of the list it draws into.
struct TextFace {
  const ImFont* font = nullptr;
  /// ImGui's size (line height, ascent to descent).
  float size = 0.0f;
  /// The em size.
  float em = 0.0f;
};

/// A colour in 0..1 as ImGui's packed RGBA (clamped).
ImU32 PackColor(const glm::vec4& color);

/// Width of the widest line and height of all lines (kLineHeight ems each) of `plainText`.
glm::vec2 MeasureLines(const TextFace& face, std::string_view plainText);

/// Draws `text` with its block's top left corner at `topLeft` (list units, y down). Lines are
/// placed in a block `blockWidth` wide by `column` (0 left, 1 centred, 2 right). Runs take their
/// colours over `base`; with `solid` every run takes that colour instead (outlines).
void AddMarkupText(ImDrawList& list, const TextFace& face, const TextContent& text,
                   const glm::vec4& base, ImVec2 topLeft, float blockWidth, int column,
                   const ImU32* solid = nullptr);

}  // namespace engine::render
