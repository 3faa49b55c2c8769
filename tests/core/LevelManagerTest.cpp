/*
 * Runs the level manager against real level files in a temporary folder and checks which level it
 * places, when it replaces it and what it stores or logs. Ten numbered levels are written by
 * SetUp. A test then calls Remote, where it needs remote values, before Build, because the manager
 * takes them in when it starts. After Build's two frames, tests change level through the core
 * manager and look at the placed object, the load counter and the preferences.
 */
#include "core/LevelManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "core/CoreTypes.h"
#include "core/RemoteConfig.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/Preferences.h"
#include "engine/services/RemoteSettings.h"
#include "tests/support/Frame.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;
using engine::LogLevel;
using Managers::LevelManager;
namespace fs = std::filesystem;

namespace {

using testsupport::kFrame;

class LevelManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Core::RegisterCoreTypes(engine::Registry::Get());
    // The process id and test name keep runs in parallel out of each other's folder. Removing the
    // folder first clears what an aborted run with the same name may have left.
    root = fs::temp_directory_path() /
           ("ff_levels_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "levels");
    fs::create_directories(root / "templates");
    world.Service<engine::AssetStore>().SetRoot(root);
    for (int i = 0; i < 10; ++i) {
      const std::string n = std::to_string(i);
      // The root name "Level N" is what Placed later reads back, so the template number and the
      // level number must stay equal.
      Write("templates/t" + n + ".json", R"({ "name": "Level )" + n + R"(" })");
      Write("levels/L" + n + ".json",
            R"({ "type": "LevelData", "levelTemplate": "templates/t)" + n + R"(.json" })");
    }
    // This level has no template, for the case where there is data but nothing to place.
    Write("levels/Empty.json", R"({ "type": "LevelData" })");
  }
  void TearDown() override { fs::remove_all(root); }

  void Write(const std::string& path, const std::string& text) {
    std::ofstream(root / path) << text;
  }
  // Works for 0 to 9, since the number becomes a single character.
  const Data::LevelData* LevelNumber(int i) {
    std::string name = "L";
    name += static_cast<char>('0' + i);  // gcc 12 warns falsely on "L" + std::to_string(i) here
    return Level(name);
  }
  const Data::LevelData* Level(const std::string& name) {
    return world.Service<engine::AssetStore>().Load<Data::LevelData>("levels/" + name + ".json");
  }

  /// Remote values as the fetch would leave them (the shipped defaults, offline).
  void Remote(const std::string& json) {
    // The file goes under the test's root, so SetUp must have made that folder. RemoteConfig is
    // added last, after the fetch has had a frame to run.
    Write("remote_defaults.json", json);
    auto& remote = world.Service<engine::RemoteSettings>();
    engine::RemoteSettingsOptions options;
    options.defaultsFile = root / "remote_defaults.json";
    remote.Configure(options);
    remote.FetchConfigs({}, {});
    world.Step(kFrame);
    world.CreateObject("Remote").AddComponent<RemoteConfig>();
  }

  /// The main scene's managers with `count` levels (L0..), stored level `stored`.
  void Build(int count, int stored, std::vector<std::string> all = {}) {
    // The stored level has to be in the preferences before the core manager starts and the first
    // level is chosen.
    world.preferences().SetInt("game_level", stored);
    world.CreateObject("Input").AddComponent<engine::TouchInput>();
    hub = world.CreateObject("Hub").AddComponent<ActionManager>();
    core = world.CreateObject("Core").AddComponentWith<CoreManager>(
        [](CoreManager& c) { c.autoStart = false; });
    // Both lists are filled in the setup callback, ahead of the first frame. Levels is the list
    // that is played, while AllLevels is where funnel names are looked up.
    manager = world.CreateObject("Levels").AddComponentWith<LevelManager>([&](LevelManager& m) {
      for (int i = 0; i < count; ++i)
        m.Levels.push_back(LevelNumber(i));
      for (const std::string& name : all)
        m.AllLevels.push_back(Level(name));
    });
    // The listener is added before any frame runs, so the first placement is counted too.
    hub->AddListenerToAction("OnNewLevelLoaded", ActionManager::Callback<>([this] { ++loads; }));
    world.Step(kFrame);  // starts: funnel, count
    world.Step(kFrame);  // one frame later: the stored level is placed
  }
  /// The index of the placed level (from its template's root name "Level N"), or -1.
  int Placed() {
    engine::SceneObject* level = manager->ActiveLevelObject();
    // Skips the six characters of "Level " and parses the rest. A hand-placed name such as "My
    // level" would make stoi throw, so tests with such levels compare names instead.
    return level != nullptr ? std::stoi(level->name().substr(6)) : -1;
  }
  // The new level is in place when this returns: callers check it without stepping the world.
  void WinAndAdvance() {
    core->StartGame();
    core->WinGame();
    core->IncreaseLevel();
  }
  void LoseAndReload() {
    core->StartGame();
    core->LostGame();
    core->ReloadLevel();
  }

