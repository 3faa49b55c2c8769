// fingerfire-tools validate: load each file as the game would, name every fault, then check what
// it builds against the rules of a playable level.
#include <algorithm>
#include <filesystem>
#include <iostream>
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
#include "app/tools/Validate.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/NameHint.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "tools/LevelFileDeriver.h"

namespace app::tools {
namespace {

namespace fs = std::filesystem;
using ordered = nlohmann::ordered_json;

/// Level templates live in a "levels" folder; elsewhere `--as-level` says a file is one.
bool InLevelsFolder(const std::string& file) {
  return fs::path(file).parent_path().filename() == "levels";
}

std::vector<std::string> AssetTypeNames() {
  std::vector<std::string> names;
  for (const auto& type : engine::Registry::Get().types()) {
    if (type->kind == engine::TypeKind::Asset) names.push_back(type->name);
  }
  return names;
}

void AddFaults(const std::vector<engine::LoadFault>& faults, std::vector<Finding>& findings) {
  for (const engine::LoadFault& fault : faults)
    findings.push_back({Severity::Error, fault.where, fault.message});
}

/// One run's checks; ids that `derive` hands out count across all its files.
class Validator {
 public:
  Validator(fs::path content, std::optional<TrackReach> track)
      : _content(std::move(content)), _track(track), _deriver(RandomWords()) {
    RegisterGameTypes();
  }

  std::vector<Finding> Check(const std::string& file, bool asLevel) {
    std::vector<Finding> findings;
    std::string text;
    std::string error;
    if (!ReadText(file, text, &error)) {
      findings.push_back({Severity::Error, "", error});
      return findings;
    }
    nlohmann::json doc;
    if (!engine::AssetStore::ParseJson(text, file, doc, error)) {
      findings.push_back({Severity::Error, "", error});
      return findings;
    }
    Load(doc, file, asLevel || InLevelsFolder(file), findings);
    CheckDerived(file, file, findings);
    return findings;
  }

 private:
  /// The game's scenes (build.json's), built beside a level as the game has them when it places
  /// one, so that a level's responses may name their objects ("/CoreManager"). Quietly: their own
  /// faults are theirs to report when they are validated. Only creation hooks run; nothing steps.
  void LoadGameScenes(engine::World& world, engine::AssetStore& assets) {
    engine::LogCapture quiet;
    std::string error;
    const nlohmann::json* build = assets.ReadJson("build.json", error);
    if (build == nullptr || !build->is_object() || !build->contains("scenes") ||
        !(*build)["scenes"].is_array()) {
      return;
    }
    for (const nlohmann::json& path : (*build)["scenes"]) {
      if (!path.is_string()) continue;
      const nlohmann::json* scene = assets.ReadJson(path.get<std::string>(), error);
      if (scene == nullptr) continue;
      engine::ObjectBuilder builder(world, assets);
      builder.LoadScene(*scene, path.get<std::string>());
    }
  }

  /// Builds `doc` in a world of its own, as the game would, and checks what it built.
  void Load(const nlohmann::json& doc, const std::string& file, bool isLevel,
            std::vector<Finding>& findings) {
    engine::World world;
    world.CreateScene("Validate", -1);
    auto& assets = world.Service<engine::AssetStore>();
    assets.SetRoot(_content);
    const bool isLevelData = doc.is_object() && doc.contains("type") && !doc.contains("objects");
    if ((isLevel && !doc.contains("objects")) || isLevelData) LoadGameScenes(world, assets);
    std::vector<std::string> reported;  // the builders' own error lines, already in the faults
    std::vector<Finding> rules;
    engine::LogCapture log;
    engine::ObjectBuilder builder(world, assets);
    auto build = [&](const nlohmann::json& node, const std::string& shown, bool level) {
      const engine::SceneObject* root = builder.Build(node, shown, nullptr);
      if (root == nullptr) {
        AddFaults(builder.faults(), findings);
        reported.push_back(builder.error());
        return;
      }
      CheckBuiltTree(*root, shown, {level, _track}, rules);
    };
    if (doc.is_object() && doc.contains("objects")) {
      if (engine::Scene* scene = builder.LoadScene(doc, file)) {
        for (const engine::SceneObject* root : scene->roots())
          CheckBuiltTree(*root, file, {false, _track}, rules);
      } else {
        AddFaults(builder.faults(), findings);
        reported.push_back(builder.error());
      }
    } else if (doc.is_object() && doc.contains("type")) {
      const std::string level = LoadAsset(doc, file, assets, findings);
      if (!level.empty()) {
        std::string error;
        if (const nlohmann::json* node = assets.ReadJson(level, error)) {
          build(*node, level, true);
        } else {
          findings.push_back({Severity::Error, file + ": levelTemplate", error});
        }
      }
    } else {
      build(doc, file, isLevel);
    }
    // What components said while waking counts too; the builders' lines are listed already.
    for (const engine::LogLine& line : log.lines()) {
      if (line.level == engine::LogLevel::Info) continue;
      if (std::find(reported.begin(), reported.end(), line.text) != reported.end()) continue;
      findings.push_back(
          {line.level == engine::LogLevel::Error ? Severity::Error : Severity::Warning, "",
           line.text});
    }
    findings.insert(findings.end(), rules.begin(), rules.end());
  }

