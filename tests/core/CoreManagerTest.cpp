/*
 * Tests the game controller: starting, winning and losing, the stored level and money, save
 * points, input gating, automatic starts and the frame statistics. The fixture builds a hub, a
 * controller and a Recorder that turns hub events into text, so a test can compare a whole
 * sequence at once. Rebuild empties the scene and builds it again with other options in the same
 * world, so settings carry over from one build to the next. Delayed starts happen only when a test
 * steps the world.
 */
#include "core/CoreManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/ActionManager.h"
#include "core/AdaptivePerformance.h"
#include "core/LevelManager.h"
#include "engine/core/Preferences.h"
#include "tests/support/Frame.h"
#include "tests/support/ScratchFolder.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;
using engine::LogLevel;

namespace {

using testsupport::kFrame;

// Records every hub event, with the controller's started flag as the handler saw it.
struct Recorder : engine::Component {
  std::vector<std::string> events;
  // Has to be set before the first event that records the flag, because Flag dereferences it.
  CoreManager* core = nullptr;
  void Listen(ActionManager& hub) {
    hub.OnGameStarted.Add<&Recorder::Started>(this);
    hub.OnGameWin.Add<&Recorder::Win>(this);
    hub.OnGameLost.Add<&Recorder::Lost>(this);
    hub.OnGameEnded.Add<&Recorder::Ended>(this);
    hub.OnGameRestarted.Add<&Recorder::Restarted>(this);
    hub.OnLevelChanged.Add<&Recorder::LevelChanged>(this);
    hub.OnGameMoneyChanged.Add<&Recorder::MoneyChanged>(this);
  }
  // Reads the flag at the moment of the event, which shows whether the controller changes it
  // before or after telling its listeners.
  std::string Flag() const { return core->IsGameStarted() ? "(running)" : "(idle)"; }
  void Started() { events.push_back("started" + Flag()); }
  void Win() { events.push_back("win" + Flag()); }
  void Lost() { events.push_back("lost" + Flag()); }
  void Ended() { events.push_back("ended" + Flag()); }
  void Restarted() { events.push_back("restarted"); }
  void LevelChanged(int level) { events.push_back("level " + std::to_string(level)); }
  void MoneyChanged(float money) {
    char text[32];
    // The %g format drops trailing zeros, so 3.5 is recorded as "money 3.5" and 3.0 as "money 3".
    std::snprintf(text, sizeof text, "money %g", money);
    events.emplace_back(text);
  }
};

class CoreManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { Build({}); }

  // The defaults leave the start of a game to the test. Tests name just the options that differ,
  // as in {.autoStart = true}.
  struct Options {
    bool autoStart = false;
    bool autoSave = true;
    bool allowInputOnlyInGameplay = false;
    bool withTouchInput = true;
    bool withLevelManager = false;
  };
  // The input comes before the controller, which looks for it when it is created. The recorder
  // comes last, so its list does not include events raised during the controller's creation.
  void Build(const Options& options) {
    if (options.withTouchInput)
      touch = world.CreateObject("Input").AddComponent<engine::TouchInput>();
    hub = world.CreateObject("Hub").AddComponent<ActionManager>();
    if (options.withLevelManager)
      world.CreateObject("Levels").AddComponent<Managers::LevelManager>();
    // The flags are set in the callback and not after the call, because the controller acts on
    // them during creation: with allowInputOnlyInGameplay the input is already off when Build
    // returns.
    core = world.CreateObject("Core").AddComponentWith<CoreManager>([&](CoreManager& c) {
      c.autoStart = options.autoStart;
      c.autoSave = options.autoSave;
      c.allowInputOnlyInGameplay = options.allowInputOnlyInGameplay;
    });
    recorder = world.CreateObject("Recorder").AddComponent<Recorder>();
    recorder->core = core;
    recorder->Listen(*hub);
  }
  // Works from the end of the root list until it is empty. The old hub has to be gone before Build
  // runs, since a second hub destroys itself. Pointers a test took from the earlier build are
  // invalid afterwards.
  void Rebuild(const Options& options) {
    for (engine::Scene* scene : {&main}) {
      while (!scene->roots().empty())
        world.DestroyNow(*scene->roots().back());
    }
    Build(options);
  }
  // Goes through the current recorder, so after Rebuild it gives the new, empty list.
  std::vector<std::string>& events() { return recorder->events; }

