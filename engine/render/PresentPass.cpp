// The end of a frame: the scene upscaled into the frame target (or the screen), the overlay over
// it, and the frame target copied to the screen; plus reading the frame back.
#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/GlesRendererState.h"

namespace engine::render {

void GlesRenderer::Impl::Upscale(const Target& result, GLuint out, int width, int height) {
  // Drawn, not blitted: on software GL a scaled blit costs a millisecond or two more than the
  // same full-screen draw. The draw turns the texture-target image upright on the way.
  glBindFramebuffer(GL_FRAMEBUFFER, out);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glBindVertexArray(emptyVao);
  UseProgram(upscaleProgram);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, result.color);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
}

void GlesRenderer::Impl::DrawOverlay(World& world, const glm::mat4& viewProjection, GLuint out,
                                     int width, int height) {
  if (overlay == nullptr) return;
  overlay->Draw(world, viewProjection, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, out);
  ResetState();
}

void GlesRenderer::Impl::Present(GLuint screenFbo, int width, int height) {
  // By drawing, not blitting: the window's framebuffer may be multisampled.
  glBindFramebuffer(GL_FRAMEBUFFER, screenFbo);
  glViewport(0, 0, width, height);
  DrawFullScreenCopy(frameTarget.color);
  ResetState();
}

// Whether a frame may go straight into the bound framebuffer: a blit into a multisampled one
// is refused, so that one gets the frame target and a copy.
bool GlesRenderer::Impl::TakesDirectFrames() {
  GLint sampleBuffers = 0;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
  return sampleBuffers == 0;
}

// Whether `fbo` has a depth buffer as fine as the scene target's, so the scene drawn into it
// looks the same.
bool GlesRenderer::Impl::HasFullDepth(GLuint fbo) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  const GLenum attachment = fbo == 0 ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
  GLint type = GL_NONE;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  if (type == GL_NONE) return false;  // asking its size would be an error
  GLint bits = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                        GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
  return bits >= 24;
}

void GlesRenderer::Impl::RenderFloor(int width, int height) {
  stats = RenderStats{};
  if (floorTexture == 0) {
    const std::uint8_t grey[4] = {128, 128, 128, 255};
    glGenTextures(1, &floorTexture);
    glBindTexture(GL_TEXTURE_2D, floorTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  const glm::vec4 sky = owner->lighting.skyColor;
  ResetState();
  glViewport(0, 0, std::max(1, width), std::max(1, height));
  glClearColor(sky.r, sky.g, sky.b, sky.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  DrawFullScreenCopy(floorTexture);
  ResetState();
}

bool GlesRenderer::Impl::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
  if (!ready || !hasFrame) {
    Log::Error("GlesRenderer: no frame to read (Render has not drawn one)");
    return false;
  }
  width = direct ? outWidth : frameTarget.width;
  height = direct ? outHeight : frameTarget.height;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  rgba.resize(row * static_cast<std::size_t>(height));
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, outFbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  // GL reads the bottom row first.
  std::vector<std::uint8_t> swap(row);
  for (int y = 0; y < height / 2; ++y) {
    std::uint8_t* top = rgba.data() + row * static_cast<std::size_t>(y);
    std::uint8_t* bottom = rgba.data() + row * static_cast<std::size_t>(height - 1 - y);
    std::memcpy(swap.data(), top, row);
    std::memcpy(top, bottom, row);
    std::memcpy(bottom, swap.data(), row);
  }
  return true;
}
}  // namespace engine::render
