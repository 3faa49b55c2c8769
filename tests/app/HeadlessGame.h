#pragma once
// A headless game on the shipped content, with a data folder of its own, for tests that drive
// the whole session frame by frame. Lines are captured from before the session starts.
#include <filesystem>
#include <functional>
#include <string>

#include "app/CommandLine.h"
#include "app/GameSession.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "tests/support/Frame.h"
#include "tests/support/ScratchFolder.h"

namespace testsupport {

class HeadlessGame {
 public:
  static constexpr float kFrame = testsupport::kFrame;

  /// `tweak` changes the command line before the session is made.
  explicit HeadlessGame(const std::string& prefix,
                        const std::function<void(app::CommandLine&)>& tweak = {})
      : scratch(prefix), session(Options(scratch, tweak)) {}

  /// Starts the session and plays its start-up; false when either fails.
  bool Start() { return session.Start() && session.RunStartup(kFrame); }
  engine::World& world() { return session.world(); }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i)
      session.world().Step(kFrame);
  }
  std::filesystem::path dataFolder() const { return scratch.path() / "data"; }

  ScratchFolder scratch;
  engine::LogCapture log;
  app::GameSession session;

 private:
  static app::CommandLine Options(const ScratchFolder& folder,
                                  const std::function<void(app::CommandLine&)>& tweak) {
    app::CommandLine cl;
    cl.headless = true;
    cl.dataDir = (folder.path() / "data").string();
    cl.contentDir = (std::filesystem::path(FINGERFIRE_TEST_CHECKOUT) / "content").string();
    if (tweak) tweak(cl);
    return cl;
  }
};

}  // namespace testsupport
