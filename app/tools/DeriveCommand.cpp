// fingerfire-tools derive: set what the editor would have derived on scene and template files.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/GameTypes.h"
#include "app/tools/Commands.h"
#include "app/tools/RandomWords.h"
#include "app/tools/ToolFiles.h"
#include "engine/assets/AssetStore.h"
#include "tools/LevelFileDeriver.h"

namespace app::tools {
namespace {

using ordered = nlohmann::ordered_json;

// Takes each file through reading, checking, parsing, deriving in memory and writing. A file that
// fails any step is reported, counted and skipped, and the others still run; one failure is enough
// for exit status 1.
int Derive(const std::vector<std::string>& files) {
  RegisterGameTypes();
  ::Tools::LevelFileDeriver deriver(RandomWords());  // one deriver: ids stay unique across files
  int bad = 0;
  for (const std::string& file : files) {
    std::string text;
    std::string readError;
    if (!ReadText(file, text, &readError)) {
      PrintFault(readError);
      ++bad;
      continue;
    }
    std::string error;
    if (!engine::AssetStore::CheckJsonLimits(text, file, error)) {  // the deriver recurses
      PrintFault(error);
      ++bad;
      continue;
    }
    // With exceptions off, bad text gives a discarded value instead of a throw. The ordered type
    // keeps the keys in the file's order, so writing it back does not shuffle them.
    ordered doc = ordered::parse(text, nullptr, false);
    if (doc.is_discarded()) {
      PrintFault(file + ": not JSON (validate names the fault)");
      ++bad;
      continue;
    }
    // The contains tests must come first: operator[] on a mutable object would add a missing key
    // to the document.
    if (doc.is_object() && doc.contains("type") && doc.contains("levelTemplate") &&
        doc["levelTemplate"].is_string()) {
      PrintFault(file + ": a level data asset; derive its level template, " +
                 doc["levelTemplate"].get<std::string>());
      ++bad;
      continue;
    }
    const std::vector<::Tools::FileFinding> findings = deriver.Derive(doc, file);
    bool underivable = false;
    for (const ::Tools::FileFinding& f : findings) {
      // An empty fix marks a fault derive cannot mend. The loop goes on after one, so that a
      // single run names them all.
      if (f.fix.empty()) {
        PrintFault(f.where + ": " + f.problem);
        underivable = true;
      }
    }
    // All or nothing: a file with a fault derive cannot mend keeps every value it had.
    if (underivable) {
      PrintFault(file + ": not changed");
      ++bad;
      continue;
    }
    // Without findings the file is not written and keeps its own layout; otherwise the whole
    // document is laid out anew with two-space indents.
    if (!findings.empty() && !WriteText(file, doc.dump(2) + "\n")) {
      PrintFault(file + ": cannot be written");
      ++bad;
      continue;
    }
    // Printed only after the write succeeded, so no change is listed that did not reach the file.
    for (const ::Tools::FileFinding& f : findings)
      std::printf("%s: %s; %s\n", f.where.c_str(), f.problem.c_str(), f.fix.c_str());
    std::printf("%s: %zu value%s derived\n", file.c_str(), findings.size(),
                findings.size() == 1 ? "" : "s");
  }
  return bad == 0 ? 0 : 1;
}

}  // namespace

void AddDeriveCommand(CLI::App& app, int& status) {
  // The callback runs during parsing, after this function has returned, so it shares ownership of
  // the list the option fills. The caller's status must live until then too.
  auto files = std::make_shared<std::vector<std::string>>();
  CLI::App* command = app.add_subcommand(
      "derive",
      "Set what the editor derives on a scene or template: each ActionTrigger record's eventType "
      "(from its eventName), each HollowBox's walls (and the floor and ceiling it asks for, placed "
      "for its sizes), each GUIDGenerator's missing or duplicated _guid. A file with a fault "
      "derive cannot mend is left unchanged");
  command->add_option("files", *files, "Scene or template files to change")->required();
  command->callback([files, &status] { status = Derive(*files); });
}

}  // namespace app::tools
