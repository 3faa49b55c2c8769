/*
 * Turns the program's arguments into a CommandLine through a CLI11 parser whose flags and text
 * options write straight into that struct. Numeric options take a detour: their text lands in a
 * NumberTexts, a validator checks it during the parse, and ParseCommandLine converts it once the
 * parse has succeeded. The usage text comes from the same parser builder, so help and parsing
 * share one list of options. A separate check tries the report and recording paths on disk.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "app/ContentFolder.h"

namespace app {
namespace {

// The text each numeric option keeps until the parse is through; converted once it is valid.
struct NumberTexts {
  // Empty text means the option was not given; ParseCommandLine then leaves the matching optional
  // unset, which keeps it distinct from a given 0.
  std::string frames;
  std::string levels;
  std::string startLevel;
  std::string seed;
  std::string timeRender;
};

// Succeeds only when the number uses up the whole text: "12x" stops at the x and fails, as do "",
// " 5" and "+5", since from_chars skips no space and takes no plus sign. A value too large for T
// fails too and leaves `out` unchanged.
template <class T>
bool ReadWholeNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// "takes a whole number from 0 to N, not 'x'": the option's name comes first from CLI11.
CLI::Validator WholeNumber(std::int64_t max, std::int64_t min = 0) {
  const std::string range = "from " + std::to_string(min) + " to " + std::to_string(max);
  // CLI11 takes an empty return as accepted and other text as the error. The lambda copies its
  // captures because it runs after this function has returned.
  return CLI::Validator(
      [range, min, max](std::string& text) -> std::string {
        std::int64_t n = 0;
        // Reading into 64 bits lets a number too big for the option's own type reach the range
        // test: 4294967296 parses here and is then refused for --seed.
        if (ReadWholeNumber(text, n) && n >= min && n <= max) return {};
        return "takes a whole number " + range + ", not '" + text + "'";
      },
      "");  // the range is in the option's description
}

// The parser keeps references to `cl` and `numbers` and writes through them while parsing, so both
// must outlive it. Callers declare them first, which destroys them last.
std::unique_ptr<CLI::App> MakeParser(CommandLine& cl, NumberTexts& numbers) {
  auto app = std::make_unique<CLI::App>(
      "Opens the game in a window; Escape or closing the window quits.", "fingerfire");
  app->set_help_flag("-h,--help", "show this text and exit");
  app->get_formatter()->column_width(24);
  app->footer(std::string("Environment, for an option not given:\n  ") + kContentVariable +
              "        as --content\n  " + kAnalyticsUrlVariable +
              "  as --analytics-url\n"
              "With neither --content nor " +
              std::string(kContentVariable) + ", the content is found next to the program.");

  app->add_flag("--headless", cl.headless, "run without a window, stepping 1/60 s per frame");
  app->add_flag("--autoplay", cl.autoplay, "let the autopilot steer");
  app->add_flag("--audio", cl.audio,
                "play sound even with --headless (SDL_AUDIODRIVER picks the driver; a window "
                "plays it anyway)");
  app->add_option("--frames", numbers.frames,
                  "end after N frames of play, 0 to " + std::to_string(kMaxFrames) +
                      " (headless: 600 unless told)")
      ->type_name("N")
      ->check(WholeNumber(kMaxFrames));
  app->add_option("--levels", numbers.levels,
                  "end after N won levels, 0 to " + std::to_string(kMaxLevels) +
                      " (autoplay: at most 3N+10 games)")
      ->type_name("N")
      ->check(WholeNumber(kMaxLevels));
  app->add_option("--level", cl.levelFile,
                  "play one level file; Retry, Next and R play it anew from disk, and progress "
                  "stays in memory")
      ->type_name("FILE");
  // The lowest value is 1, not 0: levels count from 1 for the user, and the session stores N - 1.
  app->add_option("--start-level", numbers.startLevel,
                  "play from level N, 1 to " + std::to_string(kMaxLevels) +
                      ": the stored level becomes N before the game starts")
      ->type_name("N")
      ->check(WholeNumber(kMaxLevels, 1));
  app->add_option("--content", cl.contentDir, "where the game's content is")->type_name("DIR");
  app->add_option("--data-dir", cl.dataDir, "where preferences, caches and saved files live")
      ->type_name("DIR");
  app->add_option("--remote-config", cl.remoteConfigUrl, "where remote settings are fetched from")
      ->type_name("URL");
  app->add_option("--analytics-url", cl.analyticsUrl, "where analytics reports are sent")
      ->type_name("URL");
  app->add_option("--seed", numbers.seed, "seed of the random source, 0 to 2^32-1")
      ->type_name("S")
      ->check(WholeNumber(UINT32_MAX));
  // The path is not tested during the parse; CheckOutputPaths does that for this option and
  // --record, as a separate step on the finished CommandLine.
  app->add_option("--report", cl.reportFile, "write a JSON report of the run")->type_name("FILE");
  app->add_option("--replay", cl.replayFile, "play recorded touches and keys instead of live input")
      ->type_name("FILE");
  app->add_option("--record", cl.recordFile, "record touches and keys from the main scene on")
      ->type_name("FILE");
  app->add_option("--screenshot", cl.screenshotFile,
                  "play --frames N (default 60) hidden, save the last frame as PNG")
      ->type_name("FILE");
  app->add_option("--time-render", numbers.timeRender,
                  "autoplay in the window drawing every frame and waiting for the GPU: S seconds "
                  "of play at each quality (1 to " +
                      std::to_string(kMaxTimeRenderSeconds) +
                      "); prints mean and 95th-percentile frame times and draw calls")
      ->type_name("S")
      ->check(WholeNumber(kMaxTimeRenderSeconds, 1));
  app->add_flag("--pass-times", cl.passTimes,
                "with --time-render: also wait for the GPU after each render pass and print each "
                "pass's median (the frame times then include those waits)");
  return app;
}

// Why `file` cannot be written, or nothing. Tries it for real (permission bits say nothing for
// root or a read-only mount): an existing file is opened for appending and left as it was, a new
// one is made and removed again.
std::optional<std::string> CannotWrite(const std::string& file) {
  namespace fs = std::filesystem;
  const fs::path path(file);
  std::error_code ec;
  // The error_code overloads return false on failure instead of throwing.
  if (fs::is_directory(path, ec)) return "is a folder";
  // A bare name such as run.json has no parent path, and an empty path is not a directory, so the
  // current folder stands in for it.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, ec)) return "the folder " + folder.string() + " does not exist";
  // Noted before the open, because it decides both the open flags and whether the file is removed
  // afterwards.
  const bool existed = fs::exists(path, ec);
  // O_EXCL makes the open fail if the file has appeared since the test above, so the removal below
  // is kept for a file made here. Without O_TRUNC an existing file keeps its content.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | (existed ? 0 : O_CREAT | O_EXCL), 0644);
  if (fd < 0) return std::string("cannot be written (") + std::strerror(errno) + ")";
  ::close(fd);
  if (!existed) fs::remove(path, ec);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckOutputPaths(const CommandLine& commandLine) {
  const std::pair<const char*, const std::string*> outputs[] = {
      {"--report", &commandLine.reportFile}, {"--record", &commandLine.recordFile}};
  for (const auto& [option, file] : outputs) {
    // An empty path means the option was not given. The first bad path ends the check, so with
    // both bad the user hears of --report alone.
    if (file->empty()) continue;
    if (auto why = CannotWrite(*file)) return std::string(option) + " " + *file + ": " + *why;
  }
  return std::nullopt;
}

// The parser is built on throwaway targets: help() needs the options declared but stores nothing
// in them.
std::string UsageText() {
  CommandLine cl;
  NumberTexts numbers;
  return MakeParser(cl, numbers)->help();
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error) {
  CommandLine cl;
  NumberTexts numbers;
  const std::unique_ptr<CLI::App> parser = MakeParser(cl, numbers);
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    parser->parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp is itself a ParseError, so its handler has to come first. A fresh struct is
    // returned so that options already stored in `cl` do not travel with the help request.
    CommandLine help;
    help.help = true;
    return help;
  } catch (const CLI::ParseError& e) {
    error = e.what();
    return std::nullopt;
  }
  // The validators have seen every number: these cannot fail.
  if (!numbers.frames.empty()) ReadWholeNumber(numbers.frames, cl.frames.emplace());
  // emplace() makes a zero and hands its reference to ReadWholeNumber, which overwrites it: "5"
  // gives levels = 5. The validator's limit of 1,000,000 fits an int, so the narrower type cannot
  // overflow.
  if (!numbers.levels.empty()) ReadWholeNumber(numbers.levels, cl.levels.emplace());
  if (!numbers.startLevel.empty()) ReadWholeNumber(numbers.startLevel, cl.startLevel.emplace());
  if (!numbers.seed.empty()) ReadWholeNumber(numbers.seed, cl.seed.emplace());
  if (!numbers.timeRender.empty())
    ReadWholeNumber(numbers.timeRender, cl.timeRenderSeconds.emplace());
  return cl;
}

}  // namespace app