  engine::World world;
  engine::Scene& main = world.CreateScene("Main", 1);
  fs::path root;
  ActionManager* hub = nullptr;
  CoreManager* core = nullptr;
  LevelManager* manager = nullptr;
  int loads = 0;
};

// Below the list's length the stored number is the index. Past it, the index is start + (stored -
// count) % (count - start). With 10 levels, start 5 and stored 23 that is 5 + 13 % 5 = 8. With
// start 9 the tail holds one level, so the result is 9 whatever the number.
TEST_F(LevelManagerTest, LevelSelectionFollowsTheListThenTheRepeatTail) {
  struct Case {
    int count;
    const char* remote;
    int stored;
    int placed;
  };
  const Case cases[] = {
      {3, "{}", 1, 1},
      {3, "{}", 0, 0},
      {10, R"({ "repeatStartLevelIndex": 5 })", 23, 8},
      {10, R"({ "repeatStartLevelIndex": 5 })", 15, 5},
      {10, R"({ "repeatStartLevelIndex": 0 })", 10, 0},
      {10, R"({ "repeatStartLevelIndex": 9 })", 12, 9},
      {3, "{}", -4, 0},  // a negative number plays the first level
      // The ends of int stay inside the tail.
      {10, R"({ "repeatStartLevelIndex": 5 })", INT_MAX, 5 + (INT_MAX - 10) % 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.count << " levels, stored " << c.stored << ", " << c.remote);
    TearDown();
    world.~World();
    new (&world) engine::World();
    SetUp();
    // The counter belongs to the fixture, not to the world, so a new world does not reset it.
    loads = 0;
    Remote(c.remote);
    Build(c.count, c.stored);
    EXPECT_EQ(Placed(), c.placed);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(manager->NumberOfTotalLevels(), c.count);
  }
}

// Without a repeat start index, a stored number past the list leads to a random pick. The pick and
// whether it was won are kept in the preferences, so a loss brings the same level back and a win
// allows a new one.
TEST_F(LevelManagerTest, PastTheListARandomLevelIsReplayedUntilWon) {
  Remote("{}");
  engine::LogCapture log;
  Build(4, 7);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Key not found: repeatStartLevelIndex"));
  const int first = Placed();
  ASSERT_GE(first, 0);
  EXPECT_EQ(world.preferences().GetInt("LastLoadedLevelIndex", -1), first);
  EXPECT_EQ(world.preferences().GetInt("LastLoadedLevelWon", -1), 0);

  LoseAndReload();
  EXPECT_EQ(Placed(), first);
  // One round could pass by luck. If picks among four levels were even and allowed repeats, eight
  // rounds without one would still happen about one time in ten, as 0.75^8 is 0.10.
  for (int round = 0; round < 8; ++round) {
    const int before = Placed();
    WinAndAdvance();
    EXPECT_NE(Placed(), before);  // a new pick never repeats the one just won
    EXPECT_EQ(world.preferences().GetInt("LastLoadedLevelWon", -1), 0);
  }
}

// The rule against repeating the level just won must give way when there is no other level to
// pick.
TEST_F(LevelManagerTest, ASingleLevelWhosePickWasWonIsPlayedAgain) {
  Remote("{}");
  Build(1, 3);
  EXPECT_EQ(Placed(), 0);
  WinAndAdvance();
  EXPECT_EQ(Placed(), 0);
}

// The funnel is a JSON text held inside a JSON string, hence the escaped quotes. Duplicates and
// order are kept: stored level 2 is the third name, L3, although the designer's list has just two
// entries. The names are resolved through AllLevels.
TEST_F(LevelManagerTest, TheFunnelReplacesTheListByNames) {
  Remote(R"({ "levelFunnel": "{\"levelKeys\":[\"L3\",\"L1\",\"L3\"]}" })");
  Build(2, 2, {"L1", "L3"});
  EXPECT_EQ(manager->NumberOfTotalLevels(), 3);
  EXPECT_EQ(Placed(), 3);
  ASSERT_EQ(manager->Levels.size(), 3u);
  EXPECT_EQ(manager->Levels[1]->levelName(), "L1");
}

