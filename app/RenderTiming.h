#pragma once
// The render timing run (--time-render S): the autopilot plays at the fixed step in the window,
// every frame is drawn, and each is timed from the start of drawing until the GPU has finished it
// and it is presented. The qualities take turns in short blocks over the same stretch of play,
// next to a floor (a clear and one full-screen quad per frame: the least any frame costs in
// that window), so each sees alike scenes and the figures compare within one run.
#include <cstdint>
#include <vector>

#include "app/GameSession.h"
#include "engine/window/Window.h"

namespace app {

/// Frames of one quality in a row; its first kRenderTimingSettleFrames are drawn but not
/// counted (the targets are remade at the new size).
inline constexpr int kRenderTimingBlockFrames = 30;
inline constexpr int kRenderTimingSettleFrames = 2;

struct FrameTimeSummary {
  std::int64_t frames = 0;
  double meanMs = 0.0;
  /// The middle frame's time; with an even count, the mean of the two middle ones.
  double medianMs = 0.0;
  /// Nearest rank: the smallest time that 95 % of the frames do not exceed.
  double p95Ms = 0.0;
  /// The most draw calls a counted frame made.
  int drawCallsMax = 0;
};

/// Mean, median and 95th percentile of `ms` (taken by value: it is sorted); zeros when empty.
FrameTimeSummary SummariseFrameTimes(std::vector<double> ms, int drawCallsMax = 0);

/// Runs start-up, then the timing, prints one line per quality and the floor, and adds a
/// "render" section to the report. Returns the exit status (Finish is the caller's).
int RunRenderTiming(engine::Window& window, GameSession& session, FrameStats& stats);

}  // namespace app
