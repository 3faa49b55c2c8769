/*
 * Exercises two debugging aids: an overlay that stacks the texts of stats reporters, and a panel
 * that edits a level number in a label and sends the game there. Overlay tests put their reporters
 * and any remote setting in the world first, then add the overlay and step two frames, because its
 * text does not exist before the second. Panel tests share one label that the buttons both read
 * and rewrite, and a listener on the hub records wins and level changes in the order they are
 * raised.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "core/IStats.h"
#include "core/RemoteConfig.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/input/TouchInput.h"
#include "engine/scene/World.h"
#include "engine/services/RemoteSettings.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"
#include "tests/support/Frame.h"
#include "ui/DebugPanelController.h"
#include "ui/StatsManager.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;
using engine::LogLevel;
namespace fs = std::filesystem;

namespace {

using testsupport::kFrame;

// A stats source under test control: text can be changed between frames, an empty optional means
// there is nothing to show, and asked lets a test prove that the overlay never called it.
struct Reporter : engine::Component, Core::Interfaces::IStats {
  std::optional<std::string> text;
  int asked = 0;
  std::optional<std::string> GetStats() override {
    ++asked;
    return text;
  }
};

class StatsOverlay : public ::testing::Test {
 protected:
  Reporter* Report(std::optional<std::string> text) {
    auto* reporter = world.CreateObject("Reporter").AddComponent<Reporter>();
    reporter->text = std::move(text);
    return reporter;
  }
  /// The remote settings as an offline fetch leaves them, served by a RemoteConfig that does not
  /// fetch again.
  void Remote(const std::string& json) {
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's file.
    const fs::path file =
        fs::temp_directory_path() / ("ff_ui_remote_" + std::to_string(::getpid()) + ".json");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // fetch looks for it.
    std::ofstream(file) << json;
    auto& remote = world.Service<engine::RemoteSettings>();
    engine::RemoteSettingsOptions options;
    options.defaultsFile = file;
    remote.Configure(options);
    remote.FetchConfigs({}, {});
    // This uses up a frame, so tests call Remote before they add an overlay whose own frames they
    // count.
    world.Step(kFrame);
    fs::remove(file);
    world.CreateObject("Remote").AddComponent<RemoteConfig>()->SetEnabled(false);
  }
  // The object is kept in overlay so that a test can look at what the component adds to it, or
  // whether it survives.
  UI::StatsManager* Overlay() {
    overlay = &world.CreateObject("Stats");
    return overlay->AddComponent<UI::StatsManager>();
  }

  engine::World world;
  engine::Scene& main = world.CreateScene("Main", 1);
  engine::SceneObject* overlay = nullptr;
};

TEST_F(StatsOverlay, StacksEveryReporterTextWithItsSeparatorAndSkipsEmptyOnes) {
  const std::string sep = "\n---------------------------------\n";
  ASSERT_EQ(sep.size(), 35u);
  Report("fps 60");
  Report(std::nullopt);
  Report("<color=red>slow</color>");
  Reporter* last = Report("tier High");
  engine::SceneObject& hidden = world.CreateObject("Hidden");
  hidden.AddComponent<Reporter>()->text = "hidden";
  // Inactive before the overlay starts, so it is left out of the reporters found then, and
  // activating it later does not bring it in.
  hidden.SetActive(false);
  UI::StatsManager* stats = Overlay();

  world.Step(kFrame);
  EXPECT_EQ(stats->Text(), nullptr);  // not before the second frame
  world.Step(kFrame);
  ASSERT_NE(stats->Text(), nullptr);
  // A separator follows each text, the last one included, while the reporter with no text adds
  // neither a line nor a separator.
  const std::string block = "fps 60" + sep + "<color=red>slow</color>" + sep + "tier High" + sep;
  EXPECT_EQ(stats->Text()->text(), block);
  EXPECT_EQ(stats->Text()->plainText(), "fps 60" + sep + "slow" + sep + "tier High" + sep);
  bool tinted = false;
  for (const engine::TextRun& run : stats->Text()->runs())
    tinted = tinted || run.tinted;
  EXPECT_TRUE(tinted);

  // Rewritten every frame from the reporters found at the start only.
  last->text = "tier Low";
  Report("late");
  hidden.SetActive(true);
  world.Step(kFrame);
  EXPECT_EQ(stats->Text()->text(),
            "fps 60" + sep + "<color=red>slow</color>" + sep + "tier Low" + sep);
  // The reporter goes away while the overlay is still showing it; its text and separator must drop
  // out and leave the others unchanged.
  world.Destroy(last->sceneObject());
  world.Step(kFrame);
  world.Step(kFrame);
  EXPECT_EQ(stats->Text()->text(), "fps 60" + sep + "<color=red>slow</color>" + sep);
}

TEST_F(StatsOverlay, MakesAPassThroughLowerRightTextOrKeepsTheDesignersOwn) {
  UI::StatsManager* made = Overlay();
  engine::SceneObject& designed = world.CreateObject("Designed");
  auto* own = designed.AddComponentWith<engine::UIText>([](engine::UIText& t) {
    t.fontSize = 30;
    t.alignment = engine::TextAlignment::UpperLeft;
  });
  designed.AddComponent<UI::StatsManager>();
  world.Step(kFrame);
  world.Step(kFrame);

  engine::UIText* text = made->Text();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->alignment, engine::TextAlignment::LowerRight);
  EXPECT_EQ(text->fontSize, 9);
  EXPECT_EQ(text->font, "Arial.ttf");
  EXPECT_FALSE(text->raycastTarget);
  // Anchors from 0 to 1 with offsets of 10 and -10 stretch the rect over its whole parent, less a
  // margin of 10 on each side.
  auto* rect = overlay->GetComponent<engine::UIRect>();
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->anchorMin, glm::vec2(0.0f));
  EXPECT_EQ(rect->anchorMax, glm::vec2(1.0f));
  EXPECT_EQ(rect->offsetMin(), glm::vec2(10.0f));
  EXPECT_EQ(rect->offsetMax(), glm::vec2(-10.0f));

  EXPECT_EQ(own->fontSize, 30);
  EXPECT_EQ(own->alignment, engine::TextAlignment::UpperLeft);
  EXPECT_EQ(designed.GetComponent<engine::UIRect>(), nullptr);
}

TEST_F(StatsOverlay, SwitchedOffRemotelyItIsGoneAfterTheFirstFrameAndAsksNoOne) {
  Remote(R"({ "isStatsEnabled": false })");
  Reporter* reporter = Report("fps 60");
  Overlay();
  // A Ref turns false once its object is destroyed, whereas the plain overlay pointer would dangle
  // and could not be tested.
  engine::Ref<engine::SceneObject> object = overlay;
  world.Step(kFrame);
  world.Step(kFrame);
  EXPECT_FALSE(object);
  EXPECT_EQ(reporter->asked, 0);
}

TEST_F(StatsOverlay, AMissingRemoteSwitchLeavesItOn) {
  Remote(R"({ "other": 1 })");
  Report("fps 60");
  UI::StatsManager* stats = Overlay();
  // Capturing begins before the overlay's first frame, so the warning about the missing key is
  // caught when the setting is read.
  engine::LogCapture log;
  world.Step(kFrame);
  world.Step(kFrame);
  ASSERT_NE(stats->Text(), nullptr);
  EXPECT_EQ(stats->Text()->text(), "fps 60\n---------------------------------\n");
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Key not found: isStatsEnabled"));
}

// Records the game controller's announcements.
struct Announcements : engine::Component {
  // Wins and levels share one list so that a test can check their order, not just that both
  // happened.
  std::vector<std::string> heard;
  void Listen(ActionManager& hub) {
    hub.OnGameWin.Add<&Announcements::Win>(this);
    hub.OnLevelChanged.Add<&Announcements::Level>(this);
  }
  void Win() { heard.push_back("win"); }
  void Level(int level) { heard.push_back("level " + std::to_string(level)); }
};

class DebugPanel : public ::testing::Test {
 protected:
  DebugPanel() {
    // Stored before the CoreManager is created, so the game comes up at level 3 and the panel
    // writes "3" to the label during the constructor's step.
    world.preferences().SetInt(CoreManager::kLevelKey, 3);
    world.CreateObject("Input").AddComponent<engine::TouchInput>();
    hub = world.CreateObject("Hub").AddComponent<ActionManager>();
    core = world.CreateObject("Core").AddComponentWith<CoreManager>(
        [](CoreManager& c) { c.autoStart = false; });
    heard = world.CreateObject("Ears").AddComponent<Announcements>();
    heard->Listen(*hub);
    label = world.CreateObject("Label").AddComponent<engine::UIText>();
    panel = world.CreateObject("Debug").AddComponentWith<UI::DebugPanelController>(
        [this](UI::DebugPanelController& d) { d.debugLevelLabel = label; });
    world.Step(kFrame);
  }

  engine::World world;
  engine::Scene& main = world.CreateScene("Main", 1);
  ActionManager* hub = nullptr;
  CoreManager* core = nullptr;
  Announcements* heard = nullptr;
  engine::UIText* label = nullptr;
  UI::DebugPanelController* panel = nullptr;
};

// Up, Down and Go are free functions so that the case table can hold plain function pointers to
// the buttons.
void Up(UI::DebugPanelController& d) {
  d.IncreaseDebugLevelField();
}
void Down(UI::DebugPanelController& d) {
  d.DecreaseDebugLevelField();
}
void Go(UI::DebugPanelController& d) {
  d.GoDebugLevelField();
}

TEST_F(DebugPanel, TheStepButtonsMoveTheLabelNumberAndIgnoreOtherText) {
  EXPECT_EQ(label->text(), "3");
  // Spaces around a number are accepted, so " 7 " goes up to 8, but "4x" is refused as a whole
  // instead of being read as 4. The largest int stays put rather than overflowing, and negative
  // numbers are allowed in the label.
  const struct {
    const char* before;
    void (*button)(UI::DebugPanelController&);
    const char* after;
  } cases[] = {
      {"0", Down, "-1"},  {"-1", Up, "0"},    {" 7 ", Up, "8"}, {"2147483647", Up, "2147483647"},
      {"abc", Up, "abc"}, {"4x", Down, "4x"}, {"", Down, ""},   {"abc", Go, "abc"},
  };
  for (const auto& c : cases) {
    label->SetText(c.before);
    c.button(*panel);
    EXPECT_EQ(label->text(), c.after) << '"' << c.before << '"';
  }
  EXPECT_TRUE(heard->heard.empty());
  EXPECT_EQ(core->Level(), 3);
}

TEST_F(DebugPanel, AJumpEndsARunningGameAsAWinThenSetsTheLevel) {
  core->StartGame();
  label->SetText("6");
  panel->GoDebugLevelField();
  // The win comes first and brings no level entry of its own; the only level announced is the 6
  // from the label.
  EXPECT_EQ(heard->heard, (std::vector<std::string>{"win", "level 6"}));
  EXPECT_FALSE(core->IsGameStarted());
  EXPECT_EQ(core->Level(), 6);
}

TEST_F(DebugPanel, AJumpBelowZeroPlaysTheFirstLevelAndSaysSo) {
  label->SetText("0");
  // The label goes from 0 to -1; the jump then raises that to level 0 and writes 0 back, so the
  // label agrees with the level played.
  panel->DecreaseDebugLevelField();
  panel->GoDebugLevelField();
  EXPECT_EQ(core->Level(), 0);
  EXPECT_EQ(label->text(), "0");
  EXPECT_EQ(heard->heard, (std::vector<std::string>{"level 0"}));
}

TEST_F(DebugPanel, ResetWhileIdleWipesTheStoreAndGoesToLevelZeroWithoutAWin) {
  world.preferences().SetFloat(CoreManager::kMoneyKey, 50.0f);
  label->SetText("9");
  engine::LogCapture log;
  panel->ResetGameData();
  EXPECT_TRUE(log.Has(LogLevel::Info, "Save data cleared!"));
  EXPECT_FALSE(world.preferences().HasKey(CoreManager::kMoneyKey));
  EXPECT_EQ(core->Level(), 0);
  EXPECT_EQ(label->text(), "0");
  EXPECT_EQ(heard->heard, (std::vector<std::string>{"level 0"}));

  // With a game running the same reset adds a win first, and level 0 is announced again although
  // the game is already there.
  core->StartGame();
  panel->ResetGameData();
  EXPECT_EQ(heard->heard, (std::vector<std::string>{"level 0", "win", "level 0"}));
}

TEST_F(DebugPanel, WithoutALabelItReportsTheSetUpFaultAndDoesNothing) {
  engine::LogCapture log;
  auto* bare = world.CreateObject("Bare").AddComponent<UI::DebugPanelController>();
  // The missing label is reported in the log, and the button calls that follow must return without
  // touching the level or raising an event.
  world.Step(kFrame);
  bare->IncreaseDebugLevelField();
  bare->GoDebugLevelField();
  EXPECT_TRUE(log.Has(LogLevel::Error, "DebugPanelController Bare has no debugLevelLabel"));
  EXPECT_EQ(core->Level(), 3);
  EXPECT_TRUE(heard->heard.empty());
}

}  // namespace
