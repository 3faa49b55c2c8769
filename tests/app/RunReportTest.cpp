// The run report keeps what the player had over each game, so a benchmark can redo its shooting:
// a first sample at the start, one whenever the fingers or a nail level change, and the hand's
// path in between.
#include "app/RunReport.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "app/GameSession.h"
#include "core/CoreManager.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "gameplay/nails/NailUpgradeManager.h"
#include "gameplay/player/NailShooter.h"
#include "tests/app/HeadlessGame.h"

namespace {

using Core::Managers::CoreManager;

using testsupport::kFrame;

TEST(RunReportTest, KeepsThePlayersTimelineOfEachGame) {
  testsupport::HeadlessGame game("run_report");
  ASSERT_TRUE(game.Start());
  engine::World& world = game.world();
  const auto step = [&game](int frames) { game.Step(frames); };
  step(3);
  auto* report = world.FindFirstObjectByType<app::RunReport>();
  auto* shooter = world.FindFirstObjectByType<NailShooter>();
  ASSERT_NE(report, nullptr);
  ASSERT_NE(shooter, nullptr);
  auto* upgrades = shooter->GetComponent<NailUpgradeManager>();
  ASSERT_NE(upgrades, nullptr);
  report->KeepTimelines(true);  // as a run with --report does
  CoreManager::Instance()->StartGame();
  step(30);  // half a second: the hand's path is sampled along the way
  shooter->fingerCount = 3;
  upgrades->fireRateLevel = 4;
  step(1);
  step(3);

  ASSERT_EQ(report->games().size(), 1u);
  const std::vector<app::PlayerSample>& timeline = report->games()[0].timeline;
  ASSERT_GE(timeline.size(), 6u);
  EXPECT_EQ(timeline.front().seconds, 0.0);
  EXPECT_EQ(timeline.front().fingers, 1);
  EXPECT_EQ(timeline.front().fireRateLevel, 1);
  for (std::size_t i = 1; i < timeline.size(); ++i) {
    EXPECT_GT(timeline[i].seconds, timeline[i - 1].seconds);
    EXPECT_GE(timeline[i].hand.z, timeline[i - 1].hand.z) << "the hand runs forward";
  }
  // The change shows in the frame it happened, not at the next regular sample.
  const auto changed = std::find_if(timeline.begin(), timeline.end(),
                                    [](const app::PlayerSample& p) { return p.fingers == 3; });
  ASSERT_NE(changed, timeline.end());
  ASSERT_NE(changed, timeline.begin());
  EXPECT_EQ(changed->fireRateLevel, 4);
  EXPECT_EQ((changed - 1)->fingers, 1);
  EXPECT_NEAR(changed->seconds, 31 * kFrame, 0.5 * kFrame);

  const nlohmann::json row = report->ToJson()[0]["timeline"].back();
  ASSERT_EQ(row.size(), 8u);
  EXPECT_EQ(row[4], 3);
  EXPECT_EQ(row[5], 4);
}

}  // namespace
