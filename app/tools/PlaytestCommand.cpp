// fingerfire-tools playtest: every level played by a population of bots; the win rate per skill
// band, the money and where and why the games were lost.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/tools/Commands.h"
#include "app/tools/Playtest.h"
#include "app/tools/ToolFiles.h"

namespace app::tools {
namespace {

namespace fs = std::filesystem;

struct PlaytestCommandOptions {
  PlaytestOptions run;
  std::string csv;
  bool still = false;
};

// A level is a file path, or a path in the content folder as the level lists name them.
bool LevelExists(const fs::path& content, const std::string& level) {
  std::error_code ec;
  return fs::is_regular_file(level, ec) || fs::is_regular_file(content / level, ec);
}

int RunPlaytestCommand(PlaytestCommandOptions options) {
  PlaytestOptions& run = options.run;
  if (run.levels.empty()) {
    std::string error;
    run.levels = FunnelLevels(run.content, error);
    if (run.levels.empty()) {
      PrintFault("playtest: " + error);
      return 1;
    }
  }
  for (const std::string& level : run.levels) {
    if (!LevelExists(run.content, level)) {
      PrintFault("playtest: " + level + ": no such level file");
      return 1;
    }
  }
  // The CSV's folder is checked before minutes of play, not after.
  std::ofstream csv;
  if (!options.csv.empty()) {
    csv.open(options.csv);
    if (!csv) {
      PrintFault("playtest: cannot write " + options.csv);
      return 1;
    }
  }

  const std::vector<Bot> bots = Population(run.bots, run.seed, options.still);
  const auto began = std::chrono::steady_clock::now();
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  int lastLevels = -1;
  auto progress = [&](int levelsDone, int gamesDone, int games) {
    // A terminal sees one line kept up to date; a log gets a line per level.
    if (!terminal && levelsDone == lastLevels && gamesDone != games) return;
    lastLevels = levelsDone;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::fprintf(stderr, "%splaytest: %d/%zu levels, %d/%d games, %.0f games/s%s",
                 terminal ? "\r" : "", levelsDone, run.levels.size(), gamesDone, games,
                 seconds > 0.0 ? gamesDone / seconds : 0.0, terminal ? "" : "\n");
    if (terminal && gamesDone == games) std::fputc('\n', stderr);
  };
  std::vector<GameResult> results;
  std::string error;
  if (!RunPlaytest(run, bots, results, error, progress)) {
    PrintFault("playtest: " + error);
    return 1;
  }
  // A level that cannot be played is named once, with the game's first error line.
  int status = 0;
  std::vector<GameResult> played;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const GameResult& r = results[i];
    if (r.error.empty()) {
      played.push_back(r);
    } else if (r.bot == bots.front().index) {
      PrintFault("playtest: " + r.level + ": " + r.error);
      status = 1;
    }
  }
  PrintTable(Summarize(played, bots), std::cout);
  if (csv.is_open()) {
    WriteCsv(played, bots, csv);
    csv.flush();
    if (!csv) {
      PrintFault("playtest: cannot write " + options.csv);
      status = 1;
    }
  }
  return status;
}

}  // namespace

void AddPlaytestCommand(CLI::App& app, int& status) {
  auto options = std::make_shared<PlaytestCommandOptions>();
  options->run.content = DefaultContentFolder();
  CLI::App* command = app.add_subcommand(
      "playtest",
      "Play each level (default: the funnel's, in order) with a population of bots from weak to "
      "best, through the finger input, and print per level the win rate per skill band, the mean "
      "money and what the losses ran into, with their mean distance along the track");
  command->add_option("levels", options->run.levels,
                      "Level files, or content paths such as levels/level_01.json");
  command->add_option("--content", options->run.content, "The content folder")
      ->check(CLI::ExistingDirectory);
  command->add_option("--bots", options->run.bots, "Bots per level, weakest to best")
      ->check(CLI::Range(1, 100000));
  command->add_option("--seed", options->run.seed, "Seed of the bots and the games");
  command
      ->add_option("--jobs", options->run.jobs,
                   "Games played at once (default: the cores this process may use)")
      ->check(CLI::Range(1, 1024));
  command->add_option("--csv", options->csv, "Write one row per game to this file");
  command->add_flag(
      "--still", options->still,
      "Also play each level with a hand that never steers (its own column, \"still\", "
      "left out of the other figures)");
  command->callback([options, &status] { status = RunPlaytestCommand(*options); });
}

}  // namespace app::tools
