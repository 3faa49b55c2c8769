/*
 * Draws Dear ImGui's command lists with two programs that share a vertex shader, one for plain
 * content and one that adds outlines to text. Render saves the GL state, sets its own, uploads the
 * lists back to back into one vertex and one index buffer, then replays the commands in order and
 * restores the state. Running vertex and index offsets tie a command to its list's place in those
 * buffers, so upload and drawing must walk the lists in the same order. The program in use and the
 * attribute position are cached to skip repeated GL calls; SetUpState and the reset command bring
 * them back in step.
 */
#include "engine/render/ui/ImDrawDataRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace engine::render {
namespace {

// Uvs pass through with any outline tag still in them. They are highp because a large whole part
// would leave a mediump value too few bits for the glyph's fraction.
constexpr const char* kVertexShader = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out highp vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

// An outlined text's uvs carry its outline's reach (OutlineTag, whole steps of a uv unit
// above the glyph's own 0..1 uv): one fragment blends the eight outline taps under the fill, as
// eight copies of the text drawn in turn would.
constexpr const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D uTexture;
in highp vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor * texture(uTexture, vUv);
}
)";

// An outlined text's uvs carry its outline's reach (OutlineTag, whole steps of two uv units
// above the glyph's own 0..1 uv): one fragment blends the eight outline taps under the fill, as
// eight copies of the text drawn in turn would. Its own program, as a software rasterizer would
// run the taps for every fragment of a shared one.
constexpr const char* kOutlineFragmentShader = R"(
precision mediump float;
uniform sampler2D uTexture;
uniform vec4 uOutlineColor;
in highp vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
  highp vec2 tag = floor(vUv * 0.5);
  highp vec2 uv = vUv - tag * 2.0;
  vec4 fill = vColor * texture(uTexture, uv);
  highp vec2 reach = tag / (8.0 * vec2(textureSize(uTexture, 0)));
  highp vec2 diagonal = reach * 0.7071;
  float strength = uOutlineColor.a * vColor.a;
  float clear = (1.0 - strength * texture(uTexture, uv + vec2(reach.x, 0.0)).a) *
                (1.0 - strength * texture(uTexture, uv - vec2(reach.x, 0.0)).a) *
                (1.0 - strength * texture(uTexture, uv + vec2(0.0, reach.y)).a) *
                (1.0 - strength * texture(uTexture, uv - vec2(0.0, reach.y)).a) *
                (1.0 - strength * texture(uTexture, uv + diagonal).a) *
                (1.0 - strength * texture(uTexture, uv - diagonal).a) *
                (1.0 - strength * texture(uTexture, uv + vec2(diagonal.x, -diagonal.y)).a) *
                (1.0 - strength * texture(uTexture, uv + vec2(-diagonal.x, diagonal.y)).a);
  float outline = 1.0 - clear;
  float alpha = fill.a + outline * (1.0 - fill.a);
  vec3 color = fill.rgb * fill.a + uOutlineColor.rgb * outline * (1.0 - fill.a);
  fragColor = vec4(alpha > 0.0 ? color / alpha : vec3(0.0), alpha);
}
)";

// Follows the index width Dear ImGui was built with, 16 or 32 bits.
constexpr GLenum kIndexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;

/// The state Render changes, read before and written back after.
struct SavedState {
  GLint program = 0;
  GLint vertexArray = 0;
  GLint arrayBuffer = 0;
  GLint activeTexture = GL_TEXTURE0;
  GLint texture = 0;
  GLint sampler = 0;
  GLint viewport[4] = {};
  GLint scissorBox[4] = {};
  GLint blendSrcRgb = GL_ONE, blendDstRgb = GL_ZERO, blendSrcAlpha = GL_ONE,
        blendDstAlpha = GL_ZERO;
  GLint blendEquationRgb = GL_FUNC_ADD, blendEquationAlpha = GL_FUNC_ADD;
  GLboolean blend = GL_FALSE, cullFace = GL_FALSE, depthTest = GL_FALSE, scissorTest = GL_FALSE;

