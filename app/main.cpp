// fingerfire: the program. Parses the command line and runs the game in its window (the
// default), headless (--headless), as a screenshot (--screenshot) or as a render timing
// (--time-render).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameSession.h"
#include "app/HeadlessLoop.h"
#include "app/RenderTiming.h"
#include "app/ScreenshotRun.h"
#include "app/WindowLoop.h"
#include "engine/audio/SoundSystem.h"
#ifndef __EMSCRIPTEN__
#include "engine/audio/sdl/MixerBackend.h"
#endif
#include "engine/core/Log.h"
#include "engine/window/Window.h"

#ifndef __EMSCRIPTEN__
namespace {
// The longest shipped sound, with room to spare.
constexpr double kDrainSeconds = 2.0;
}  // namespace
#endif

int main(int argc, char** argv) {
  std::string error;
  auto cl = app::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!cl) {
    std::fprintf(stderr, "fingerfire: %s\nRun 'fingerfire --help' for the options.\n",
                 error.c_str());
    return 2;
  }
  if (cl->help) {
    std::fputs(app::UsageText().c_str(), stdout);
    return 0;
  }
  // A report or recording that could not be written would be found lost only after the run.
  if (const auto bad = app::CheckOutputPaths(*cl)) {
    std::fprintf(stderr, "fingerfire: %s\n", bad->c_str());
    return 2;
  }

  // The timing draws what the autopilot plays: a person steering would change the frames.
  const bool timing = cl->timeRenderSeconds.has_value();
  if (timing) cl->autoplay = true;
  if (timing && (cl->headless || !cl->screenshotFile.empty())) {
    std::fprintf(stderr,
                 "fingerfire: --time-render draws in the window; it does not go with "
                 "--headless or --screenshot\n");
    return 2;
  }
  if (cl->passTimes && !timing) {
    std::fprintf(stderr, "fingerfire: --pass-times goes with --time-render\n");
    return 2;
  }
  // A screenshot needs a GL context even with --headless; it makes a hidden one.
  const bool screenshot = !cl->screenshotFile.empty();
  std::unique_ptr<engine::Window> window;
  if (screenshot || !cl->headless) {
    engine::WindowOptions options;
    options.title = "fingerfire";
    options.requireDisplay = !screenshot;
    if (screenshot) {
      app::PreferOffscreenVideo();
      options.hidden = true;
      options.gamepads = false;
    }
    window = engine::Window::Open(options, error);
    if (window == nullptr) {
      engine::Log::Error(screenshot ? "Cannot make a GL context for the screenshot: " + error
                                    : "Cannot open the game window: " + error +
                                          "; run with --headless to play without one");
      return 1;
    }
  }

  // A window plays sound; a headless run only when asked, so tests and CI need no sound card.
  // Made before the session: the device outlives the world that plays on it. A wasm build has
  // no sound device: the sound system stays silent.
#ifndef __EMSCRIPTEN__
  std::unique_ptr<engine::MixerBackend> audio;
  if (cl->audio || (window != nullptr && !screenshot && !timing)) {
    audio = engine::MixerBackend::Open({}, error);
    if (audio == nullptr) {
      engine::Log::Info("No audio device (" + error + "): playing without sound");
    } else {
      engine::Log::Info("Sound through SDL's " + audio->driver() + " audio driver");
    }
  }
#endif

  app::GameSession session(*cl);
#ifndef __EMSCRIPTEN__
  if (audio != nullptr) session.world().Service<engine::SoundSystem>().SetBackend(audio.get());
#endif
  if (!session.Start()) {
    if (window != nullptr && !screenshot && !session.startError().empty()) {
      app::ShowStartError(*window, session.world(), session.startError());
    }
    return 1;
  }
  app::FrameStats stats;
  int status = 0;
  if (screenshot) {
    status = app::RunScreenshot(*window, session, stats);
  } else if (timing) {
    status = app::RunRenderTiming(*window, session, stats);
  } else if (window != nullptr) {
    status = app::RunWindowLoop(*window, session, stats);
  } else {
    status = app::RunFixedStep(session, app::kDefaultHeadlessFrames, stats);
  }
  // A headless run with sound is a recording (the disk driver's file): its last sounds play out.
#ifndef __EMSCRIPTEN__
  if (audio != nullptr && window == nullptr) audio->Drain(kDrainSeconds);
#endif
  const int finished = session.Finish(stats);
  return status != 0 ? status : finished;
}