  engine::World world;
  engine::Scene& main = world.CreateScene("Main", 1);
  engine::TouchInput* touch = nullptr;
  ActionManager* hub = nullptr;
  CoreManager* core = nullptr;
  Recorder* recorder = nullptr;
};

TEST_F(CoreManagerTest, AFreshStoreReadsLevelZeroNoMoneyAndFirstSession) {
  EXPECT_EQ(core->Level(), 0);
  EXPECT_EQ(core->GameMoney(), 0.0f);
  EXPECT_TRUE(core->IsFirstSession());
  world.preferences().SetInt("first_session", 0);
  EXPECT_FALSE(core->IsFirstSession());
}

// The start is announced before the flag is set, and the win, the loss and the end before it is
// cleared. A handler of OnGameEnded therefore still sees a running game, and the flag is down only
// once the call has returned.
TEST_F(CoreManagerTest, WinAndLossAnnounceInOrderWhileTheFlagIsStillSet) {
  core->StartGame();
  core->WinGame();
  core->StartGame();
  core->LostGame();
  EXPECT_EQ(events(),
            (std::vector<std::string>{"started(idle)", "win(running)", "ended(running)",
                                      "started(idle)", "lost(running)", "ended(running)"}));
  EXPECT_FALSE(core->IsGameStarted());
}

TEST_F(CoreManagerTest, RefusedOperationsWriteTheirLineAndRaiseNothing) {
  struct Case {
    const char* name;
    void (*operation)(CoreManager&);
    bool running;
    const char* line;
  };
  // Each row gives the state the game must be in, the call that is refused in that state and the
  // exact error line. The lambdas capture nothing, so they convert to plain function pointers.
  const Case cases[] = {
      {"start twice", [](CoreManager& c) { c.StartGame(); }, true,
       "Game is already started. You can not start the game after it is started already"},
      {"win idle", [](CoreManager& c) { c.WinGame(); }, false,
       "Gameplay is not started you can not trigger win game action"},
      {"lose idle", [](CoreManager& c) { c.LostGame(); }, false,
       "Gameplay is not started you can not trigger lost game action"},
      {"increase running", [](CoreManager& c) { c.IncreaseLevel(); }, true,
       "Gameplay is continuing You can not increase level during a gameplay"},
      {"reload running", [](CoreManager& c) { c.ReloadLevel(); }, true,
       "Gameplay is continuing You can not increase level during a gameplay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Brings the game into the state the row needs, by a start or a win. The events are cleared
    // and the log is opened after this, so the preparation does not show in the checks.
    if (c.running != core->IsGameStarted()) c.running ? core->StartGame() : core->WinGame();
    events().clear();
    engine::LogCapture log;
    c.operation(*core);
    EXPECT_TRUE(log.Has(LogLevel::Error, c.line));
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(core->Level(), 0);
  }
}

TEST_F(CoreManagerTest, LevelChangesFollowTheStoredNumber) {
  core->StartGame();
  core->WinGame();
  events().clear();
  core->IncreaseLevel();
  core->ReloadLevel();
  core->SetLevel(-3);
  // IncreaseLevel moves 0 to 1, ReloadLevel announces the same 1 again and then the restart, and
  // SetLevel takes a negative number as it is.
  EXPECT_EQ(events(), (std::vector<std::string>{"level 1", "level 1", "restarted", "level -3"}));
  EXPECT_EQ(world.preferences().GetInt("game_level"), -3);
}

// Adding 1 to INT_MAX would overflow a signed int, which is undefined behaviour. The number stays
// where it is, but the level event is still raised.
TEST_F(CoreManagerTest, IncreaseLevelAtTheLargestStoredNumberStaysThere) {
  world.preferences().SetInt("game_level", INT_MAX);
  events().clear();
  core->IncreaseLevel();
  EXPECT_EQ(core->Level(), INT_MAX);
  EXPECT_EQ(events(), std::vector<std::string>{"level " + std::to_string(INT_MAX)});
}

// Win handlers run while the flag is still set, so the controller treats the game as running and
// refuses. Code that moves to the next level has to wait until WinGame has returned; here the
// level stays 0.
TEST_F(CoreManagerTest, IncreaseLevelFromAWinHandlerIsRefused) {
  hub->AddListenerToAction("OnGameWin", ActionManager::Callback<>([&] { core->IncreaseLevel(); }));
  core->StartGame();
  engine::LogCapture log;
  core->WinGame();
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "Gameplay is continuing You can not increase level during a gameplay"));
  EXPECT_EQ(core->Level(), 0);
}

