// The playtest: games played headless by bots through the finger input, on shipped levels and on
// one-thing fixture levels; the same seed gives the same table however many workers play it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/tools/Commands.h"
#include "app/tools/Playtest.h"

namespace {

namespace fs = std::filesystem;
using app::tools::Bot;
using app::tools::GameResult;

const fs::path kContent = fs::path(FINGERFIRE_SOURCE_DIR) / "content";

class PlaytestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("ff_playtest_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  /// A level template with one thing across the middle of the track at z 20 and the win zone
  /// at z 60.
  std::string OneThingLevel(const std::string& name, const std::string& thing) {
    const fs::path file = folder / (name + ".json");
    std::ofstream(file) << R"({ "name": ")" << name << R"(", "children": [ )" << thing
                        << R"(, { "name": "WinZone", "template": "templates/win_zone.json",
                                  "position": [0, 0, 60] } ] })";
    return file.string();
  }

  static Bot Still() {
    Bot bot;
    bot.steers = false;
    return bot;
  }

  int RunCommand(std::vector<std::string> args, std::string& err) {
    CLI::App app;
    int status = 0;
    app::tools::AddPlaytestCommand(app, status);
    std::reverse(args.begin(), args.end());
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    app.parse(args);
    ::testing::internal::GetCapturedStdout();
    err = ::testing::internal::GetCapturedStderr();
    return status;
  }

  fs::path folder;
};

TEST_F(PlaytestTest, TheBestBotWinsTheFirstLevelAndAHandThatNeverSteersLosesIt) {
  const std::vector<Bot> bots = app::tools::Population(10, 3, true);
  ASSERT_EQ(bots.size(), 11u);
  const Bot best = bots[9];
  EXPECT_EQ(best.skill.reactionSeconds, 0.1f);
  EXPECT_EQ(best.skill.steeringNoise, 0.0f);
  EXPECT_FALSE(best.greedy);
  const GameResult won = app::tools::PlayGame(kContent, "levels/level_01.json", best, 3);
  EXPECT_TRUE(won.won) << won.lossCause << " at " << won.lossAt;
  EXPECT_TRUE(won.error.empty()) << won.error;
  EXPECT_GT(won.money, 0.0f);
  EXPECT_GT(won.trackLength, 100.0f);

  // The opening balloon stands in the middle of the track: a still hand runs into it.
  const Bot still = bots.back();
  EXPECT_FALSE(still.steers);
  EXPECT_STREQ(app::tools::BandName(still.band), "still");
  const GameResult lost = app::tools::PlayGame(kContent, "levels/level_01.json", still, 3);
  EXPECT_FALSE(lost.won);
  EXPECT_EQ(lost.lossCause, "balloon");
  EXPECT_GT(lost.lossAt, 10.0f);
  EXPECT_LT(lost.lossAt, lost.trackLength);
}

TEST_F(PlaytestTest, ABotThatMisjudgesEveryGatePairTakesTheWorseGate) {
  // The fixture's pair: +1 damage on the left, -1 range on the right; the bots take one of them.
  const std::string level =
      (fs::path(FINGERFIRE_SOURCE_DIR) / "tests/gameplay/fixtures/small_level.json").string();
  for (const float wrong : {0.0f, 1.0f}) {
    Bot bot;
    bot.skill.wrongGateShare = wrong;
    const GameResult r = app::tools::PlayGame(kContent, level, bot, 1);
    EXPECT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.damage, wrong > 0.0f ? 1 : 2) << "wrong share " << wrong;
  }
}

