#pragma once
// The fixed-step loop: the game clock steps 1/60 s per frame as fast as the machine allows.
// Headless runs use it as it is; the screenshot run draws each frame of play through `afterFrame`.
#include <cstdint>
#include <functional>

#include "app/GameSession.h"

namespace app {

inline constexpr float kFixedFrameSeconds = 1.0f / 60.0f;
/// Without a window, a run that asks for no end plays this many frames.
inline constexpr std::int64_t kDefaultHeadlessFrames = 600;

/// Runs start-up and then frames of play until the session is done; returns the exit status
/// (without calling Finish, so the caller can still use the last frame): 1 also as soon as a
/// --level file fails to build. `afterFrame` runs after
/// every frame of play.
int RunFixedStep(GameSession& session, std::int64_t defaultFrames, FrameStats& stats,
                 const std::function<void()>& afterFrame = {});

}  // namespace app
