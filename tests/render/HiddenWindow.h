#pragma once
// A hidden game window on SDL's offscreen driver (EGL, no display needed; the drawable is then
// exactly the window's 540×960) with no events queued, for tests that need the real window.
#include <cstdlib>
#include <memory>
#include <string>

#include <SDL2/SDL.h>

#include "engine/window/Window.h"

namespace testsupport {

/// nullptr with `error` set when no GL context can be had here.
inline std::unique_ptr<engine::Window> OpenHiddenWindow(std::string& error) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  engine::WindowOptions options;
  options.hidden = true;
  options.gamepads = false;
  std::unique_ptr<engine::Window> window = engine::Window::Open(options, error);
  if (window != nullptr) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  return window;
}

}  // namespace testsupport
