#pragma once
// Where the game's content lives, for both programs. In order:
//   1. the folder asked for (--content DIR, or else $FINGERFIRE_CONTENT): used as given, and an
//      error when it is not a content folder, so a mistyped path never plays other files;
//   2. next to the running program: the installed layout (bin/../share/fingerfire/content),
//      then the build tree's (the checkout the program was built from, found relative to the
//      program, so a copied checkout plays its own content);
//   3. the source folder the build was configured from, as a last resort.
// A content folder is one with a build.json.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

/// The environment variable that names the content folder when --content is not given.
inline constexpr const char* kContentVariable = "FINGERFIRE_CONTENT";

struct ContentLookup {
  /// The folder asked for, empty when none was; `askedBy` names who asked, for the error line.
  std::filesystem::path asked;
  std::string askedBy;
  /// Guesses, tried in order when nothing was asked for.
  std::vector<std::filesystem::path> guesses;
};

/// The lookup the programs use: `option` (the --content value, may be empty), then the variable,
/// then the guesses next to the running program and the configured source folder.
ContentLookup DefaultContentLookup(const std::string& option);

/// The content folder `lookup` leads to, or nothing with `error` set to a line that names the
/// folder asked for, or every guess tried.
std::optional<std::filesystem::path> FindContentFolder(const ContentLookup& lookup,
                                                       std::string& error);

/// The running program's own file (/proc/self/exe), or empty when it cannot be read.
std::filesystem::path ExecutablePath();

}  // namespace app
