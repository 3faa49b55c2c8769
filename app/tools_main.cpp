// fingerfire-tools: the level designer's command line. Each subcommand lives in app/tools/;
// `fingerfire-tools --help` and `fingerfire-tools COMMAND --help` list what they take.
#include <CLI/CLI.hpp>

#include "app/tools/Commands.h"

int main(int argc, char** argv) {
  CLI::App app{"fingerfire-tools: check and edit fingerfire's scene, level and template files"};
  app.require_subcommand(1);
  int status = 0;
  app::tools::AddValidateCommand(app, status);
  app::tools::AddPatternCommands(app, status);
  app::tools::AddDeriveCommand(app, status);
  app::tools::AddMethodsCommand(app, status);
  app::tools::AddPlaytestCommand(app, status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help exits 0; a wrong command line is status 2, with CLI11's line naming the option.
    return app.exit(e) == 0 ? 0 : 2;
  }
  return status;
}
