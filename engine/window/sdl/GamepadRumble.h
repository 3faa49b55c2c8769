#pragma once
// GamepadRumble: the haptics player's rumble over SDL's game controllers. It keeps the first
// connected controller that can rumble and follows plugging and unplugging.
#include "engine/services/HapticsPlayer.h"

union SDL_Event;
struct _SDL_GameController;

namespace engine {

class GamepadRumble final : public RumbleSink {
 public:
  /// Opens the game controller subsystem; without it (no such devices here) it stays unconnected.
  GamepadRumble();
  ~GamepadRumble() override;
  GamepadRumble(const GamepadRumble&) = delete;
  GamepadRumble& operator=(const GamepadRumble&) = delete;

  /// Follows controller added and removed events; ignores every other event.
  void Handle(const SDL_Event& event);

  bool connected() const override { return _controller != nullptr; }
  void Rumble(const RumblePattern& pattern) override;

 private:
  void OpenFirst();
  void Close();

  bool _subsystem = false;
  _SDL_GameController* _controller = nullptr;
  int _instanceId = -1;
};

}  // namespace engine
