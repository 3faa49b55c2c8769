// The game's command line: what each argument list gives, and the errors that name the option
// and its range.
#include "app/CommandLine.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using app::CommandLine;
using app::ParseCommandLine;

// Parses a list that must be accepted. A refusal fails the calling test with the parser's own
// error line, and the default CommandLine returned then lets the remaining checks run instead of
// reading an empty optional.
CommandLine Parse(const std::vector<std::string>& args) {
  std::string error;
  const auto cl = ParseCommandLine(args, error);
  EXPECT_TRUE(cl.has_value()) << error;
  return cl.value_or(CommandLine{});
}

TEST(CommandLineTest, NothingAskedIsAWindowedRunWithNoEnd) {
  const CommandLine cl = Parse({});
  EXPECT_FALSE(cl.headless);
  EXPECT_FALSE(cl.audio);
  EXPECT_FALSE(cl.help);
  EXPECT_FALSE(cl.frames);
  EXPECT_FALSE(cl.levels);
  EXPECT_FALSE(cl.seed);
  EXPECT_TRUE(cl.contentDir.empty());
  EXPECT_TRUE(cl.analyticsUrl.empty());
}

TEST(CommandLineTest, EveryOptionLandsInItsField) {
  // Four numbers sit on a limit of their range, which must be accepted: 0 for --frames, 1000000
  // for --levels, 4294967295 for --seed and 600 for --time-render. The space in "my level.json"
  // must not split the value, since each list element is one argument.
  const CommandLine cl = Parse({"--headless",
                                "--autoplay",
                                "--audio",
                                "--frames",
                                "0",
                                "--levels",
                                "1000000",
                                "--seed",
                                "4294967295",
                                "--level",
                                "my level.json",
                                "--content",
                                "/opt/c",
                                "--data-dir",
                                "d",
                                "--remote-config",
                                "http://r",
                                "--analytics-url",
                                "http://a",
                                "--report",
                                "r.json",
                                "--replay",
                                "in.json",
                                "--record",
                                "out.json",
                                "--screenshot",
                                "s.png",
                                "--time-render",
                                "600",
                                "--pass-times",
                                "--start-level",
                                "7"});
  EXPECT_TRUE(cl.headless);
  EXPECT_TRUE(cl.autoplay);
  EXPECT_TRUE(cl.audio);
  EXPECT_EQ(cl.frames, 0);
  EXPECT_EQ(cl.levels, 1000000);
  // 4294967295 is the largest unsigned 32-bit value and does not fit a signed one, so a parser
  // going through a signed 32-bit int would fail here.
  EXPECT_EQ(cl.seed, 4294967295u);
  EXPECT_EQ(cl.levelFile, "my level.json");
  EXPECT_EQ(cl.contentDir, "/opt/c");
  EXPECT_EQ(cl.dataDir, "d");
  EXPECT_EQ(cl.remoteConfigUrl, "http://r");
  EXPECT_EQ(cl.analyticsUrl, "http://a");
  EXPECT_EQ(cl.reportFile, "r.json");
  EXPECT_EQ(cl.replayFile, "in.json");
  EXPECT_EQ(cl.recordFile, "out.json");
  EXPECT_EQ(cl.screenshotFile, "s.png");
  EXPECT_EQ(cl.timeRenderSeconds, 600);
  EXPECT_TRUE(cl.passTimes);
  EXPECT_EQ(cl.startLevel, 7);
}

TEST(CommandLineTest, ValuesMayFollowAnEqualsSign) {
  const CommandLine cl = Parse({"--frames=1000000000", "--level=a.json"});
  // Ties the constant to the literal 1000000000 that the error lines quote, and shows that the
  // limit itself is allowed; 1000000001 is refused further down.
  EXPECT_EQ(cl.frames, app::kMaxFrames);
  EXPECT_EQ(cl.levelFile, "a.json");
}

TEST(CommandLineTest, HelpIsAskedForWhateverElseIsThere) {
  // The first list spells out its type because the loop deduces the element type from it; the bare
  // braces after it then convert. In the last list help comes after a complete option, so its
  // position must not matter.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"--frames", "3", "--help"}}) {
    // Parse also expects acceptance, so asking for help counts as a good command line and not as
    // an error.
    EXPECT_TRUE(Parse(args).help) << args.front();
  }
}

TEST(CommandLineTest, TheUsageTextListsEveryOptionAndVariable) {
  const std::string usage = app::UsageText();
  for (const char* name : {"--headless",
                           "--autoplay",
                           "--audio",
                           "--frames",
                           "--levels",
                           "--level",
                           "--content",
                           "--data-dir",
                           "--remote-config",
                           "--analytics-url",
                           "--seed",
                           "--report",
                           "--replay",
                           "--record",
                           "--screenshot",
                           "--time-render",
                           "--start-level",
                           "--help",
                           "FINGERFIRE_CONTENT",
                           "FINGERFIRE_ANALYTICS_URL"}) {
    // A plain substring search: the order and wording of the usage text may change freely as long
    // as the name appears.
    EXPECT_NE(usage.find(name), std::string::npos) << name;
  }
}

