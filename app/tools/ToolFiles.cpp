#include "app/tools/ToolFiles.h"

#include "engine/assets/AssetStore.h"
#include "engine/core/CappedRead.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/ContentFolder.h"

namespace app::tools {

namespace fs = std::filesystem;

bool ReadText(const fs::path& file, std::string& text, std::string* error) {
  // The game's cap on content files: a tool need not read what the game would refuse.
  std::string why;
  if (engine::ReadCapped(file, engine::AssetStore::kMaxFileBytes, text, why)) return true;
  if (error != nullptr) *error = file.string() + ": " + why;
  return false;
}

bool WriteText(const fs::path& file, const std::string& text) {
  const fs::path temp = file.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary);
    out << text;
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(temp, file, ec);  // a failed write leaves the old file whole
  return !ec;
}

void PrintFault(const std::string& message) {
  std::fprintf(stderr, "fingerfire-tools: %s\n", message.c_str());
}

fs::path DefaultContentFolder() {
  // The game's own lookup, so the tools read the files the game next to them plays.
  std::string error;
  if (std::optional<fs::path> found = FindContentFolder(DefaultContentLookup(""), error))
    return *found;
  PrintFault(error);
  return "content";
}

}  // namespace app::tools