TEST_F(CoreManagerTest, MoneyIsEarnedAndSpentOnlyWhenThereIsEnough) {
  struct Case {
    float stored;
    float spend;
    bool accepted;
    float after;
  };
  // With 5 stored, spending 10 is refused and spending exactly 5 leaves 0. Ordered comparisons
  // with NaN are false, so the check for enough money must refuse when its comparison is false.
  // Spending -2 is accepted and raises the money to 7.
  for (const Case& c :
       {Case{5, 10, false, 5}, Case{5, 5, true, 0}, Case{5, NAN, false, 5}, Case{5, -2, true, 7}}) {
    SCOPED_TRACE(c.spend);
    world.preferences().SetFloat("main_money", c.stored);
    events().clear();
    EXPECT_EQ(core->SpendMoney(c.spend), c.accepted);
    EXPECT_EQ(core->GameMoney(), c.after);
    EXPECT_EQ(events().size(), c.accepted ? 1u : 0u);
  }
  world.preferences().SetFloat("main_money", 1.0f);
  events().clear();
  // 1 + 2.5 gives 3.5, and earning -0.5 then gives 3: a negative amount is taken off without a
  // refusal.
  core->EarnMoney(2.5f);
  core->EarnMoney(-0.5f);
  EXPECT_EQ(events(), (std::vector<std::string>{"money 3.5", "money 3"}));
}

// The "Saved" line is what a crash right after it cannot lose: only a write that reached the disk
// writes it. A store that keeps nothing on disk still plays on with the change.
TEST_F(CoreManagerTest, SavedLineFollowsOnlyWritesThatReachedTheDisk) {
  testsupport::ScratchFolder folder("core_saved_line");
  world.SetPreferences(engine::Preferences::Open(folder.path() / "preferences.db"));
  engine::LogCapture log;
  core->EarnMoney(2.0f);
  core->SetLevel(3);
  // The money was written first, while the level was still 0, so each line shows both values as
  // they stood after that write.
  EXPECT_TRUE(log.Has(LogLevel::Info, "Saved level 0, money 2"));
  EXPECT_TRUE(log.Has(LogLevel::Info, "Saved level 3, money 2"));

  // Level 3 and money 2 stay behind in the file store. The new store starts empty, so the next
  // events report 1.5 and level 1.
  world.SetPreferences(engine::Preferences::InMemory());
  log.Clear();
  events().clear();
  core->EarnMoney(1.5f);
  core->IncreaseLevel();
  EXPECT_EQ(log.Count(LogLevel::Info), 0u);
  EXPECT_EQ(events(), (std::vector<std::string>{"money 1.5", "level 1"}));
}

