#include "app/HeadlessLoop.h"

#include <chrono>

#include "tools/DebugDraw.h"

namespace app {

int RunFixedStep(GameSession& session, std::int64_t defaultFrames, FrameStats& stats,
                 const std::function<void()>& afterFrame) {
  if (!session.RunStartup(kFixedFrameSeconds)) return 1;
  while (!session.IsDone(stats.frames, defaultFrames) && !session.IsStalled()) {
    const auto begin = std::chrono::steady_clock::now();
    session.world().Step(kFixedFrameSeconds);
    if (afterFrame) afterFrame();
    // Debug shapes last one frame, drawn or not: undrawn ones would pile up for ever.
    if (auto* debug = session.world().FindService<Tools::DebugDraw>()) debug->Clear();
    stats.Add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                  .count());
    // Without a window no one sees the error screen or can fix the file: the log has the error.
    if (session.designLevelFailed()) return 1;
  }
  return 0;
}

}  // namespace app