  // The active unit is read before switching to unit 0, as the texture and sampler queries answer
  // for the active unit. The index buffer needs no entry: its binding belongs to the vertex array
  // object, and Render binds its own array before touching it.
  void Save() {
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquationRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquationAlpha);
    blend = glIsEnabled(GL_BLEND);
    cullFace = glIsEnabled(GL_CULL_FACE);
    depthTest = glIsEnabled(GL_DEPTH_TEST);
    scissorTest = glIsEnabled(GL_SCISSOR_TEST);
  }

  void Restore() const {
    glUseProgram(static_cast<GLuint>(program));
    glBindVertexArray(static_cast<GLuint>(vertexArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    // Unit 0 has to be active for its texture to be put back; only then can the caller's active
    // unit return.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glBindSampler(0, static_cast<GLuint>(sampler));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    glBlendEquationSeparate(static_cast<GLenum>(blendEquationRgb),
                            static_cast<GLenum>(blendEquationAlpha));
    glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                        static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
    Set(GL_BLEND, blend);
    Set(GL_CULL_FACE, cullFace);
    Set(GL_DEPTH_TEST, depthTest);
    Set(GL_SCISSOR_TEST, scissorTest);
  }

  static void Set(GLenum capability, GLboolean on) {
    if (on == GL_TRUE) {
      glEnable(capability);
    } else {
      glDisable(capability);
    }
  }
};

}  // namespace

// Deleting needs the GL context to be current. Names still 0 are skipped, so an object whose Init
// never got as far as creating them makes no GL calls here.
ImDrawDataRenderer::~ImDrawDataRenderer() {
  if (_vertexArray != 0) glDeleteVertexArrays(1, &_vertexArray);
  if (_vertexBuffer != 0) glDeleteBuffers(1, &_vertexBuffer);
  if (_indexBuffer != 0) glDeleteBuffers(1, &_indexBuffer);
}

// Rounds to eighths of a texel and doubles the result, so tags are even. A reach of 1.5 texels
// gives 12 steps and a tag of 24; the shader takes floor((24 + uv) / 2) = 12 and divides by 8 to
// get 1.5 again. The step of 2 leaves room for a uv of exactly 1, which would otherwise carry into
// the tag. Negative reaches become 0.
ImVec2 ImDrawDataRenderer::OutlineTag(const ImVec2& reachTexels) {
  // The shader reads the whole part back as eighths of a texel.
  const auto steps = [](float texels) { return 2.0f * std::max(0.0f, std::round(texels * 8.0f)); };
  return {steps(reachTexels.x), steps(reachTexels.y)};
}

bool ImDrawDataRenderer::Init() {
  if (!_plain.program.Build("UiOverlay", kVertexShader, kFragmentShader) ||
      !_outlined.program.Build("UiOverlayOutlined", kVertexShader, kOutlineFragmentShader)) {
    return false;
  }
  // The plain shader has no uOutlineColor, so its location stays negative and SetUpState skips
  // that upload.
  for (Program* program : {&_plain, &_outlined}) {
    program->projection = program->program.Uniform("uProjection");
    program->texture = program->program.Uniform("uTexture");
    program->outlineColor = program->program.Uniform("uOutlineColor");
  }
  // Names are created only while still 0, so calling Init again keeps the existing objects.
  if (_vertexArray == 0) glGenVertexArrays(1, &_vertexArray);
  if (_vertexBuffer == 0) glGenBuffers(1, &_vertexBuffer);
  if (_indexBuffer == 0) glGenBuffers(1, &_indexBuffer);
  return true;
}

// Leaves the buffer bound with undefined contents, ready for the glBufferSubData calls that
// follow. From a capacity of 0, a request for 1000 bytes reserves 1500; a later 1400 fits, and
// 1600 grows it to 2400.
void ImDrawDataRenderer::Reserve(GLenum target, GLuint buffer, std::size_t bytes,
                                 std::size_t& capacity) {
  glBindBuffer(target, buffer);
  // Grow with headroom so a frame a little larger than the last does not re-grow; re-specifying
  // the store at its size each frame lets the driver hand out fresh memory instead of stalling.
  if (bytes > capacity) capacity = bytes + bytes / 2;
  glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
}

