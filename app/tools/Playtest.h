#pragma once
// The playtest: each level played by a population of bots of graded skill, each game a headless
// session of its own (one world per game) driven through the finger input by an Autopilot with a
// BotSkill. Games run in worker processes, one per usable core: the game's controllers are one
// per process, so two worlds cannot share one. Every game is fixed by the seed, the level and the
// bot, so the results do not depend on how many workers played them.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "gameplay/autopilot/Autopilot.h"

namespace app::tools {

/// Skill bands, weakest first; a bot's skill in [0, 1] falls in one of them.
inline constexpr int kBandCount = 5;
/// The hand that never steers: a band of its own, left out of the level's other figures.
inline constexpr int kStillBand = kBandCount;
const char* BandName(int band);

struct Bot {
  int index = 0;
  /// 0 the weakest, 1 the best.
  float skillLevel = 1.0f;
  int band = kBandCount - 1;
  bool greedy = false;
  /// Off: a hand that never steers (it still taps to start).
  bool steers = true;
  BotSkill skill;
};

/// `count` bots spread evenly from the weakest to the best (the last is the best, never greedy);
/// every fourth one is greedy. Their dice follow from `seed`. With `still`, one more: a hand that
/// never steers, which every level should beat.
std::vector<Bot> Population(int count, std::uint32_t seed, bool still = false);

struct GameResult {
  std::string level;
  int bot = 0;
  bool won = false;
  /// Money held at the game's end.
  float money = 0.0f;
  /// Losses: how far along the track the hand was (world units from its start), and what ended
  /// the game as the game named it ("balloon", "gate", "obstacle", "hazard"; "timeout" when the
  /// game did not end in time).
  float lossAt = 0.0f;
  std::string lossCause;
  /// The hand's nail levels and open fingers when the game ended: which gates and upgrades the
  /// bot took.
  int damage = 0;
  int fireRate = 0;
  int range = 0;
  int fingers = 0;
  /// From the start to the farthest win zone; 0 when the level has none.
  float trackLength = 0.0f;
  /// Set when the level could not be played at all (it did not build): the first error line.
  std::string error;
};

struct PlaytestOptions {
  std::filesystem::path content;
  /// Level files (paths, or content paths such as levels/level_01.json).
  std::vector<std::string> levels;
  int bots = 40;
  std::uint32_t seed = 1;
  /// Worker processes; 0: one per core this process may use.
  int jobs = 0;
};

/// Plays one game in this process.
GameResult PlayGame(const std::filesystem::path& content, const std::string& level, const Bot& bot,
                    std::uint32_t seed);

/// Progress as games finish: levels with all their games done, games done, games in all.
using PlaytestProgress = std::function<void(int levelsDone, int gamesDone, int games)>;

/// Plays every level with every bot; results in level order, then bot order. False, with `error`,
/// when the games could not be run (a worker could not start or died).
bool RunPlaytest(const PlaytestOptions& options, const std::vector<Bot>& bots,
                 std::vector<GameResult>& results, std::string& error,
                 const PlaytestProgress& progress = {});

/// A level's figures, for the table.
struct LevelSummary {
  std::string level;
  /// Games and wins of the skill bands (the still hand apart).
  int games = 0;
  int wins = 0;
  int bandGames[kBandCount + 1]{};
  int bandWins[kBandCount + 1]{};
  double meanMoney = 0.0;
  float trackLength = 0.0f;
  struct Cause {
    std::string name;
    int losses = 0;
    double meanAt = 0.0;
  };
  /// Most losses first.
  std::vector<Cause> causes;
};

std::vector<LevelSummary> Summarize(const std::vector<GameResult>& results,
                                    const std::vector<Bot>& bots);
/// The table the command prints: one line per level.
void PrintTable(const std::vector<LevelSummary>& summaries, std::ostream& out);
/// One row per game, with a header; see the README's playtest section for the columns.
void WriteCsv(const std::vector<GameResult>& results, const std::vector<Bot>& bots,
              std::ostream& out);

/// The levels of the funnel (the main scene's LevelManager list), as content paths; empty, with
/// `error`, when it cannot be read.
std::vector<std::string> FunnelLevels(const std::filesystem::path& content, std::string& error);

}  // namespace app::tools