TEST_F(PlaytestTest, ALossNamesWhatTheHandRanIntoAndWhere) {
  struct Case {
    const char* cause;
    std::string thing;
  };
  const std::vector<Case> cases = {
      {"obstacle", R"({ "name": "Block", "template": "templates/obstacle.json",
                        "position": [0, 0, 20] })"},
      // Held still where the hand runs: a hazard that does not move out of the way.
      {"hazard", R"({ "name": "Mover", "template": "templates/hazard_moving.json",
                      "position": [0, 0.8, 20],
                      "override": { "DynamicObstacle": { "movementDistance": 0.001 } } })"},
      {"gate", R"({ "name": "Pusher", "template": "templates/pusher_gate.json",
                    "position": [0, 0, 20], "override": { "FatPusherGate": { "health": 100000 } } })"},
      {"balloon", R"({ "name": "Big", "template": "templates/balloon.json",
                       "position": [0, 0.9, 20], "override": { "BalloonPops": { "balloonHealth": 60 } } })"},
  };
  for (const Case& c : cases) {
    const std::string level = OneThingLevel(c.cause, c.thing);
    const GameResult r = app::tools::PlayGame(kContent, level, Still(), 1);
    EXPECT_TRUE(r.error.empty()) << c.cause << ": " << r.error;
    EXPECT_FALSE(r.won) << c.cause;
    EXPECT_EQ(r.lossCause, c.cause);
    // Met a little before the thing's middle, from a start near z 0.
    EXPECT_GT(r.lossAt, 14.0f) << c.cause;
    EXPECT_LT(r.lossAt, 21.0f) << c.cause;
    EXPECT_NEAR(r.trackLength, 60.0f, 5.0f) << c.cause;
  }
}

TEST_F(PlaytestTest, TheSameSeedGivesTheSameTableHoweverManyWorkersPlay) {
  app::tools::PlaytestOptions options;
  options.content = kContent;
  options.levels = {"levels/level_01.json", "levels/level_05.json"};
  options.bots = 6;
  options.seed = 11;
  const std::vector<Bot> bots = app::tools::Population(options.bots, options.seed);
  auto table = [&](int jobs, std::string& csv) {
    options.jobs = jobs;
    std::vector<GameResult> results;
    std::string error;
    int lastDone = 0;
    const bool ran =
        app::tools::RunPlaytest(options, bots, results, error, [&](int, int done, int games) {
          EXPECT_EQ(games, 12);
          EXPECT_EQ(done, lastDone + 1);
          lastDone = done;
        });
    EXPECT_TRUE(ran) << error;
    EXPECT_EQ(lastDone, 12);
    std::ostringstream text;
    std::ostringstream rows;
    app::tools::PrintTable(app::tools::Summarize(results, bots), text);
    app::tools::WriteCsv(results, bots, rows);
    csv = rows.str();
    return text.str();
  };
  std::string oneCsv;
  std::string threeCsv;
  const std::string one = table(1, oneCsv);
  EXPECT_EQ(table(3, threeCsv), one);
  EXPECT_EQ(threeCsv, oneCsv);
  // A header and one row per game, in level then bot order.
  EXPECT_EQ(std::count(oneCsv.begin(), oneCsv.end(), '\n'), 13);
  EXPECT_NE(oneCsv.find("\n\"levels/level_01.json\",0,novice,"), std::string::npos) << oneCsv;
  // Every row has a field for each column the header names.
  std::istringstream lines(oneCsv);
  std::string header;
  std::getline(lines, header);
  for (std::string row; std::getline(lines, row);)
    EXPECT_EQ(std::count(row.begin(), row.end(), ','),
              std::count(header.begin(), header.end(), ','))
        << row;
  EXPECT_NE(one.find("levels/level_05.json"), std::string::npos) << one;
}

TEST_F(PlaytestTest, ALevelThatIsNotThereOrDoesNotBuildIsOneClearError) {
  std::string err;
  EXPECT_EQ(RunCommand({"playtest", "--content", kContent.string(), "--bots", "2",
                        "levels/level_01.json", "levels/nope.json"},
                       err),
            1);
  EXPECT_EQ(err, "fingerfire-tools: playtest: levels/nope.json: no such level file\n");

  const fs::path broken = folder / "broken.json";
  std::ofstream(broken)
      << R"({ "name": "Broken", "children": [ { "template": "templates/no.json" } ] })";
  EXPECT_EQ(RunCommand({"playtest", "--content", kContent.string(), "--bots", "3", "--jobs", "2",
                        broken.string()},
                       err),
            1);
  // Named once, with the game's own error line, though every bot tried it.
  const std::string fault = "fingerfire-tools: playtest: " + broken.string() + ": ";
  const std::size_t at = err.find(fault);
  EXPECT_NE(at, std::string::npos) << err;
  EXPECT_EQ(err.find("fingerfire-tools:", at + 1), std::string::npos) << err;
  EXPECT_NE(err.find("no.json", at), std::string::npos) << err;
}

}  // namespace
