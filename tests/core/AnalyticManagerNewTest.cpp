/*
 * Plays a short session with analytics writing to a queue file, then opens that file and checks
 * the names, fields and order of the reports. The controller's calls drive the session, and the
 * component under test turns it into reports. The world lives in an inner block, so it is gone
 * before the test opens the same file.
 */
#include "core/AnalyticManagerNew.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/services/Analytics.h"
#include "engine/services/AnalyticsQueue.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;
namespace fs = std::filesystem;

namespace {

TEST(AnalyticManagerNew, ReportsLevelProgressInOrderWithTheStoredLevel) {
  // The process id keeps test processes that run at the same time on separate files.
  const fs::path queue =
      fs::temp_directory_path() / ("ff_analytics_" + std::to_string(::getpid()) + ".db");
  fs::remove(queue);
  {
    engine::World world;
    world.CreateScene("Main", 1);
    engine::AnalyticsOptions options;
    options.queueFile = queue;
    // The queue file has to be configured before the analytics component is added and the first
    // step starts it.
    world.Service<engine::Analytics>().Configure(options);
    world.CreateObject("Input").AddComponent<engine::TouchInput>();
    world.CreateObject("Hub").AddComponent<ActionManager>();
    auto* core = world.CreateObject("Core").AddComponentWith<CoreManager>(
        [](CoreManager& c) { c.autoStart = false; });
    world.CreateObject("Analytics").AddComponent<Managers::AnalyticManagerNew>();
    world.Step(0.016f);
    EXPECT_TRUE(world.Service<engine::Analytics>().isInitialized());

    core->StartGame();  // a fresh install's first game: level 0
    core->LostGame();
    core->ReloadLevel();
    core->StartGame();  // the same number again
    core->WinGame();
    core->IncreaseLevel();
    core->StartGame();  // one more
  }
  std::string error;
  // The limit of 100 is well above the eight expected reports, so a surplus report would also fail
  // the comparison.
  auto reports =
      engine::detail::AnalyticsQueue::Open(queue, {1000, 1 << 20})->Oldest(100, {}, error);
  std::vector<std::string> seen;
  for (const auto& r : reports)
    seen.push_back(r.name + (r.fields == "{}" ? "" : " " + r.fields));
  EXPECT_EQ(seen, (std::vector<std::string>{"level_started {\"level\":0}", "gameplay_started",
                                            "level_failed", "level_started {\"level\":0}",
                                            "gameplay_started", "level_completed",
                                            "level_started {\"level\":1}", "gameplay_started"}));
  fs::remove(queue);
  // These are the side files of SQLite's write-ahead log. Removing a file that does not exist just
  // returns false, so it does not matter whether they are still there.
  fs::remove(queue.string() + "-wal");
  fs::remove(queue.string() + "-shm");
}

}  // namespace
