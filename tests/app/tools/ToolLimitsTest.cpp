#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/tools/Commands.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Children nested far past the game's depth limit: a recursive walk of it overflows the stack.
std::string DeepChildren(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i)
    text += R"({"children":[)";
  text += "{}";
  for (int i = 0; i < depth; ++i)
    text += "]}";
  return text;
}

// `command` run on `file`: its status, and what it printed on stdout and stderr.
int RunCommand(const std::string& command, const std::string& file, const std::string& content,
               std::string& printed) {
  CLI::App cli;
  int status = -1;
  std::vector<std::string> args = {command, file};
  if (command == "derive") {
    app::tools::AddDeriveCommand(cli, status);
  } else {
    app::tools::AddValidateCommand(cli, status);
    args = {command, "--content", content, file};
  }
  std::reverse(args.begin(), args.end());  // CLI11 takes them last first
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  cli.parse(args);
  printed = testing::internal::GetCapturedStdout();
  printed += testing::internal::GetCapturedStderr();
  return status;
}

TEST(ToolLimits, ToolsRefuseWhatTheGameRefusesWithoutRecursingOrReadingForever) {
  testsupport::ScratchFolder folder("ff_tool_limits");
  folder.Write("deep.json", DeepChildren(200000));
  const std::string deep = (folder.path() / "deep.json").string();
  struct Case {
    std::string file;
    std::string error;
  };
  const Case cases[] = {
      {deep, deep + ": nests deeper than 128 levels"},
      {"/dev/zero", "/dev/zero: is larger than 16777216 bytes"},  // claims no size, never ends
  };
  for (const Case& c : cases) {
    for (const char* command : {"derive", "validate"}) {
      SCOPED_TRACE(c.file + " " + command);
      std::string printed;
      EXPECT_EQ(RunCommand(command, c.file, folder.path().string(), printed), 1);
      EXPECT_NE(printed.find(c.error), std::string::npos) << printed;
    }
  }
}

}  // namespace
