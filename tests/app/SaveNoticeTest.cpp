// A save that fails mid-run (here: another connection holds the store's write lock, as a full
// disk would refuse it) is told on screen once; play and the money in memory go on as before.
#include "app/SaveNotice.h"

#include <sqlite3.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/GameSession.h"
#include "core/CoreManager.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIText.h"
#include "tests/app/HeadlessGame.h"

namespace {

using Core::Managers::CoreManager;

using testsupport::kFrame;

TEST(SaveNoticeTest, AFailedSaveIsToldOnScreenOnceForAWhile) {
  testsupport::HeadlessGame game("save_notice");
  ASSERT_TRUE(game.Start());
  engine::World& world = game.world();
  const auto step = [&game](int frames) { game.Step(frames); };
  step(3);
  auto* notice = world.FindFirstObjectByType<app::SaveNotice>();
  CoreManager* core = CoreManager::Instance();
  ASSERT_NE(notice, nullptr);
  ASSERT_NE(core, nullptr);
  core->EarnMoney(1.0f);
  step(2);
  EXPECT_FALSE(notice->isShown()) << "saves that reach the disk say nothing";

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((game.dataFolder() / "preferences.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  core->EarnMoney(1.0f);
  core->EarnMoney(1.0f);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  step(2);
  ASSERT_TRUE(notice->isShown());
  auto* text = notice->sceneObject().GetComponentInChildren<engine::UIText>(true);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->plainText(), app::SaveNotice::kText);
  EXPECT_EQ(notice->transform().childCount(), 1) << "two failures, one notice";

  step(static_cast<int>(app::SaveNotice::kShownSeconds / kFrame) + 2);
  EXPECT_FALSE(notice->isShown());
  core->EarnMoney(1.0f);
  step(2);
  EXPECT_FALSE(notice->isShown()) << "shown once a run";
  EXPECT_EQ(notice->transform().childCount(), 1);
}

}  // namespace
