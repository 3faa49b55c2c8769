// `--level FILE` as a design loop, on the shipped main scene: the file is built anew at every
// start, edits on disk are picked up, a broken file is shown and never replaced, and the player's
// stored progress is never touched.
#include "app/DesignLevel.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameSession.h"
#include "app/HeadlessLoop.h"
#include "core/CoreManager.h"
#include "core/LevelManager.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIText.h"
#include "tests/support/FileBytes.h"
#include "tests/support/Frame.h"
#include "tests/support/ScratchFolder.h"
#include "ui/EndUIController.h"
#include "ui/LevelText.h"

namespace {

namespace fs = std::filesystem;
using Core::Managers::CoreManager;

const fs::path kContent = fs::path(FINGERFIRE_TEST_CHECKOUT) / "content";
using testsupport::kFrame;
// Enough frames for a look at the file on disk.
constexpr int kCheckFrames = static_cast<int>(app::DesignLevel::kCheckSeconds / kFrame) + 2;

std::string LevelWith(const std::string& child) {
  return R"({ "name": "My level", "children": [ { "name": ")" + child + R"(" } ] })";
}
// Fails in the builder: a component type that does not exist.
const std::string kBroken =
    R"({ "name": "My level", "children": [ { "name": "A", "components": [ { "type": "NoSuchType" } ] } ] })";

class DesignLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cl.headless = true;
    cl.dataDir = (scratch.path() / "data").string();
    cl.contentDir = kContent.string();
    cl.levelFile = file.string();
  }
  void StartWith(const std::string& text) {
    scratch.Write("level.json", text);
    session = std::make_unique<app::GameSession>(cl);
    ASSERT_TRUE(session->Start());
    ASSERT_TRUE(session->RunStartup(kFrame));
    Play(3);  // the level manager places its level a frame after its start
    levels = Managers::LevelManager::Instance();
    core = CoreManager::Instance();
    ASSERT_NE(levels, nullptr);
    ASSERT_NE(core, nullptr);
  }
  void TearDown() override { session.reset(); }

  engine::World& world() { return session->world(); }
  void Play(int frames) {
    for (int i = 0; i < frames; ++i)
      world().Step(kFrame);
  }
  void Edit(const std::string& text) { scratch.Write("level.json", text); }
  // The names of the placed level's objects; empty when nothing is placed.
  std::vector<std::string> Placed() {
    std::vector<std::string> names;
    engine::SceneObject* level = levels->ActiveLevelObject();
    if (level == nullptr) return names;
    for (int i = 0; i < level->transform().childCount(); ++i)
      names.push_back(level->transform().GetChild(i)->sceneObject().name());
    return names;
  }
  app::DesignLevel& design() { return *world().FindFirstObjectByType<app::DesignLevel>(); }
  UI::EndUIController& endPanel() {
    return *world().FindFirstObjectByType<UI::EndUIController>(true);
  }
  engine::SceneObject* ErrorScreen() {
    for (int i = 0; i < design().transform().childCount(); ++i) {
      engine::SceneObject& child = design().transform().GetChild(i)->sceneObject();
      if (child.name() == "DesignLevelError") return &child;
    }
    return nullptr;
  }
  std::string ErrorScreenText() {
    engine::SceneObject* screen = ErrorScreen();
    auto* text = screen != nullptr ? screen->GetComponentInChildren<engine::UIText>(true) : nullptr;
    return text != nullptr ? text->plainText() : "";
  }

  testsupport::ScratchFolder scratch{"design_level"};
  const fs::path file = scratch.path() / "level.json";
  app::CommandLine cl;
  engine::LogCapture log;
  std::unique_ptr<app::GameSession> session;
  Managers::LevelManager* levels = nullptr;
  CoreManager* core = nullptr;
};