TEST(CommandLineTest, BadArgumentsAreRefusedWithALineNamingTheOption) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // the whole line
  };
  // The numbers lie just outside a limit or are not plain decimal whole numbers. "-1" must be read
  // as the value of --frames, not as another option. 4294967296 is one past the unsigned 32-bit
  // maximum, and 99999999999999999999 does not fit 64 bits either, yet the line must quote it as
  // typed, not wrapped or clamped. The last two cases have no option to blame, so the argument
  // itself is named.
  const std::vector<Case> cases = {
      {{"--frames", "ten"}, "--frames: takes a whole number from 0 to 1000000000, not 'ten'"},
      {{"--frames", "-1"}, "--frames: takes a whole number from 0 to 1000000000, not '-1'"},
      {{"--frames", "1000000001"},
       "--frames: takes a whole number from 0 to 1000000000, not '1000000001'"},
      {{"--frames", "2.5"}, "--frames: takes a whole number from 0 to 1000000000, not '2.5'"},
      {{"--frames", ""}, "--frames: takes a whole number from 0 to 1000000000, not ''"},
      {{"--levels", "1000001"}, "--levels: takes a whole number from 0 to 1000000, not '1000001'"},
      {{"--levels", "99999999999999999999"},
       "--levels: takes a whole number from 0 to 1000000, not '99999999999999999999'"},
      {{"--seed", "4294967296"},
       "--seed: takes a whole number from 0 to 4294967295, not '4294967296'"},
      {{"--seed", "0x10"}, "--seed: takes a whole number from 0 to 4294967295, not '0x10'"},
      {{"--time-render", "0"}, "--time-render: takes a whole number from 1 to 600, not '0'"},
      {{"--time-render", "601"}, "--time-render: takes a whole number from 1 to 600, not '601'"},
      {{"--start-level", "0"}, "--start-level: takes a whole number from 1 to 1000000, not '0'"},
      {{"--bogus"}, "The following argument was not expected: --bogus"},
      {{"stray.json"}, "The following argument was not expected: stray.json"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseCommandLine(c.args, error)) << c.args.front();
    // Compared whole, so rewording a message means changing its case here too.
    EXPECT_EQ(error, c.error);
  }
}

TEST(CommandLineTest, AnOptionWithoutItsValueIsNamed) {
  // Both text and number options are tried, as the value is required before its kind matters.
  for (const char* option : {"--level", "--content", "--analytics-url", "--frames", "--seed"}) {
    std::string error;
    EXPECT_FALSE(ParseCommandLine({option}, error));
    // rfind from position 0 can match only at the start, which makes this a prefix test. The colon
    // keeps "--level" from being satisfied by a line about "--levels"; the words after it are left
    // open.
    EXPECT_EQ(error.rfind(std::string(option) + ":", 0), 0u) << error;
  }
}

}  // namespace

// The files written at the end are tried at the start: a mistyped folder is a command-line fault
// found before anything plays, and the check leaves no trace.
TEST(CommandLineTest, OutputPathsThatCannotBeWrittenAreNamedBeforeTheRun) {
  namespace fs = std::filesystem;
  // The process id keeps test programs running at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("ff_outputs_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string existing = (dir / "kept.json").string();
  // The temporary stream closes at the end of this statement, so "old" is on disk before the paths
  // are checked.
  std::ofstream(existing) << "old";
  const std::string fresh = (dir / "new.json").string();
  // Two levels are absent, "no" and "such"; the error must name the file's direct parent, not the
  // first missing folder.
  const std::string missing = (dir / "no" / "such" / "r.json").string();
  struct Case {
    std::string option, file, error;  // empty error: accepted
  };
  const Case cases[] = {
      {"--report", fresh, ""},
      {"--record", existing, ""},
      {"--report", missing,
       "--report " + missing + ": the folder " + (dir / "no" / "such").string() +
           " does not exist"},
      {"--record", missing,
       "--record " + missing + ": the folder " + (dir / "no" / "such").string() +
           " does not exist"},
      {"--report", dir.string(), "--report " + dir.string() + ": is a folder"},
      // Not even root may make a file there.
      {"--record", "/proc/ff_rec.json", "--record /proc/ff_rec.json: cannot be written ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " " + c.file);
    // Parsing must accept every one of these paths: whether they can be written is a separate
    // step, made on the parsed result.
    const std::optional<std::string> error = app::CheckOutputPaths(Parse({c.option, c.file}));
    if (c.error.empty()) {
      EXPECT_FALSE(error) << *error;
    } else {
      // Fatal, unlike the other checks, because the next line reads through the optional.
      ASSERT_TRUE(error);
      // Only the expected length is compared, so the /proc case can stop at the opening bracket
      // and leave the reason after it open.
      EXPECT_EQ(error->substr(0, c.error.size()), c.error);
    }
  }
  // An accepted path must leave the disk as it was: a file made for the trial is gone again, and
  // an existing one is not truncated.
  EXPECT_FALSE(fs::exists(fresh));
  std::string kept;
  std::getline(std::ifstream(existing), kept);
  EXPECT_EQ(kept, "old");
  fs::remove_all(dir);
}