// Play's writes wait for no disk sync; each save point (a level's end, the next level, quitting)
// syncs the store so that its file alone holds the progress.
TEST_F(CoreManagerTest, SavePointsLeaveTheStoreFileCompleteOnItsOwn) {
  testsupport::ScratchFolder folder("core_save_points");
  const std::filesystem::path file = folder.path() / "preferences.db";
  world.SetPreferences(engine::Preferences::Open(file));
  // The save points run in this order on one controller. The next level follows the loss, when no
  // game is running, and quitting comes last.
  const std::vector<std::pair<const char*, std::function<void()>>> savePoints = {
      {"win", [&] { core->WinGame(); }},
      {"loss", [&] { core->LostGame(); }},
      {"next level", [&] { core->IncreaseLevel(); }},
      {"quit", [&] { world.Quit(); }},
  };
  float money = 0.0f;
  for (const auto& [name, savePoint] : savePoints) {
    SCOPED_TRACE(name);
    // Winning and losing need a running game, while IncreaseLevel is refused during one. The names
    // are turned into strings because comparing char pointers would compare addresses.
    if (std::string(name) == "win" || std::string(name) == "loss") core->StartGame();
    core->EarnMoney(5.0f);
    money += 5.0f;
    savePoint();
    // The copy must not be taken before the flush is done. Only the main file is copied, so
    // opening the copy shows whether it holds the money without any side files: 5, 10, 15 and then
    // 20.
    EXPECT_TRUE(world.preferences().WaitForFlush());
    const std::filesystem::path alone = folder.path() / (std::string(name) + ".db");
    std::filesystem::copy_file(file, alone);
    EXPECT_EQ(engine::Preferences::Open(alone)->GetFloat(CoreManager::kMoneyKey), money);
  }
}

TEST_F(CoreManagerTest, ClearSaveDataDeletesEveryKey) {
  world.preferences().SetInt("game_level", 4);
  // A key other than the level and the money, to show that the whole store is emptied.
  world.preferences().SetInt("LastLoadedLevelIndex", 2);
  engine::LogCapture log;
  core->ClearSaveData();
  EXPECT_TRUE(log.Has(LogLevel::Info, "Save data cleared!"));
  EXPECT_FALSE(world.preferences().HasKey("game_level"));
  EXPECT_FALSE(world.preferences().HasKey("LastLoadedLevelIndex"));
}

TEST_F(CoreManagerTest, WithoutAutoSaveDestroyingTheControllerForgetsProgress) {
  core->SetLevel(3);
  // Destroy takes effect during the next step, whereas DestroyNow, used further down, needs none.
  world.Destroy(core->sceneObject());
  world.Step(kFrame);
  EXPECT_EQ(world.preferences().GetInt("game_level"), 3);  // autoSave keeps it

  Rebuild({.autoSave = false});
  core->SetLevel(5);
  // This key has nothing to do with progress, yet it goes too: without autoSave, destroying the
  // controller empties the whole store.
  world.preferences().SetString("other", "x");
  world.DestroyNow(core->sceneObject());
  EXPECT_FALSE(world.preferences().HasKey("game_level"));
  EXPECT_FALSE(world.preferences().HasKey("other"));
}

TEST_F(CoreManagerTest, CreationSetsPortraitAndVSyncOffAndGatesInput) {
  EXPECT_EQ(world.settings().orientation, engine::ScreenOrientation::Portrait);
  EXPECT_EQ(world.settings().vSyncCount, 0);
  EXPECT_TRUE(touch->enabled());

  // With gating on, the input is off from creation, comes on with StartGame and goes off again
  // when the game ends.
  Rebuild({.allowInputOnlyInGameplay = true});
  EXPECT_FALSE(touch->enabled());
  core->StartGame();
  EXPECT_TRUE(touch->enabled());
  core->LostGame();
  EXPECT_FALSE(touch->enabled());
}

TEST_F(CoreManagerTest, WithoutTouchInputCreationStopsBeforeVSync) {
  // Creation normally writes 0 here, so a remaining 1 shows that it stopped before that point.
  world.settings().vSyncCount = 1;
  engine::LogCapture log;
  Rebuild({.allowInputOnlyInGameplay = true, .withTouchInput = false});
  EXPECT_TRUE(
      log.Has(LogLevel::Error, "The scene has no TouchInput component: input gating is off"));
  EXPECT_EQ(world.settings().vSyncCount, 1);
  core->StartGame();  // nothing to gate, nothing breaks
  EXPECT_TRUE(core->IsGameStarted());
}

