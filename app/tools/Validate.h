#pragma once
// fingerfire-tools validate, callable from tests: load files as the game does, then check what
// was built against the level rules (app/tools/LevelChecks.h).
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/tools/LevelChecks.h"

namespace app::tools {

struct ValidateOptions {
  std::filesystem::path content;
  std::vector<std::string> files;
  /// Warnings fail the run as errors do.
  bool strict = false;
  /// Check every template given as a level template (those in a "levels" folder always are).
  bool asLevel = false;
};

/// Every finding of one file: its load faults, the derived values it lacks, and, once it loads,
/// the rules of what it builds. A level data file is checked through its level template.
std::vector<Finding> ValidateFile(const std::filesystem::path& content, const std::string& file,
                                  bool asLevel, const std::optional<TrackReach>& track);

/// Validates `options.files`: each finding on `err` as a line, a summary per file on `out`.
/// Returns the exit status: 1 when a file has an error (or, strict, a warning), else 0.
int RunValidate(const ValidateOptions& options, std::ostream& out, std::ostream& err);

}  // namespace app::tools