// The pointers record the array buffer bound at this moment, so the vertex buffer must be bound.
// With a 20-byte vertex, firstVertex 100 puts position at byte 2000, and index 0 then reads vertex
// 100.
void ImDrawDataRenderer::PointAttributesAt(std::size_t firstVertex) {
  const auto offset = [&](std::size_t field) {
    return reinterpret_cast<const void*>(firstVertex * sizeof(ImDrawVert) + field);
  };
  constexpr GLsizei kStride = sizeof(ImDrawVert);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kStride, offset(offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride, offset(offsetof(ImDrawVert, uv)));
  // Normalized: the four colour bytes arrive in the shader as 0..1.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                        offset(offsetof(ImDrawVert, col)));
}

// Runs at the start of Render and again on a reset command, so it has to set everything drawing
// relies on except the attribute pointers, scissor box and texture, which the command loop sets.
void ImDrawDataRenderer::SetUpState(const ImDrawData& data, int framebufferWidth,
                                    int framebufferHeight) {
  glViewport(0, 0, framebufferWidth, framebufferHeight);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha has its own source factor so the target gathers coverage: a half-opaque pixel over an
  // empty one leaves alpha 0.5, where GL_SRC_ALPHA would leave 0.25.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_SCISSOR_TEST);

  // Display coordinates have y down from the top left; GL's clip space has y up.
  const float left = data.DisplayPos.x;
  const float top = data.DisplayPos.y;
  // Bottom and top are passed swapped to flip y: for a display 600 high at origin 0, y 0 lands at
  // +1 and y 600 at -1.
  const glm::mat4 projection =
      glm::ortho(left, left + data.DisplaySize.x, top + data.DisplaySize.y, top, -1.0f, 1.0f);
  // Uniforms belong to a program, so both are filled here. The plain one comes last and is left
  // current, which is what _using is set to below.
  for (const Program* program : {&_outlined, &_plain}) {
    program->program.Use();
    glUniformMatrix4fv(program->projection, 1, GL_FALSE, glm::value_ptr(projection));
    glUniform1i(program->texture, 0);
    if (program->outlineColor >= 0) {
      glUniform4fv(program->outlineColor, 1, glm::value_ptr(_outlineColor));
    }
  }
  _using = &_plain;
  glActiveTexture(GL_TEXTURE0);
  // A bound sampler object would override the filtering and wrapping set on the textures
  // themselves.
  glBindSampler(0, 0);
  glBindVertexArray(_vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
  // Recorded in the vertex array bound above, so it has to come after that bind.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
}

// Compares against the cached program, not GL's own state, so the cache holds only while program
// changes go through here or SetUpState.
void ImDrawDataRenderer::Use(const Program& program) {
  if (_using == &program) return;
  program.program.Use();
  _using = &program;
}

void ImDrawDataRenderer::Render(const ImDrawData& data, int framebufferWidth, int framebufferHeight,
                                int outlinedLists) {
  if (!ready() || framebufferWidth <= 0 || framebufferHeight <= 0) return;
  if (data.CmdListsCount <= 0 || data.DisplaySize.x <= 0.0f || data.DisplaySize.y <= 0.0f) return;
  std::size_t vertices = 0;
  std::size_t indices = 0;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    vertices += static_cast<std::size_t>(data.CmdLists[n]->VtxBuffer.Size);
    indices += static_cast<std::size_t>(data.CmdLists[n]->IdxBuffer.Size);
  }
  // The early exits all come before Save; past it, control always reaches Restore unless a
  // callback throws.
  if (indices == 0) return;

  SavedState saved;
  saved.Save();
  SetUpState(data, framebufferWidth, framebufferHeight);

  // One upload per list into the shared buffers, lists back to back.
  Reserve(GL_ARRAY_BUFFER, _vertexBuffer, vertices * sizeof(ImDrawVert), _vertexCapacity);
  Reserve(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer, indices * sizeof(ImDrawIdx), _indexCapacity);
  std::size_t vertexAt = 0;
  std::size_t indexAt = 0;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(vertexAt * sizeof(ImDrawVert)),
                    static_cast<GLsizeiptr>(list.VtxBuffer.Size * sizeof(ImDrawVert)),
                    list.VtxBuffer.Data);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(indexAt * sizeof(ImDrawIdx)),
                    static_cast<GLsizeiptr>(list.IdxBuffer.Size * sizeof(ImDrawIdx)),
                    list.IdxBuffer.Data);
    vertexAt += static_cast<std::size_t>(list.VtxBuffer.Size);
    indexAt += static_cast<std::size_t>(list.IdxBuffer.Size);
  }

  const ImVec2 origin = data.DisplayPos;
  // A scale that is not positive on both axes falls back to 1, so display units count as pixels.
  const ImVec2 scale = data.FramebufferScale.x > 0.0f && data.FramebufferScale.y > 0.0f
                           ? data.FramebufferScale
                           : ImVec2(1.0f, 1.0f);
  std::size_t listVertex = 0;
  std::size_t listIndex = 0;
  // No real vertex position, so the first draw always sets the pointers.
  std::size_t pointedAt = SIZE_MAX;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    const Program& program = n < outlinedLists ? _outlined : _plain;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback != nullptr) {
        // This value is a marker and not a callable function, so it must be caught before the call
        // below. Forgetting the pointer position makes the next draw set the attributes afresh.
        if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
          SetUpState(data, framebufferWidth, framebufferHeight);
          pointedAt = SIZE_MAX;
        } else {
          // A callback that changes the program, blending or attribute pointers needs a reset
          // command after it: the caches here do not notice, and later commands would draw with
          // its state.
          cmd.UserCallback(&list, &cmd);
        }
        continue;
      }
      if (cmd.ElemCount == 0) continue;
      // Clip rects are in display coordinates from the top left; GL's scissor counts from the
      // bottom left of the framebuffer.
      const float x0 = std::max((cmd.ClipRect.x - origin.x) * scale.x, 0.0f);
      const float y0 = std::max((cmd.ClipRect.y - origin.y) * scale.y, 0.0f);
      const float x1 =
          std::min((cmd.ClipRect.z - origin.x) * scale.x, static_cast<float>(framebufferWidth));
      const float y1 =
          std::min((cmd.ClipRect.w - origin.y) * scale.y, static_cast<float>(framebufferHeight));
      // Skips clips that are empty or wholly off the framebuffer; a negative width or height would
      // also be a GL error.
      if (x1 <= x0 || y1 <= y0) continue;
      // The box starts at the clip's lower edge: in a framebuffer 600 high, a clip from y 100 to
      // 150 becomes y 450 with height 50.
      glScissor(static_cast<GLint>(x0), static_cast<GLint>(framebufferHeight - y1),
                static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
      Use(program);
      glBindTexture(GL_TEXTURE_2D,
                    static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd.GetTexID())));
      // ES 3.0 has no base-vertex draws: a list's (or a command's) own vertex offset moves the
      // attribute pointers instead.
      const std::size_t firstVertex = listVertex + cmd.VtxOffset;
      // Neighbouring commands of a list often share a vertex offset, and then the pointers stay as
      // they are.
      if (firstVertex != pointedAt) {
        PointAttributesAt(firstVertex);
        pointedAt = firstVertex;
      }
      // The indices count from the command's first vertex, already placed by the pointers; only
      // the index position is given here, in bytes.
      glDrawElements(
          GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), kIndexType,
          reinterpret_cast<const void*>((listIndex + cmd.IdxOffset) * sizeof(ImDrawIdx)));
    }
    // Advances by the whole list, whether or not its commands were drawn, to match where the
    // upload put the next one.
    listVertex += static_cast<std::size_t>(list.VtxBuffer.Size);
    listIndex += static_cast<std::size_t>(list.IdxBuffer.Size);
  }

  saved.Restore();
}

}  // namespace engine::render
