#pragma once
// The subcommands of fingerfire-tools. Each Add... registers one subcommand, its options and its
// run step on `app`; the run step leaves the command's exit status in `status` (0 done, 1 a file
// has faults or could not be changed, 2 the command line was wrong).
namespace CLI {
class App;
}

namespace app::tools {

void AddValidateCommand(CLI::App& app, int& status);
void AddPatternCommands(CLI::App& app, int& status);
void AddDeriveCommand(CLI::App& app, int& status);
void AddMethodsCommand(CLI::App& app, int& status);
void AddPlaytestCommand(CLI::App& app, int& status);

}  // namespace app::tools
