#pragma once
// The program's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct CommandLine {
  bool headless = false;
  bool autoplay = false;
  bool help = false;
  std::optional<std::int64_t> frames;  // end after this many frames of play
  std::optional<int> levels;           // end after this many won levels
  std::optional<std::uint32_t> seed;
  std::string dataDir;  // empty: the XDG data home
  std::string remoteConfigUrl;
  std::string levelFile;
  std::string reportFile;
  std::string replayFile;
  std::string recordFile;
  std::string screenshotFile;
};

/// Parses argv; on a bad argument returns nothing and sets `error` to a line for the user.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error);
const char* UsageText();

}  // namespace app
