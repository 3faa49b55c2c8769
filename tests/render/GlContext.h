#pragma once
// GlContext: a hidden SDL window with a GLES 3.0 context for render tests. Without a display it
// uses SDL's offscreen driver (EGL surfaceless on Mesa). Tests skip when no context can be had:
//
//   testsupport::GlContext gl;
//   if (!gl.ok()) GTEST_SKIP() << "no GL context: " << gl.why();
#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

namespace testsupport {

class GlContext {
 public:
  explicit GlContext(int width = 64, int height = 64) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      _why = std::string("SDL video: ") + SDL_GetError();
      return;
    }
    _sdlVideo = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    _window = SDL_CreateWindow("render test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (_window == nullptr) {
      _why = std::string("window: ") + SDL_GetError();
      return;
    }
    _context = SDL_GL_CreateContext(_window);
    if (_context == nullptr) {
      _why = std::string("GLES 3.0 context: ") + SDL_GetError();
      return;
    }
    SDL_GL_MakeCurrent(_window, _context);
  }
  ~GlContext() {
    if (_context != nullptr) SDL_GL_DeleteContext(_context);
    if (_window != nullptr) SDL_DestroyWindow(_window);
    if (_sdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  bool ok() const { return _context != nullptr; }
  const std::string& why() const { return _why; }

 private:
  SDL_Window* _window = nullptr;
  SDL_GLContext _context = nullptr;
  bool _sdlVideo = false;
  std::string _why;
};

}  // namespace testsupport
