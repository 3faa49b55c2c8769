#pragma once
// UiPass: the renderer's 2D pass over the 3D view: world labels (WorldText), then the screen UI
// (the UISystem's draw list) on top, drawn through Dear ImGui draw lists and our own GL pass.
//
// Spaces. The UI lays out in screen pixels of world().settings() (origin lower left, y up); the
// pass maps that screen onto the framebuffer it is given, so a framebuffer of another size (a
// high-density display) scales the UI rather than cropping it. ImGui's lists run from the top
// left; the one flip from y up to y down happens where items enter the lists.
//
// Images draw as their colour, as a rounded rectangle for the sprite "rounded", or tinted
// textures for other sprite names (built-in texture names and content paths, see UiSprites.h).
//
// World labels are laid out flat in their object's local x-y plane and every vertex goes through
// viewProjection x the object's world matrix, so labels stand, turn and shrink with their object.
// A label reaching behind the camera's plane is left out whole; the rest draw far to near. A world
// without a camera draws no labels. Labels are an overlay: the 3D scene's depth does not hide
// them. They have no outline fields, so every label gets a thin dark outline (one to two pixels)
// to stay readable over a bright track; screen texts draw plain.
//
// Text widths come from the real glyph advances of the font drawn, and each line of a text is
// aligned on its own; line spacing is kLineHeight per em, as MeasureText has it.
//
// GL resources are made at the first Draw (a GL context must be current then and at destruction).
#include <memory>

#include <glm/glm.hpp>

#include "engine/render/OverlayPass.h"

namespace engine::render {

class UiPass final : public IOverlayPass {
 public:
  UiPass();
  ~UiPass() override;
  UiPass(const UiPass&) = delete;
  UiPass& operator=(const UiPass&) = delete;

  /// Draws `world`'s labels and screen UI into the bound framebuffer. A world without a UISystem
  /// draws nothing (none is made for it). After a failed GL set-up (reported once) it draws
  /// nothing.
  void Draw(engine::World& world, const glm::mat4& viewProjection, int width, int height) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace engine::render
