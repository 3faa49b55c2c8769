// The page's test hook: what it reports through a game's life on the shipped content.
#include <gtest/gtest.h>

#include "app/PageState.h"
#include "core/CoreManager.h"
#include "tests/app/HeadlessGame.h"
#include "ui/EndUIController.h"

namespace {

using Core::Managers::CoreManager;

/// Plays until the loading screen is gone (its minimum wait is a few seconds of frames).
void StepPastLoading(testsupport::HeadlessGame& game) {
  for (int frame = 0; frame < 600 && app::PageState(game.session)["state"] == "loading"; ++frame) {
    game.Step(1);
  }
}

TEST(PageStateTest, FollowsAGameFromTheStartPanelToItsResultAndTheNextLevel) {
  testsupport::HeadlessGame game("page_state");
  app::GameSession& session = game.session;
  EXPECT_EQ(app::PageState(session)["state"], "loading");
  ASSERT_TRUE(game.Start());
  game.Step(2);
  // The main scene is in, under the loading screen's minimum wait.
  EXPECT_EQ(app::PageState(session)["state"], "loading");
  StepPastLoading(game);

  nlohmann::json state = app::PageState(session);
  EXPECT_EQ(state["state"], "start");
  EXPECT_EQ(state["startPanel"], true);
  EXPECT_EQ(state["level"], 1);
  EXPECT_EQ(state["levelName"], "level_01");
  EXPECT_EQ(state["games"], 0);
  // Offline: the shipped settings.
  EXPECT_EQ(state["settingsOrigin"], "Default");

  CoreManager* core = CoreManager::Instance();
  ASSERT_NE(core, nullptr);
  core->StartGame();
  game.Step(30);
  state = app::PageState(session);
  EXPECT_EQ(state["state"], "playing");
  EXPECT_EQ(state["startPanel"], false);
  EXPECT_EQ(state["games"], 1);
  EXPECT_GT(state["frame"].get<int>(), 30);

  core->WinGame();
  game.Step(2);
  state = app::PageState(session);
  EXPECT_EQ(state["state"], "won");
  EXPECT_EQ(state["wins"], 1);
  EXPECT_EQ(state["level"], 1);
  EXPECT_EQ(state["money"].get<float>(), core->GameMoney());

  game.world().FindFirstObjectByType<UI::EndUIController>(true)->NextLevel();
  game.Step(3);
  state = app::PageState(session);
  EXPECT_EQ(state["state"], "start");
  EXPECT_EQ(state["startPanel"], true);
  EXPECT_EQ(state["level"], 2);
  EXPECT_EQ(state["levelName"], "level_02");
}

TEST(PageStateTest, AStartLevelIsTheLevelTheGameOpensOn) {
  testsupport::HeadlessGame game("page_state_start",
                                 [](app::CommandLine& cl) { cl.startLevel = 3; });
  ASSERT_TRUE(game.Start());
  game.Step(2);
  const nlohmann::json state = app::PageState(game.session);
  EXPECT_EQ(state["level"], 3);
  EXPECT_EQ(state["levelName"], "level_03");
}

TEST(PageStateTest, ALostGameReportsLost) {
  testsupport::HeadlessGame game("page_state_lost");
  ASSERT_TRUE(game.Start());
  StepPastLoading(game);
  CoreManager::Instance()->StartGame();
  game.Step(2);
  CoreManager::Instance()->LostGame();
  game.Step(2);
  EXPECT_EQ(app::PageState(game.session)["state"], "lost");
}

}  // namespace
