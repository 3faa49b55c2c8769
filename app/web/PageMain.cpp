// fingerfire in a page: the program the web build makes for the browser (web/shell.html).
//
// The page passes the command line it made from its query. The data folder is the page's own
// storage: an IndexedDB-backed folder at /data, read in before the game starts and written back
// after each committed store write (a reload or a closed browser keeps the progress, the settings
// cache and the analytics queue). The content arrives with the page's download at /content. The
// browser calls one frame at a time; the game never waits in a frame.
#include <emscripten/emscripten.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameSession.h"
#include "app/PageState.h"
#include "app/WindowLoop.h"
#include "engine/core/Log.h"
#include "engine/core/StorageSync.h"
#include "engine/window/Window.h"

namespace {

using Clock = app::WindowFrames::Clock;

// Where the page's storage and its downloaded content are, unless the page says otherwise.
constexpr const char* kDataFolder = "/data";
#ifdef FINGERFIRE_PAGE_CONTENT
constexpr const char* kContentFolder = FINGERFIRE_PAGE_CONTENT;
#else
constexpr const char* kContentFolder = "/content";
#endif

enum class Phase { LoadingStorage, Playing, Over };

struct Page {
  app::CommandLine cl;
  Phase phase = Phase::LoadingStorage;
  std::unique_ptr<engine::Window> window;
  std::unique_ptr<app::GameSession> session;
  std::unique_ptr<app::FrameStats> stats;
  std::unique_ptr<app::WindowFrames> frames;
  std::string stateText;
};

Page* gPage = nullptr;
// Set by the stores, from any thread; the next frame writes the folder back.
std::atomic<bool> gStorageDirty{false};
bool gStorageSaving = false;
bool gStorageLoaded = false;

void MarkStorageDirty() {
  gStorageDirty = true;
}

// One write-back at a time: the browser's storage takes whole copies, and the next one picks up
// whatever was committed meanwhile.
void SaveStorage() {
  if (gStorageSaving || !gStorageDirty.exchange(false)) return;
  gStorageSaving = true;
  EM_ASM({
    FS.syncfs(
        false, function(error) {
          if (error) console.warn('fingerfire: the data folder could not be saved: ' + error);
          Module._fingerfire_storage_saved();
        });
  });
}

void ShowFailure(const std::string& message) {
  engine::Log::Error(message);
  EM_ASM(
      {
        if (Module.fingerfireFailed) Module.fingerfireFailed(UTF8ToString($0));
      },
      message.c_str());
}

void Stop(Page& page) {
  const bool played = page.phase == Phase::Playing;
  page.phase = Phase::Over;
  emscripten_cancel_main_loop();
  if (played) page.session->Finish(*page.stats);
  SaveStorage();
}

bool Begin(Page& page) {
  std::string error;
  engine::WindowOptions options;
  options.title = "fingerfire";
  page.window = engine::Window::Open(options, error);
  if (page.window == nullptr) {
    ShowFailure("Cannot draw in this browser: " + error);
    return false;
  }
  page.session = std::make_unique<app::GameSession>(page.cl);
  if (!page.session->Start()) {
    const std::string& why = page.session->startError();
    ShowFailure(why.empty() ? "The game could not start; the console says why" : why);
    return false;
  }
  page.stats = std::make_unique<app::FrameStats>();
  page.frames = std::make_unique<app::WindowFrames>(*page.window, *page.session, *page.stats);
  if (!page.frames->Begin(Clock::now())) {
    ShowFailure("Cannot draw in this browser: the renderer did not start");
    return false;
  }
  page.phase = Phase::Playing;
  EM_ASM({
    if (Module.fingerfireStarted) Module.fingerfireStarted();
  });
  return true;
}

void Frame() {
  Page& page = *gPage;
  if (page.phase == Phase::LoadingStorage) {
    if (gStorageLoaded && !Begin(page)) Stop(page);
    return;
  }
  if (page.phase != Phase::Playing) return;
  page.window->PollEvents(page.session->world());
  if (page.window->isPaused()) {
    page.frames->Pause(Clock::now());
  } else if (!page.frames->Frame(Clock::now())) {
    if (page.frames->status() != 0) ShowFailure("The game stopped; the console says why");
    Stop(page);
    return;
  }
  SaveStorage();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void fingerfire_storage_loaded(int ok) {
  if (!ok) {
    engine::Log::Warning(
        "The browser's storage could not be read: this visit plays with a fresh data folder");
  }
  gStorageLoaded = true;
}

EMSCRIPTEN_KEEPALIVE void fingerfire_storage_saved() {
  gStorageSaving = false;
}

/// The tab went out of sight: a save point, as the desktop's hidden window is. The browser may
/// call no more frames until it is back, or close the tab meanwhile.
EMSCRIPTEN_KEEPALIVE void fingerfire_page_hidden() {
  if (gPage == nullptr || gPage->phase != Phase::Playing) return;
  gPage->frames->Pause(Clock::now());
  SaveStorage();
}

// The test hook (declared in app/PageState.h).
EMSCRIPTEN_KEEPALIVE const char* fingerfire_page_state() {
  if (gPage == nullptr) return "{}";
  if (gPage->phase == Phase::LoadingStorage || gPage->session == nullptr) {
    gPage->stateText = R"({"state":"loading"})";
  } else {
    gPage->stateText = app::PageState(*gPage->session).dump();
  }
  return gPage->stateText.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
  std::string error;
  auto cl = app::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!cl) {
    ShowFailure("The page's settings are not understood: " + error);
    return 2;
  }
  gPage = new Page();  // lives as long as the page
  gPage->cl = *cl;
  if (gPage->cl.dataDir.empty()) gPage->cl.dataDir = kDataFolder;
  if (gPage->cl.contentDir.empty()) gPage->cl.contentDir = kContentFolder;
  engine::SetStorageCommitListener(&MarkStorageDirty);
  // The folder must hold what the last visit saved before any store opens it.
  EM_ASM(
      {
        const folder = UTF8ToString($0);
        FS.mkdirTree(folder);
        FS.mount(IDBFS, {}, folder);
        FS.syncfs(
            true, function(error) {
              if (error) console.warn('fingerfire: the data folder could not be read: ' + error);
              Module._fingerfire_storage_loaded(error ? 0 : 1);
            });
      },
      gPage->cl.dataDir.c_str());
  // Once per display frame; main returns and the page keeps running.
  emscripten_set_main_loop(&Frame, 0, 0);
  return 0;
}
