// Start-up as a phone build runs it: the loading scene fetches the remote settings, loads the
// main scene next to it once they are in, and leaves after the minimum wait.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../engine/RemoteLoopbackServer.h"
#include "core/ActionManager.h"
#include "core/CoreTypes.h"
#include "core/LevelManager.h"
#include "core/RemoteConfig.h"
#include "core/SceneLoader.h"
#include "engine/EngineTypes.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/services/RemoteSettings.h"

namespace {

namespace fs = std::filesystem;
using engine::LogLevel;

// Start-up names the origin of its settings with one of these three lines: the server, the cache
// file or the shipped defaults. The outcome test also compares them by address, so its rows must
// use the constants and not repeat the text.
constexpr const char* kRemoteLine = "New settings loaded this session; update values accordingly.";
constexpr const char* kCachedLine =
    "No settings loaded this session; using cached values from a previous session.";
constexpr const char* kDefaultLine = "No settings loaded this session; using default values.";

// Each test gets its own folder tree with the shipped content and a data folder for the cache. A
// test that needs other content rewrites the files first, then calls Boot, which builds a world on
// them, and RunStartUp, which steps that world until the loading scene has gone.
class StartupTest : public ::testing::Test {
 protected:
  // The component types are registered before any scene is read, because scene files name them as
  // text. The process id and the test name keep concurrent runs apart, and remove_all clears what
  // an earlier run with the same id left.
  void SetUp() override {
    engine::RegisterEngineTypes(engine::Registry::Get());
    Core::RegisterCoreTypes(engine::Registry::Get());
    root = fs::temp_directory_path() /
           ("ff_startup_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "content/scenes");
    fs::create_directories(root / "content/resources");
    fs::create_directories(root / "data");
    Write("content/resources/VantorSettings.json",
          R"({ "type": "VantorSettings", "remoteConfigEnvironmentID": "test-env" })");
    Write("content/remote_defaults.json", R"({ "source": "defaults", "isStatsEnabled": false })");
    Write("content/scenes/main.json", R"({ "name": "Main", "buildIndex": 1, "objects": [
      { "name": "Hub", "components": [ { "type": "ActionManager" } ] } ] })");
    SetMinimumWait(0.5f);
  }
  void TearDown() override { fs::remove_all(root); }