  /// Reads a data asset's fields, every fault named; the content path of its level template
  /// when it has one and the asset loads.
  std::string LoadAsset(const nlohmann::json& doc, const std::string& file,
                        engine::AssetStore& assets, std::vector<Finding>& findings) {
    const std::string name = doc["type"].is_string() ? doc["type"].get<std::string>() : "";
    const engine::TypeInfo* type = engine::Registry::Get().Find(name);
    if (type == nullptr || type->kind != engine::TypeKind::Asset) {
      findings.push_back(
          {Severity::Error, file + ": type",
           "'" + name + "' is not an asset type" + engine::DidYouMean(name, AssetTypeNames())});
      return {};
    }
    nlohmann::json fields = doc;
    fields.erase("type");
    engine::ReadContext ctx;
    ctx.assets = &assets;
    ctx.location = file + ": " + type->name;
    void* instance = type->create();
    const bool ok = engine::ReadFields(*type, instance, fields, ctx);
    type->destroy(instance);
    AddFaults(ctx.faults(), findings);
    const auto level = doc.find("levelTemplate");
    return ok && level != doc.end() && level->is_string() ? level->get<std::string>() : "";
  }

  /// What `derive` would set in `file` (named `shown`), run on a copy, as errors; for a level
  /// data asset, in its level template.
  void CheckDerived(const fs::path& file, const std::string& shown,
                    std::vector<Finding>& findings) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(file, ec);
    if (!_checked.insert(ec ? file : canonical).second) return;  // each file's ids count once
    std::string text;
    if (!ReadText(file, text)) return;
    std::string error;
    if (!engine::AssetStore::CheckJsonLimits(text, shown, error)) return;  // the load has named it
    ordered doc = ordered::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return;  // the load has named it
    if (doc.contains("type")) {
      const auto level = doc.find("levelTemplate");
      if (level == doc.end() || !level->is_string()) return;
      const std::string path = level->get<std::string>();
      CheckDerived(_content / path, path, findings);
      return;
    }
    for (const ::Tools::FileFinding& f : _deriver.Derive(doc, shown)) {
      findings.push_back({Severity::Error, f.where,
                          f.problem + (f.fix.empty() ? "" : " (fingerfire-tools derive sets it)")});
    }
  }

  fs::path _content;
  std::optional<TrackReach> _track;
  ::Tools::LevelFileDeriver _deriver;
  std::set<fs::path> _checked;
};

std::string Count(std::size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

std::vector<Finding> ValidateFile(const fs::path& content, const std::string& file, bool asLevel,
                                  const std::optional<TrackReach>& track) {
  Validator validator(content, track);
  return validator.Check(file, asLevel);
}

int RunValidate(const ValidateOptions& options, std::ostream& out, std::ostream& err) {
  RegisterGameTypes();
  Validator validator(options.content, FindTrackReach(options.content));
  int status = 0;
  for (const std::string& file : options.files) {
    const std::vector<Finding> findings = validator.Check(file, options.asLevel);
    std::size_t errors = 0;
    for (const Finding& finding : findings) {
      err << finding.Line() << "\n";
      errors += finding.severity == Severity::Error ? 1 : 0;
    }
    const std::size_t warnings = findings.size() - errors;
    const bool failed = errors > 0 || (options.strict && warnings > 0);
    out << file << ": " << (failed ? "FAILED" : "ok");
    if (errors > 0) out << ", " << Count(errors, "error");
    if (warnings > 0) out << ", " << Count(warnings, "warning");
    if (errors == 0 && failed) out << " (--strict)";
    out << "\n";
    status = failed ? 1 : status;
  }
  err.flush();
  out.flush();
  return status;
}

void AddValidateCommand(CLI::App& app, int& status) {
  auto options = std::make_shared<ValidateOptions>();
  options->content = DefaultContentFolder();
  CLI::App* command = app.add_subcommand(
      "validate",
      "Load each scene, level or template file as the game does and name every fault (file, "
      "object path, field), including values `derive` would set; then check what it builds: "
      "health, sibling names, solid colliders at one spot, and on levels a win zone, objects on "
      "the track and before the win zone, gates in pairs. Exit status 1 on an error, 0 when "
      "there are only warnings");
  command->add_option("--content", options->content, "The content folder paths are resolved in")
      ->check(CLI::ExistingDirectory);
  command->add_flag("--strict", options->strict, "Warnings fail the run too (exit status 1)");
  command->add_flag("--as-level", options->asLevel,
                    "Check every template given as a level template (those in a \"levels\" "
                    "folder always are)");
  command->add_option("files", options->files, "Files to check")->required();
  command->callback([options, &status] { status = RunValidate(*options, std::cout, std::cerr); });
}

}  // namespace app::tools
