// fingerfire-tools validate: load each file as the game would and name every fault.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/GameTypes.h"
#include "app/tools/Commands.h"
#include "app/tools/RandomWords.h"
#include "app/tools/ToolFiles.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "tools/LevelFileDeriver.h"

namespace app::tools {
namespace {

namespace fs = std::filesystem;
using ordered = nlohmann::ordered_json;

struct ValidateOptions {
  fs::path content = DefaultContentFolder();
  std::vector<std::string> files;
};

/// Loads one file as the game would; the faults reach stderr through the log.
bool ValidateFile(const fs::path& content, const std::string& file) {
  std::string text;
  if (!ReadText(file, text)) {
    engine::Log::Error(file + ": cannot be read");
    return false;
  }
  nlohmann::json doc;
  std::string error;
  if (!engine::AssetStore::ParseJson(text, file, doc, error)) {
    engine::Log::Error(error);
    return false;
  }
  engine::World world;
  world.CreateScene("Validate", -1);
  auto& assets = world.Service<engine::AssetStore>();
  assets.SetRoot(content);
  engine::ObjectBuilder builder(world, assets);
  if (doc.is_object() && doc.contains("objects")) return builder.LoadScene(doc, file) != nullptr;
  if (doc.is_object() && doc.contains("type")) {
    // A data asset: load it through the store, which loads what it names (a level's template).
    std::string relative = fs::relative(fs::absolute(file), fs::absolute(content)).generic_string();
    const auto* type =
        engine::Registry::Get().Find(doc["type"].is_string() ? doc["type"].get<std::string>() : "");
    if (type == nullptr || type->kind != engine::TypeKind::Asset) {
      engine::Log::Error(file + ": type: not an asset type");
      return false;
    }
    if (assets.Load(relative, type->cppType, error) == nullptr) {
      engine::Log::Error(error);
      return false;
    }
    if (doc.contains("levelTemplate") && doc["levelTemplate"].is_string()) {
      const nlohmann::json* node = assets.ReadJson(doc["levelTemplate"].get<std::string>(), error);
      return node != nullptr &&
             builder.Build(*node, doc["levelTemplate"].get<std::string>(), nullptr) != nullptr;
    }
    return true;
  }
  return builder.Build(doc, file, nullptr) != nullptr;
}

/// Reports, as errors, what `derive` would set in `file` (run on a copy); false when anything.
bool CheckDerived(::Tools::LevelFileDeriver& deriver, const std::string& file, const ordered& doc) {
  ordered copy = doc;
  const std::vector<::Tools::FileFinding> findings = deriver.Derive(copy, file);
  for (const ::Tools::FileFinding& f : findings) {
    engine::Log::Error(f.where + ": " + f.problem +
                       (f.fix.empty() ? "" : " (fingerfire-tools derive sets it)"));
  }
  return findings.empty();
}

/// The derived values of `file` (named `shown` in error lines) and, for a level data asset, of
/// its level template.
bool CheckFile(::Tools::LevelFileDeriver& deriver, std::set<fs::path>& checked,
               const fs::path& content, const fs::path& file, const std::string& shown) {
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(file, ec);
  if (!checked.insert(ec ? file : canonical).second) return true;  // each file's ids count once
  std::string text;
  if (!ReadText(file, text)) return false;
  const ordered doc = ordered::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return false;  // the load has named it
  if (!doc.contains("type")) return CheckDerived(deriver, shown, doc);
  const auto level = doc.find("levelTemplate");
  if (level == doc.end() || !level->is_string()) return true;
  const std::string path = level->get<std::string>();
  return CheckFile(deriver, checked, content, content / path, path);
}

int Validate(const ValidateOptions& options) {
  RegisterGameTypes();
  ::Tools::LevelFileDeriver deriver(RandomWords());
  std::set<fs::path> checked;
  int bad = 0;
  for (const std::string& file : options.files) {
    const bool loads = ValidateFile(options.content, file);
    const bool ok = CheckFile(deriver, checked, options.content, file, file) && loads;
    std::printf("%s: %s\n", file.c_str(), ok ? "ok" : "FAILED");
    bad += ok ? 0 : 1;
  }
  return bad == 0 ? 0 : 1;
}

}  // namespace

void AddValidateCommand(CLI::App& app, int& status) {
  auto options = std::make_shared<ValidateOptions>();
  CLI::App* command = app.add_subcommand(
      "validate",
      "Load each scene, level or template file as the game does and name every fault (file, "
      "object path, field), including values `derive` would set");
  command->add_option("--content", options->content, "The content folder paths are resolved in")
      ->check(CLI::ExistingDirectory);
  command->add_option("files", options->files, "Files to check")->required();
  command->callback([options, &status] { status = Validate(*options); });
}

}  // namespace app::tools
