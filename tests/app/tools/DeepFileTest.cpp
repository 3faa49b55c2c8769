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

TEST(DeepFile, ToolsRefuseWhatTheGameRefusesWithoutRecursingIntoIt) {
  testsupport::ScratchFolder folder("ff_deep_file");
  folder.Write("deep.json", DeepChildren(200000));
  const std::string file = (folder.path() / "deep.json").string();
  using Add = void (*)(CLI::App&, int&);
  const std::vector<std::pair<const char*, Add>> commands = {
      {"derive", app::tools::AddDeriveCommand},
      {"validate", app::tools::AddValidateCommand},
  };
  for (const auto& [name, add] : commands) {
    SCOPED_TRACE(name);
    CLI::App cli;
    int status = -1;
    add(cli, status);
    std::vector<std::string> args = {name, "--content", folder.path().string(), file};
    if (std::string(name) == "derive") args = {name, file};
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    cli.parse(args);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE((out + err).find(file + ": nests deeper than 128 levels"), std::string::npos)
        << out << err;
  }
}

}  // namespace