  void Write(const std::string& path, const std::string& text) {
    std::ofstream(root / path) << text;
  }
  void SetMinimumWait(float seconds) {
    Write("content/scenes/loading.json", R"({ "name": "Loading", "buildIndex": 0, "objects": [
      { "name": "Remote", "components": [ { "type": "RemoteConfig", "increaseSceneOnLoad": true,
        "showDebugLogs": true, "minimumWaitDuration": )" +
                                             std::to_string(seconds) + " } ] } ] }");
  }

  /// A fresh program: content, data folder, remote settings at `url` (empty: offline).
  void Boot(const std::string& url, float timeout = 3.0f) {
    // make_unique finishes the new world before the assignment drops the old one, so tests that
    // boot twice reset `world` first to keep two worlds from overlapping.
    world = std::make_unique<engine::World>();
    world->Service<engine::AssetStore>().SetRoot(root / "content");
    auto& scenes = world->Service<engine::SceneManager>();
    scenes.SetBuildScenes({"scenes/loading.json", "scenes/main.json", "scenes/extra.json"});
    engine::RemoteSettingsOptions options;
    options.url = url;
    options.timeout = timeout;
    options.cacheFile = root / "data/remote_cache.json";
    options.defaultsFile = root / "content/remote_defaults.json";
    world->Service<engine::RemoteSettings>().Configure(options);
    ASSERT_NE(scenes.LoadScene(0), nullptr);
  }
  /// Steps until the loading scene is gone (real time bounded: a fetch may be pending).
  void RunStartUp(float delta = 1.0f / 60.0f) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (world->FindSceneByBuildIndex(0) != nullptr && std::chrono::steady_clock::now() < limit) {
      world->Step(delta);
      // Game time moves by `delta` per step whatever the real time, so the sleep gives a pending
      // fetch real time to answer. With the default delta, 2 ms of sleep go with about 16.7 ms of
      // game time.
      if (world->Service<engine::RemoteSettings>().isFetching()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
  }
  RemoteConfig& Remote() { return *RemoteConfig::Instance(); }

  fs::path root;
  std::unique_ptr<engine::World> world;
};

TEST_F(StartupTest, EveryOutcomeEndsInTheMainSceneWithItsOriginLine) {
  struct Case {
    const char* name;
    int status;  // 0: no server at all
    const char* body;
    bool slow;  // answers after the timeout
    const char* line;
    const char* source;  // what the settings say afterwards
  };
  // Apart from the first, each row ends on the shipped defaults, because the cache is removed
  // before it runs. The timeout row's body says "late", which would show in `source` if an answer
  // past the timeout were still used.
  const Case cases[] = {
      {"fresh", 200, R"({ "source": "remote" })", false, kRemoteLine, "remote"},
      {"offline, no cache", 0, "", false, kDefaultLine, "defaults"},
      {"timeout", 200, R"({ "source": "late" })", true, kDefaultLine, "defaults"},
      {"server error", 500, "oops", false, kDefaultLine, "defaults"},
      {"malformed", 200, R"({ "source": )", false, kDefaultLine, "defaults"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fresh row leaves its answer in the cache; without this line the rows after it would
    // report cached settings instead of defaults.
    fs::remove(root / "data/remote_cache.json");
    std::unique_ptr<engine::test::LoopbackServer> server;
    std::string environment;
    std::string url;
    if (c.status != 0) {
      server = std::make_unique<engine::test::LoopbackServer>();
      // The handler holds references to locals of this loop turn, such as `environment`, so the
      // server has to be stopped before they are read or go out of scope.
      server->server().Post("/config", [&, raw = server.get()](const httplib::Request& request,
                                                               httplib::Response& reply) {
        environment = request.get_param_value("environmentId");
        // Holds for up to 2 s against the 0.3 s timeout given to Boot, so the client gives up
        // first.
        if (c.slow) raw->HoldUntilReleased(std::chrono::milliseconds(2000));
        reply.status = c.status;
        reply.set_content(c.body, "application/json");
      });
      server->Start();
      url = server->Url("/config");
    }
    engine::LogCapture log;
    Boot(url, 0.3f);
    RunStartUp();
    if (server) server->Stop();
    EXPECT_TRUE(log.Has(LogLevel::Info, c.line));
    // One error is expected when a server was asked and gave nothing usable, as with status 500.
    // The fresh row and the row without a server log none.
    EXPECT_EQ(log.Count(LogLevel::Error), c.line == kRemoteLine || c.status == 0 ? 0u : 1u);
    EXPECT_NE(world->FindSceneByBuildIndex(1), nullptr);
    EXPECT_EQ(world->FindSceneByBuildIndex(0), nullptr);
    EXPECT_NE(world->FindObject("Hub"), nullptr);
    ASSERT_NE(RemoteConfig::Instance(), nullptr);  // it survives the loading scene
    EXPECT_TRUE(Remote().isDataReady);
    EXPECT_EQ(Remote().GetString("source", "?"), c.source);
    // The fallback passed here is true, so false proves that the key was found. In the fresh row
    // it comes from the defaults beneath the remote values, as the answer does not carry it.
    EXPECT_FALSE(Remote().GetBool("isStatsEnabled", true));  // shipped, whatever the source
    if (c.status != 0) {
      EXPECT_EQ(environment, "test-env");
    }
    world.reset();
  }
}

TEST_F(StartupTest, TheCacheServesARunWhoseServerIsGone) {
  engine::test::LoopbackServer server;
  server.server().Post("/config", [](const httplib::Request&, httplib::Response& reply) {
    reply.set_content(R"({ "source": "remote" })", "application/json");
  });
  server.Start();
  const std::string url = server.Url("/config");
  Boot(url);
  RunStartUp();
  server.Stop();
  world.reset();

  // The second run finds the folder of the first, but the server at the same address no longer
  // answers. "remote" can then only come from the cache file, as the shipped file says "defaults".
  engine::LogCapture log;
  Boot(url, 0.3f);
  RunStartUp();
  EXPECT_TRUE(log.Has(LogLevel::Info, kCachedLine));
  EXPECT_EQ(Remote().GetString("source", "?"), "remote");
  EXPECT_NE(world->FindSceneByBuildIndex(1), nullptr);
}

TEST_F(StartupTest, AnEmptyFunnelNeverEmptiesTheLevelsOnlineOrFromTheCache) {
  fs::create_directories(root / "content/levels");
  for (const char* name : {"A", "B"}) {
    Write(std::string("content/levels/") + name + ".json", R"({ "type": "LevelData" })");
  }
  Write("content/scenes/main.json", R"({ "name": "Main", "buildIndex": 1, "objects": [
    { "name": "Hub", "components": [ { "type": "ActionManager" } ] },
    { "name": "Core", "components": [ { "type": "CoreManager" } ] },
    { "name": "Levels", "components": [ { "type": "LevelManager",
      "Levels": [ "levels/A.json", "levels/B.json" ],
      "AllLevels": [ "levels/A.json", "levels/B.json" ] } ] } ] })");
  engine::test::LoopbackServer server;
  server.server().Post("/config", [](const httplib::Request&, httplib::Response& reply) {
    reply.set_content(R"({ "levelFunnel": "{\"levelKeys\":[]}" })", "application/json");
  });
  server.Start();
  const std::string url = server.Url("/config");
  // The order matters: the first turn fetches from the server and fills the cache, the second runs
  // after Stop and reads that cache. Both must refuse the empty funnel, so a stored answer gets
  // the same check as a fresh one.
  for (const char* line : {kRemoteLine, kCachedLine}) {
    SCOPED_TRACE(line);
    engine::LogCapture log;
    Boot(url, 0.3f);
    RunStartUp();
    server.Stop();              // the next run has only the cache
    world->Step(1.0f / 60.0f);  // the manager's frame before the first level
    EXPECT_TRUE(log.Has(LogLevel::Info, line));
    EXPECT_TRUE(
        log.Has(LogLevel::Error, "The level funnel names no level; keeping the designer's levels"));
    auto* levels = Managers::LevelManager::Instance();
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels->NumberOfTotalLevels(), 2);
    EXPECT_TRUE(levels->LevelIsLoaded());
    world.reset();
  }
}

TEST_F(StartupTest, TheLoadingSceneStaysForTheMinimumWait) {
  SetMinimumWait(4.5f);
  Boot("");
  const float step = 0.1f;
  float progress = 0.0f;
  // Stops short of the 4.5 s wait, so that the two single steps below can show the scene still
  // there and then gone.
  while (world->time().time() < 4.35f) {
    world->Step(step);
    EXPECT_GE(Remote().LoadingProgress(), progress) << "at " << world->time().time();
    progress = Remote().LoadingProgress();
  }
  // The wait counts from the first frame's start-up.
  EXPECT_NEAR(progress, (world->time().time() - step) / 4.5f, 1e-3f) << "the bar follows the wait";
  EXPECT_NE(world->FindSceneByBuildIndex(1), nullptr);  // loaded at once, next to it
  EXPECT_NE(world->FindSceneByBuildIndex(0), nullptr);
  world->Step(step);  // 4.45
  EXPECT_NE(world->FindSceneByBuildIndex(0), nullptr);
  world->Step(step);  // 4.55: the routine asks for the unload; it is gone at the frame's end
  EXPECT_EQ(world->FindSceneByBuildIndex(0), nullptr);
  EXPECT_EQ(Remote().LoadingProgress(), 1.0f);
}

// LoadingProgress depends on its four arguments alone, so no world is needed. The result is
// elapsed / wait kept within 0 and 1, then held at 0.3 while the fetch is open and at 0.9 while
// the load is open.
TEST(LoadingProgressTest, FollowsTheWaitBelowTheStepsStillOpen) {
  struct Case {
    const char* name;
    double elapsed;
    float wait;
    bool fetched, loaded;
    float expected;
  };
  // Early in an open fetch 0.9 / 4.5 = 0.2 lies below the hold and passes unchanged; 4.0 / 4.5 is
  // about 0.89 and is held at 0.3. With the load open, 6.0 / 4.5 is about 1.33 and becomes 0.9. A
  // wait of 0 counts as over, so the steps still open decide alone.
  const Case cases[] = {
      {"start", 0.0, 4.5f, true, true, 0.0f},
      {"halfway", 2.25, 4.5f, true, true, 0.5f},
      {"wait over", 4.5, 4.5f, true, true, 1.0f},
      {"long after", 9.0, 4.5f, true, true, 1.0f},
      {"clock before start-up", -1.0, 4.5f, true, true, 0.0f},
      {"fetch open, early", 0.9, 4.5f, false, false, 0.2f},
      {"fetch open, held", 4.0, 4.5f, false, false, 0.3f},
      {"load open, held", 6.0, 4.5f, true, false, 0.9f},
      {"no wait, all done", 1.0, 0.0f, true, true, 1.0f},
      {"no wait, load open", 1.0, 0.0f, true, false, 0.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(LoadingProgress(c.elapsed, c.wait, c.fetched, c.loaded), c.expected, 1e-6f);
  }
}

TEST_F(StartupTest, ALateFetchUnloadsTheLoadingSceneOnceTheMainSceneIsIn) {
  SetMinimumWait(4.5f);
  engine::test::LoopbackServer server;
  server.server().Post("/config", [&](const httplib::Request&, httplib::Response& reply) {
    // Nobody releases the hold, so the answer comes after about 300 ms, well inside the 3 s
    // timeout that Boot uses by default: a late success and not a failed fetch.
    server.HoldUntilReleased(std::chrono::milliseconds(300));
    reply.set_content(R"({ "source": "remote" })", "application/json");
  });
  server.Start();
  Boot(server.Url("/config"));
  // A third of a second per frame while the answer takes real time: well past 6 s of game time.
  RunStartUp(1.0f / 3.0f);
  EXPECT_GT(world->time().time(), 6.0f);
  EXPECT_EQ(world->FindSceneByBuildIndex(0), nullptr);
  EXPECT_NE(world->FindSceneByBuildIndex(1), nullptr);
}

TEST_F(StartupTest, GettersWarnForMissingKeysAndReadVectors) {
  Write("content/remote_defaults.json",
        R"({ "count": 3, "speed": 1.5, "on": true, "name": "x", "half": "{\"x\":1,\"y\":2}",
             "bad": "{\"x\":\"one\"}", "list": [1, 2], "huge": 1e300 })");
  Boot("");
  RunStartUp();
  engine::LogCapture log;
  RemoteConfig& remote = Remote();
  EXPECT_EQ(remote.GetInt("missing", -1), -1);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Key not found: missing"));
  EXPECT_EQ(remote.GetFloat("missing", 2.5f), 2.5f);
  EXPECT_EQ(remote.GetInt("count", -1), 3);
  EXPECT_EQ(remote.GetInt("name", -1), 0);   // present but not a number
  EXPECT_EQ(remote.GetInt("huge", -1), -1);  // a number, but no int
  EXPECT_TRUE(
      log.Has(LogLevel::Warning,
              "Remote value huge = 1e+300 is out of the integer range; using the default -1"));
  EXPECT_EQ(remote.GetFloat("speed", 0), 1.5f);
  EXPECT_TRUE(remote.GetBool("on", false));
  // The value is a string with JSON text; z is absent there and becomes 0, not the 9 of the
  // fallback. One component of the wrong type, as in "bad", gives the whole fallback.
  EXPECT_EQ(remote.GetVector3("half", glm::vec3(9)), glm::vec3(1, 2, 0));
  EXPECT_EQ(remote.GetVector3("bad", glm::vec3(9)), glm::vec3(9));
  EXPECT_TRUE(log.Has(LogLevel::Error, "Vector data is not valid: bad"));
  EXPECT_EQ(*remote.GetStats(),
            "count: 3\nspeed: 1.5\non: true\nname: x\nhalf: {\"x\":1,\"y\":2}\nbad: "
            "{\"x\":\"one\"}\nlist: [1,2]\nhuge: 1e+300\n");
  remote.showDebugLogs = false;
  EXPECT_FALSE(remote.GetStats().has_value());
}

TEST_F(StartupTest, TheMainSceneCanBeTheLastOfTheBuild) {
  Write("content/scenes/loading.json", R"({ "name": "Loading", "buildIndex": 0, "objects": [
    { "name": "Remote", "components": [ { "type": "RemoteConfig", "increaseSceneOnLoad": true,
      "mainSceneIsLast": true, "minimumWaitDuration": 0 } ] } ] })");
  Write("content/scenes/extra.json",
        R"({ "name": "Extra", "buildIndex": 2, "objects": [ { "name": "Other" } ] })");
  Boot("");
  RunStartUp();
  // Three scenes are in the build list, so the last has index 2. Main with index 1 is still on
  // disk; "Other" exists just in the extra scene and tells the two apart.
  EXPECT_EQ(Remote().mainSceneIndex, 2);
  EXPECT_NE(world->FindObject("Other"), nullptr);
}

TEST_F(StartupTest, SceneLoaderCountsScenesFromOne) {
  Boot("");
  RunStartUp();
  auto* loader = world->CreateObject("Button").AddComponent<Helpers::SceneLoader>();
  // Number 1 means build index 0, the loading scene. The load replaces the main scene, which is
  // gone one step later.
  loader->LoadScene(1);
  world->Step(0.016f);
  EXPECT_NE(world->FindSceneByBuildIndex(0), nullptr);
  EXPECT_EQ(world->FindSceneByBuildIndex(1), nullptr);
  EXPECT_NE(RemoteConfig::Instance(), nullptr);  // survives: the loading scene's copy defers to it
}

}  // namespace
