#pragma once
// SdlWindow: the desktop's window over SDL2. Mouse positions are scaled from points to drawable
// pixels; touch positions arrive as fractions of the window and are spread over the drawable.
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input/KeyCode.h"
#include "engine/window/Window.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

class GamepadRumble;

class SdlWindow final : public Window {
 public:
  /// Window::Open on the desktop.
  static std::unique_ptr<SdlWindow> Open(const WindowOptions& options, std::string& error);
  ~SdlWindow() override;

  glm::ivec2 drawableSize() const override;
  glm::ivec2 windowSize() const override;
  void PollEvents(World& world) override;
  void WaitEvents(World& world, int timeoutMs) override;
  void SwapBuffers() override;
  void SetInputEnabled(World& world, bool enabled) override;
  bool quitRequested() const override { return _quitRequested; }
  bool isPaused() const override { return _hidden || _minimised; }
  RumbleSink& rumble() override;

  /// The engine key for an SDL key code (SDL_Keycode); KeyCode::None for keys the engine does not
  /// know.
  static KeyCode KeyFromSdl(int sdlKey);

 private:
  struct FingerSlot {
    long long touchId = 0;
    long long fingerId = 0;
    int index = 0;
    glm::vec2 position{0.0f};
  };

  SdlWindow() = default;
  void Handle(const SDL_Event& event, World& world);
  void HandleWindowEvent(const SDL_Event& event, World& world);
  void HandleTouch(const SDL_Event& event, World& world);
  void LiftEverything(World& world);
  void SyncSettings(World& world);
  glm::vec2 FromMouse(int x, int y) const;
  int FreeFingerIndex() const;

  SDL_Window* _window = nullptr;
  void* _context = nullptr;
  std::unique_ptr<GamepadRumble> _gamepads;
  int _vSyncCount = -1;
  bool _quitRequested = false;
  bool _hidden = false;
  bool _minimised = false;
  bool _inputEnabled = true;
  bool _mouseFingerDown = false;
  glm::vec2 _mousePosition{0.0f};
  std::vector<FingerSlot> _touches;
};

}  // namespace engine
