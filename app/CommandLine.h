#pragma once
// The game's command line (CLI11).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

/// The environment variable that names the analytics endpoint when --analytics-url is not given.
inline constexpr const char* kAnalyticsUrlVariable = "FINGERFIRE_ANALYTICS_URL";

// Ranges of the numeric options: beyond them a number is a typing mistake, not a request.
inline constexpr std::int64_t kMaxFrames = 1'000'000'000;  // over six months at 60 frames a second
inline constexpr int kMaxLevels = 1'000'000;
inline constexpr int kMaxTimeRenderSeconds = 600;

struct CommandLine {
  bool headless = false;
  bool autoplay = false;
  bool audio = false;  // open the audio device even headless
  bool help = false;
  bool passTimes = false;              // with --time-render: time each render pass too
  std::optional<std::int64_t> frames;  // end after this many frames of play
  std::optional<int> levels;           // end after this many won levels
  std::optional<int> startLevel;       // from 1: the stored level is set to it at the start
  std::optional<std::uint32_t> seed;
  std::optional<int> timeRenderSeconds;  // time the renderer for this many seconds per quality
  std::string dataDir;                   // empty: the XDG data home
  std::string contentDir;  // empty: $FINGERFIRE_CONTENT, else found next to the program
  std::string remoteConfigUrl;
  std::string analyticsUrl;  // empty: $FINGERFIRE_ANALYTICS_URL, else reports stay queued
  std::string levelFile;
  std::string reportFile;
  std::string replayFile;
  std::string recordFile;
  std::string screenshotFile;
};

/// Parses the arguments after the program's name; on a bad command line returns nothing and sets
/// `error` to a line for the user that names the option. `--help` gives a command line with
/// `help` set. Reads no environment: the variables are the session's fallbacks.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error);
/// Checks that the files the run writes at its end (--report, --record) can be written, before
/// anything plays: their folder exists and takes a new file. Nothing, or one line for the user
/// that names the option and the path. The check leaves an existing file as it was.
std::optional<std::string> CheckOutputPaths(const CommandLine& commandLine);
/// The --help text: every option with what it takes.
std::string UsageText();

}  // namespace app
