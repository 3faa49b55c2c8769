/*
 * Drives haptics through one SDL game controller at a time, the first one found that can rumble.
 * The constructor looks for it, Handle looks again when devices come or go, and Rumble plays on
 * the one held or does nothing when there is none.
 */
#include "engine/window/sdl/GamepadRumble.h"

#include <algorithm>
#include <cstdint>

#include <SDL2/SDL.h>

namespace engine {

GamepadRumble::GamepadRumble() {
  _subsystem = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (_subsystem) OpenFirst();
}

GamepadRumble::~GamepadRumble() {
  Close();
  if (_subsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void GamepadRumble::Handle(const SDL_Event& event) {
  if (!_subsystem) return;
  if (event.type == SDL_CONTROLLERDEVICEADDED && _controller == nullptr) {
    OpenFirst();
  } else if (event.type == SDL_CONTROLLERDEVICEREMOVED && event.cdevice.which == _instanceId) {
    Close();
    OpenFirst();  // another one may still be plugged in
  }
}

void GamepadRumble::Rumble(const RumblePattern& pattern) {
  if (_controller == nullptr) return;
  // Strengths are clamped to 0..1 before they scale to SDL's 16-bit range: 0.5 gives 32767, and
  // 1.5 gives 65535 instead of overflowing.
  auto strength = [](float s) { return static_cast<Uint16>(std::clamp(s, 0.0f, 1.0f) * 65535.0f); };
  const auto ms = static_cast<Uint32>(std::max(pattern.seconds, 0.0f) * 1000.0f);
  SDL_GameControllerRumble(_controller, strength(pattern.lowFrequency),
                           strength(pattern.highFrequency), ms);
}

void GamepadRumble::OpenFirst() {
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    SDL_GameController* controller = SDL_GameControllerOpen(i);
    if (controller == nullptr) continue;
    if (SDL_GameControllerHasRumble(controller) == SDL_TRUE) {
      _controller = controller;
      // Removal events carry this instance id, not the device index i, so Handle needs it to
      // recognise its own controller.
      _instanceId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      return;
    }
    SDL_GameControllerClose(controller);
  }
}

void GamepadRumble::Close() {
  if (_controller != nullptr) SDL_GameControllerClose(_controller);
  _controller = nullptr;
  _instanceId = -1;
}

}  // namespace engine
