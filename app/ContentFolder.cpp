/*
 * Finds the game's content folder in two steps: DefaultContentLookup collects the candidates
 * without testing them, and FindContentFolder tests them on disk and picks one or builds the error
 * line. A folder that was asked for rules out the guesses, which are collected all the same.
 */
#include "app/ContentFolder.h"

#include <cstdlib>
#include <system_error>

// Both are relative to the program's folder; CMake computes them (app/CMakeLists.txt).
#ifndef FINGERFIRE_INSTALLED_CONTENT
#define FINGERFIRE_INSTALLED_CONTENT "../share/fingerfire/content"
#endif
#ifndef FINGERFIRE_BUILD_TREE_CONTENT
#define FINGERFIRE_BUILD_TREE_CONTENT "../../../content"
#endif

namespace app {
namespace {

namespace fs = std::filesystem;

// A missing or unreadable folder counts as false; the error_code overload keeps it from throwing.
bool IsContentFolder(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / "build.json", ec);
}

}  // namespace

fs::path ExecutablePath() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self;
}

ContentLookup DefaultContentLookup(const std::string& option) {
  ContentLookup lookup;
  if (!option.empty()) {
    lookup.asked = option;
    lookup.askedBy = "--content";
  } else if (const char* dir = std::getenv(kContentVariable); dir != nullptr && *dir != '\0') {
    lookup.asked = dir;
    lookup.askedBy = kContentVariable;
  }
  // The paths are joined as text, without looking at the disk: a program in /usr/bin turns
  // ../share/fingerfire/content into /usr/share/fingerfire/content. With no known program path
  // these two guesses are left out.
  if (const fs::path self = ExecutablePath(); !self.empty()) {
    const fs::path here = self.parent_path();
    lookup.guesses.push_back((here / FINGERFIRE_INSTALLED_CONTENT).lexically_normal());
    lookup.guesses.push_back((here / FINGERFIRE_BUILD_TREE_CONTENT).lexically_normal());
  }
#ifdef FINGERFIRE_SOURCE_CONTENT
  lookup.guesses.emplace_back(FINGERFIRE_SOURCE_CONTENT);
#endif
  return lookup;
}

std::optional<fs::path> FindContentFolder(const ContentLookup& lookup, std::string& error) {
  if (!lookup.asked.empty()) {
    if (IsContentFolder(lookup.asked)) return lookup.asked;
    error = lookup.askedBy + " " + lookup.asked.string() +
            ": not a content folder (it has no build.json)";
    return std::nullopt;
  }
  for (const fs::path& guess : lookup.guesses) {
    if (IsContentFolder(guess)) return guess;
  }
  error = "Cannot find the game's content (a folder with a build.json); looked in";
  for (const fs::path& guess : lookup.guesses)
    error += " " + guess.string();
  // Completes the sentence as "looked in nothing" when there were no guesses to list.
  if (lookup.guesses.empty()) error += " nothing";
  error += ". Name it with --content DIR or " + std::string(kContentVariable);
  return std::nullopt;
}

}  // namespace app
