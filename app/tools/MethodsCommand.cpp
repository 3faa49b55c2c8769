// fingerfire-tools methods: what a response's calls may name, per type, with the argument kind.
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "app/GameTypes.h"
#include "app/tools/Commands.h"
#include "engine/assets/Registry.h"

namespace app::tools {

void AddMethodsCommand(CLI::App& app, int& status) {
  CLI::App* command = app.add_subcommand(
      "methods",
      "List the methods a response or button call may name, per component type (SceneObject: the "
      "target object itself), each with the kind of argument it takes");
  command->callback([&status] {
    RegisterGameTypes();
    const std::string text = engine::DescribeMethods(engine::Registry::Get());
    std::fputs(text.c_str(), stdout);
    status = 0;
  });
}

}  // namespace app::tools