TEST_F(LevelManagerTest, BadFunnelsKeepTheDesignerList) {
  // A funnel with one known and one unknown name gives a warning, while one with no usable name or
  // the wrong shape gives an error. L7 counts as unknown although its file exists, because Build
  // is given just L1 and L3 in AllLevels.
  struct Case {
    const char* funnel;
    LogLevel level;
    const char* line;
  };
  const Case cases[] = {
      {R"("{\"levelKeys\":[\"L1\",\"Nope\"]}")", LogLevel::Warning,
       "There is no level defined with key Nope"},
      {R"("{\"levelKeys\":[\"L1\",\"\"]}")", LogLevel::Warning,
       "There is no level defined with key "},
      // A funnel that would leave no level to play never replaces the list.
      {R"("{\"levelKeys\":[]}")", LogLevel::Error,
       "The level funnel names no level; keeping the designer's levels"},
      {R"("{\"levelKeys\":[\"Nope\",\"L7\"]}")", LogLevel::Error,
       "The level funnel names no known level (first: \"Nope\"); keeping the designer's levels"},
      {R"("not json")", LogLevel::Error,
       "The level funnel is not a JSON object; keeping the designer's levels"},
      {R"("{\"keys\":[]}")", LogLevel::Error,
       "The level funnel has no \"levelKeys\" list; keeping the designer's levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.funnel);
    TearDown();
    world.~World();
    new (&world) engine::World();
    SetUp();
    engine::LogCapture log;
    // The funnel text already carries its own quotes, so it is pasted in as a complete JSON value.
    std::string remote = R"({ "levelFunnel": )";
    remote.append(c.funnel).append(" }");
    Remote(remote);
    Build(2, 1, {"L1", "L3"});
    ASSERT_EQ(LevelManager::Instance(), manager);  // not removed for want of levels
    EXPECT_TRUE(log.Has(c.level, c.line));
    // Had the first funnel been applied without its unknown name, the total would be 1. Two levels
    // show that the whole funnel was turned down.
    EXPECT_EQ(manager->NumberOfTotalLevels(), 2);
    EXPECT_EQ(Placed(), 1);
  }
}

// An entry in AllLevels does not help, because that list is not played by itself. The removal is
// checked after one more frame.
TEST_F(LevelManagerTest, WithoutLevelsTheManagerRemovesItself) {
  Remote("{}");
  engine::LogCapture log;
  Build(0, 0, {"L1"});
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "There is no level assigned to level manager. You have to assign level data "
                      "to run the game."));
  world.Step(kFrame);
  EXPECT_EQ(LevelManager::Instance(), nullptr);
  EXPECT_EQ(loads, 0);
}

TEST_F(LevelManagerTest, PlacingALevelRemovesTheOldCopyFirst) {
  Remote("{}");
  Build(3, 0);
  // The reference turns false once its object is destroyed, which lets the test look at the old
  // level without touching freed memory.
  engine::Ref<engine::SceneObject> old = manager->ActiveLevelObject();
  core->SetLevel(2);
  EXPECT_FALSE(old);  // destroyed at once, not at the end of the frame
  EXPECT_EQ(Placed(), 2);
  EXPECT_EQ(manager->transform().childCount(), 1);
  // One load comes from Build and one from SetLevel.
  EXPECT_EQ(loads, 2);
}

TEST_F(LevelManagerTest, ALevelWithoutTemplateStillCountsAsLoaded) {
  Remote("{}");
  world.preferences().SetInt("game_level", 0);
  world.CreateObject("Input").AddComponent<engine::TouchInput>();
  hub = world.CreateObject("Hub").AddComponent<ActionManager>();
  core = world.CreateObject("Core").AddComponentWith<CoreManager>(
      [](CoreManager& c) { c.autoStart = false; });
  // Build can only list numbered levels, so this test sets up its managers by hand.
  manager = world.CreateObject("Levels").AddComponentWith<LevelManager>(
      [&](LevelManager& m) { m.Levels.push_back(Level("Empty")); });
  world.Step(kFrame);
  world.Step(kFrame);
  EXPECT_TRUE(manager->LevelIsLoaded());
  EXPECT_EQ(manager->ActiveLevelObject(), nullptr);
}

