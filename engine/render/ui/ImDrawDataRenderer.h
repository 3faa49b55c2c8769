#pragma once
// ImDrawDataRenderer: draws Dear ImGui draw data (our own lists, or a debug panel's frame) with
// one GLES 3.0 program: position, uv and colour per vertex, one texture, alpha blending, a
// scissor per command.
//
// GL state. Render sets what it needs and puts back, as it found them: the program, the vertex
// array, the array buffer, the active texture unit and unit 0's 2D texture and sampler, the
// viewport, blending (enable, equations, factors), face culling, the depth test, the scissor test
// and box. It leaves the depth and colour write masks alone and never touches the depth buffer.
//
// Buffers. One vertex and one index buffer, grown (never shrunk) to the largest frame seen and
// re-specified each frame, so a warm frame allocates nothing on our side and never waits for the
// GPU to finish with the previous frame's data.
//
// Internal to the renderer: includes Dear ImGui.
#include <cstddef>

#include <GLES3/gl3.h>
#include <imgui.h>
#include <glm/glm.hpp>

#include "engine/render/GlProgram.h"

namespace engine::render {

class ImDrawDataRenderer {
 public:
  ImDrawDataRenderer() = default;
  ~ImDrawDataRenderer();
  ImDrawDataRenderer(const ImDrawDataRenderer&) = delete;
  ImDrawDataRenderer& operator=(const ImDrawDataRenderer&) = delete;

  /// Builds the program and buffers; needs a current GL context. False (with the program's
  /// error line) when the program does not build.
  bool Init();
  bool ready() const { return _plain.program.valid() && _outlined.program.valid(); }

  /// The colour (and, in alpha, the strength) of outlined texts' outlines; see OutlineTag.
  void SetOutlineColor(const glm::vec4& color) { _outlineColor = color; }

  /// A texture coordinate's whole part (in steps of 2, above the 0..1 a texture takes) that
  /// asks for an outline around what is drawn: `reachTexels` is how far, in texels of the
  /// texture along u and v, the outline reaches. Added to every uv of a text's glyph quads,
  /// which must be grown by that reach. Whole eighths of a texel; (0, 0) is no outline.
  static ImVec2 OutlineTag(const ImVec2& reachTexels);

  /// Draws `data` into the bound framebuffer, `framebufferWidth` x `framebufferHeight` pixels.
  /// Texture ids are GL texture names. The first `outlinedLists` lists hold only outlined
  /// texts (OutlineTag). Does nothing before a successful Init.
  void Render(const ImDrawData& data, int framebufferWidth, int framebufferHeight,
              int outlinedLists = 0);

 private:
  void SetUpState(const ImDrawData& data, int framebufferWidth, int framebufferHeight);
  void PointAttributesAt(std::size_t firstVertex);
  void Reserve(GLenum target, GLuint buffer, std::size_t bytes, std::size_t& capacity);

  struct Program {
    GlProgram program;
    GLint projection = -1;
    GLint texture = -1;
    GLint outlineColor = -1;
  };
  void Use(const Program& program);

  Program _plain;
  Program _outlined;
  const Program* _using = nullptr;
  glm::vec4 _outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
  GLuint _vertexArray = 0;
  GLuint _vertexBuffer = 0;
  GLuint _indexBuffer = 0;
  std::size_t _vertexCapacity = 0;  // bytes
  std::size_t _indexCapacity = 0;   // bytes
};

}  // namespace engine::render