// The first frame runs the controller's start, which warns about the missing level manager and
// makes the tier component; the game begins in the second. The same delay of one frame follows
// each level change, so a check right after IncreaseLevel still finds no running game.
TEST_F(CoreManagerTest, AutoStartWithoutLevelManagerStartsAfterOneFrameAndAfterEachChange) {
  engine::LogCapture log;
  Rebuild({.autoStart = true});
  world.Step(kFrame);  // Start: warns, waits a frame
  EXPECT_TRUE(log.Has(LogLevel::Warning, "There is no instance of LevelManager in the scene"));
  EXPECT_NE(AdaptivePerformance::Instance(), nullptr);
  EXPECT_FALSE(core->IsGameStarted());
  world.Step(kFrame);
  EXPECT_TRUE(core->IsGameStarted());

  core->WinGame();
  core->IncreaseLevel();
  EXPECT_FALSE(core->IsGameStarted());
  world.Step(kFrame);
  EXPECT_TRUE(core->IsGameStarted());

  core->LostGame();
  core->ReloadLevel();  // OnLevelChanged and OnGameRestarted both ask: the second start is refused
  log.Clear();
  world.Step(kFrame);
  EXPECT_TRUE(core->IsGameStarted());
  EXPECT_TRUE(
      log.Has(LogLevel::Error,
              "Game is already started. You can not start the game after it is started already"));
}

TEST_F(CoreManagerTest, AutoStartWithLevelManagerStartsOneFrameAfterEachLoadedLevel) {
  Rebuild({.autoStart = true, .withLevelManager = true});
  world.Step(kFrame);
  world.Step(kFrame);
  EXPECT_FALSE(core->IsGameStarted());  // waits for a level
  // Raised by hand in place of a real level load. The game starts in the following frame and not
  // inside Raise, so other handlers of this event finish first.
  hub->OnNewLevelLoaded.Raise();
  EXPECT_FALSE(core->IsGameStarted());
  world.Step(kFrame);
  EXPECT_TRUE(core->IsGameStarted());
}

TEST_F(CoreManagerTest, WithoutAutoStartNothingStarts) {
  world.Step(kFrame);
  world.Step(kFrame);
  // With autoStart on, this event leads to a start one frame later; here it must have no effect.
  hub->OnNewLevelLoaded.Raise();
  world.Step(kFrame);
  EXPECT_FALSE(core->IsGameStarted());
}

TEST_F(CoreManagerTest, FrameTimeIsAnExponentialAverage) {
  // The average starts at zero and FPS is its reciprocal, so before the first frame the result is
  // infinite.
  EXPECT_TRUE(std::isinf(core->FPS()));
  // 22 is the smallest count that passes 90%: 21 frames reach 1 - 0.9^21, about 0.891, and 22
  // reach about 0.902, an average near 0.0225 seconds.
  for (int i = 0; i < 22; ++i)
    world.Step(0.025f);
  // Start and the first Update share frame 1, so all 22 frames count: 1 - 0.9^22 of the step,
  // just past 90%.
  EXPECT_NEAR(1.0f / core->FPS(), 0.025f * (1.0f - std::pow(0.9f, 22.0f)), 1e-6f);
  EXPECT_GT(1.0f / core->FPS(), 0.9f * 0.025f);
}

TEST_F(CoreManagerTest, StatsShowVersionStateAndColouredFrameTime) {
  world.settings().version = "1.2.3";
  struct Case {
    float frameTime;
    const char* line;
  };
  // 25 fps is not below 25, 50 fps is not below 50.
  for (const Case& c : {Case{0.025f, "25.0 ms.<color=orange>  (40 fps)</color>"},
                        Case{0.040f, "40.0 ms.<color=orange>  (25 fps)</color>"},
                        Case{0.041f, "41.0 ms.<color=red>  (24 fps)</color>"},
                        Case{0.020f, "20.0 ms.<color=green>  (50 fps)</color>"},
                        Case{0.0205f, "20.5 ms.<color=orange>  (49 fps)</color>"}}) {
    SCOPED_TRACE(c.line);
    // A new controller for each case, so the average of the previous one does not carry over.
    Rebuild({});
    world.Step(c.frameTime);  // starts the controller
    // Drive the average onto the frame time: it converges geometrically.
    for (int i = 0; i < 400; ++i)
      world.Step(c.frameTime);
    EXPECT_EQ(*core->GetStats(), std::string("v 1.2.3\nGame Started: False\n") + c.line);
  }
  core->StartGame();
  EXPECT_NE(core->GetStats()->find("Game Started: True\n"), std::string::npos);
}

}  // namespace