TEST_F(LevelManagerTest, AHandPlacedLevelIsPlayedUnchanged) {
  Remote("{}");
  world.CreateObject("Input").AddComponent<engine::TouchInput>();
  hub = world.CreateObject("Hub").AddComponent<ActionManager>();
  core = world.CreateObject("Core").AddComponentWith<CoreManager>(
      [](CoreManager& c) { c.autoStart = false; });
  auto& levels = world.CreateObject("Levels");
  // The child must be there before the manager starts, since finding it is what puts the manager
  // in design mode.
  world.CreateObject("My level", &levels.transform());
  manager = levels.AddComponentWith<LevelManager>(
      [&](LevelManager& m) { m.Levels.push_back(Level("L1")); });
  hub->AddListenerToAction("OnNewLevelLoaded", ActionManager::Callback<>([this] { ++loads; }));
  world.Step(kFrame);
  world.Step(kFrame);
  EXPECT_TRUE(manager->InDesignMode());
  EXPECT_EQ(loads, 1);
  core->SetLevel(0);  // not followed in design mode
  manager->ClearLoadedLevel();
  EXPECT_EQ(manager->ActiveLevelObject()->name(), "My level");
}

TEST_F(LevelManagerTest, ADesignLevelIsBuiltAtStartAndAtEveryChangeAndNeverReplaced) {
  Remote("{}");
  world.CreateObject("Input").AddComponent<engine::TouchInput>();
  hub = world.CreateObject("Hub").AddComponent<ActionManager>();
  core = world.CreateObject("Core").AddComponentWith<CoreManager>(
      [](CoreManager& c) { c.autoStart = false; });
  int builds = 0;
  bool buildable = true;
  manager = world.CreateObject("Levels").AddComponentWith<LevelManager>(
      [&](LevelManager& m) { m.Levels.push_back(Level("L1")); });
  // The builder must be set before the first frame. It captures both variables by reference, so
  // the test can make later builds fail, and it counts failed attempts as well.
  manager->SetDesignLevel("mine", [&](engine::Transform& parent) {
    ++builds;
    if (!buildable) return false;
    world.CreateObject("Build " + std::to_string(builds), &parent);
    return true;
  });
  hub->AddListenerToAction("OnNewLevelLoaded", ActionManager::Callback<>([this] { ++loads; }));
  world.Step(kFrame);
  world.Step(kFrame);
  EXPECT_TRUE(manager->InDesignMode());
  EXPECT_EQ(manager->DesignLevelLabel(), "mine");
  EXPECT_EQ(manager->ActiveLevelObject()->name(), "Build 1");
  EXPECT_EQ(loads, 1);

  WinAndAdvance();  // Next: the same level, built anew
  EXPECT_EQ(manager->ActiveLevelObject()->name(), "Build 2");
  EXPECT_EQ(manager->transform().childCount(), 1);
  LoseAndReload();  // Retry likewise
  EXPECT_EQ(manager->ActiveLevelObject()->name(), "Build 3");
  EXPECT_EQ(loads, 3);

  // A build that fails leaves nothing, announces nothing, and no listed level stands in.
  buildable = false;
  // This is attempt 4. The old level is gone although nothing takes its place, and the next
  // success is therefore named "Build 5".
  LoseAndReload();
  EXPECT_EQ(manager->ActiveLevelObject(), nullptr);
  EXPECT_EQ(manager->ActiveLevelData(), nullptr);
  EXPECT_EQ(loads, 3);
  buildable = true;
  core->ReloadLevel();
  EXPECT_EQ(manager->ActiveLevelObject()->name(), "Build 5");
  EXPECT_EQ(loads, 4);
}

// Build has already run two frames, so the manager has started and the late call changes nothing.
TEST_F(LevelManagerTest, ADesignLevelComesTooLateOnceTheManagerHasStarted) {
  Build(2, 0);
  engine::LogCapture log;
  manager->SetDesignLevel("late", [](engine::Transform&) { return true; });
  EXPECT_TRUE(
      log.Has(LogLevel::Error,
              "LevelManager: a design level must be set before the manager starts; ignored"));
  EXPECT_FALSE(manager->InDesignMode());
  EXPECT_EQ(manager->DesignLevelLabel(), "");
}

}  // namespace