TEST_F(DesignLevelTest, NextAndRetryPlayTheFileAgainAsItIsOnDisk) {
  StartWith(LevelWith("A"));
  EXPECT_TRUE(levels->InDesignMode());
  EXPECT_EQ(Placed(), std::vector<std::string>{"A"});

  // Saved while the level waits for its first game: that game plays the new version.
  Edit(LevelWith("B"));
  Play(kCheckFrames);
  EXPECT_EQ(Placed(), std::vector<std::string>{"B"});
  EXPECT_TRUE(log.Has(engine::LogLevel::Info, file.string() + " changed on disk: playing it anew"));

  // Saved during a game: the game goes on, and the end panel stays up once it is over.
  core->StartGame();
  Edit(LevelWith("C"));
  Play(kCheckFrames);
  EXPECT_EQ(Placed(), std::vector<std::string>{"B"});
  EXPECT_TRUE(log.Has(engine::LogLevel::Info,
                      file.string() + " changed on disk: it plays from the next start (R: now)"));
  core->WinGame();
  Play(kCheckFrames);
  EXPECT_EQ(Placed(), std::vector<std::string>{"B"});

  endPanel().NextLevel();
  Play(2);
  EXPECT_EQ(Placed(), std::vector<std::string>{"C"});

  core->StartGame();
  core->LostGame();
  Edit(LevelWith("D"));
  endPanel().RestartLevel();
  Play(2);
  EXPECT_EQ(Placed(), std::vector<std::string>{"D"});
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(DesignLevelTest, RRestartsARunningGameAtOnce) {
  StartWith(LevelWith("A"));
  core->StartGame();
  Edit(LevelWith("B"));
  auto& input = world().Service<engine::InputSystem>();
  engine::InputEvent key;
  key.kind = engine::InputEventKind::KeyDown;
  key.key = engine::KeyCode::R;
  input.Enqueue(key);
  Play(1);
  EXPECT_EQ(Placed(), std::vector<std::string>{"B"});
  EXPECT_FALSE(core->IsGameStarted());  // the new copy waits for its start like any level
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(DesignLevelTest, ProgressStaysInMemoryAndThePlayersStoreIsUntouched) {
  {
    auto store = engine::Preferences::Open(scratch.path() / "data" / "preferences.db");
    store->SetInt(CoreManager::kLevelKey, 7);
    store->SetFloat(CoreManager::kMoneyKey, 120.0f);
  }
  const std::string before = testsupport::ReadBytes(scratch.path() / "data" / "preferences.db");
  StartWith(LevelWith("A"));
  EXPECT_EQ(core->Level(), 0);  // a design run starts as a new player
  core->StartGame();
  core->WinGame();
  core->EarnMoney(50.0f);
  endPanel().NextLevel();
  Play(2);
  EXPECT_EQ(core->Level(), 1);
  EXPECT_EQ(core->GameMoney(), 50.0f);
  EXPECT_TRUE(world().preferences().path().empty());
  session.reset();
  EXPECT_EQ(testsupport::ReadBytes(scratch.path() / "data" / "preferences.db"), before);
  EXPECT_FALSE(fs::exists(scratch.path() / "data" / "analytics.db"));
}

TEST_F(DesignLevelTest, TheHudAndTheReportNameTheFile) {
  cl.reportFile = (scratch.path() / "report.json").string();
  StartWith(LevelWith("A"));
  core->StartGame();
  Play(2);
  auto* label = world().FindFirstObjectByType<UI::LevelText>(true);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->sceneObject().GetComponent<engine::UIText>()->text(), "level");
  core->WinGame();
  ASSERT_EQ(session->Finish(app::FrameStats{}), 0);
  const std::string report = testsupport::ReadBytes(cl.reportFile);
  EXPECT_NE(report.find("\"name\": \"" + file.string() + "\""), std::string::npos) << report;
  EXPECT_NE(report.find("\"result\": \"won\""), std::string::npos) << report;
}

TEST_F(DesignLevelTest, ABrokenFileIsShownNeverReplacedAndPlaysOnceFixed) {
  StartWith(kBroken);
  EXPECT_TRUE(session->designLevelFailed());
  EXPECT_TRUE(Placed().empty());
  EXPECT_EQ(levels->ActiveLevelData(), nullptr);  // no shipped level took its place
  ASSERT_EQ(log.Count(engine::LogLevel::Error), 1u);
  const std::string error = log.lines().back().text;
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  EXPECT_NE(error.find("NoSuchType"), std::string::npos) << error;
  ASSERT_NE(ErrorScreen(), nullptr);
  EXPECT_TRUE(ErrorScreen()->activeInHierarchy());
  EXPECT_NE(ErrorScreenText().find("Cannot play level.json"), std::string::npos);
  EXPECT_NE(ErrorScreenText().find("NoSuchType"), std::string::npos) << ErrorScreenText();

  // Unattended, nobody can fix it: the fixed-step loop stops with status 1.
  app::FrameStats stats;
  EXPECT_EQ(app::RunFixedStep(*session, 600, stats), 1);
  EXPECT_EQ(stats.frames, 1);

  // In a window it waits: a save that fixes the file plays it.
  Edit(LevelWith("A"));
  Play(kCheckFrames);
  EXPECT_FALSE(session->designLevelFailed());
  EXPECT_EQ(Placed(), std::vector<std::string>{"A"});
  EXPECT_FALSE(ErrorScreen()->activeInHierarchy());

  // Broken again on a later start: the error is back and the old version is gone.
  core->StartGame();
  core->LostGame();
  Edit("{ \"name\": ");
  endPanel().RestartLevel();
  Play(1);
  EXPECT_TRUE(session->designLevelFailed());
  EXPECT_TRUE(Placed().empty());
  EXPECT_TRUE(ErrorScreen()->activeInHierarchy());
  EXPECT_NE(ErrorScreenText().find("is not valid JSON"), std::string::npos) << ErrorScreenText();
}

TEST_F(DesignLevelTest, ALevelDataFileReadsItsTemplateAfreshToo) {
  // A LevelData naming a template in the content folder: a copy of the content, so the test can
  // edit the template.
  const fs::path content = scratch.path() / "content";
  fs::copy(kContent, content, fs::copy_options::recursive);
  scratch.Write("content/templates/levels/mine.json", LevelWith("A"));
  cl.contentDir = content.string();
  StartWith(R"({ "type": "LevelData", "levelTemplate": "templates/levels/mine.json" })");
  EXPECT_EQ(Placed(), std::vector<std::string>{"A"});
  scratch.Write("content/templates/levels/mine.json", LevelWith("B"));
  Play(kCheckFrames);
  EXPECT_EQ(Placed(), std::vector<std::string>{"B"});
  scratch.Write("level.json", R"({ "type": "LevelData", "levelTemplate": "../outside.json" })");
  Play(kCheckFrames);
  EXPECT_TRUE(session->designLevelFailed());
  EXPECT_NE(design().error().find("levelTemplate"), std::string::npos) << design().error();
}

}  // namespace

TEST_F(DesignLevelTest, OneTapStartsOneGameAfterTheFileIsPlacedAnewBeforeIt) {
  StartWith(LevelWith("A"));
  Edit(LevelWith("B"));
  Play(kCheckFrames);
  ASSERT_EQ(Placed(), std::vector<std::string>{"B"});
  design().Restart();  // R while the level waits: placed once more
  Play(300);           // the loading screen takes touches for its first 4.5 s

  auto& input = world().Service<engine::InputSystem>();
  const glm::vec2 middle{270, 480};  // the middle of the 540 × 960 screen, clear of controls
  input.Enqueue({.kind = engine::InputEventKind::FingerDown, .index = 0, .position = middle});
  Play(1);
  input.Enqueue({.kind = engine::InputEventKind::FingerUp, .index = 0, .position = middle});
  Play(1);
  EXPECT_TRUE(core->IsGameStarted());
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}
