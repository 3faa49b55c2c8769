#pragma once
// What every fingerfire-tools command shares: reading and writing the designer's files, and the
// content folder they resolve paths against.
#include <filesystem>
#include <string>

namespace app::tools {

/// The whole file as bytes; false when it cannot be read or is larger than the game reads, with
/// `error` (when given) naming the file and why.
bool ReadText(const std::filesystem::path& file, std::string& text, std::string* error = nullptr);
/// Replaces `file` with `text` through a temporary file, so a failed write leaves the old file
/// whole; false when the new file could not be written or moved into place.
bool WriteText(const std::filesystem::path& file, const std::string& text);
/// "fingerfire-tools: MESSAGE" on stderr.
void PrintFault(const std::string& message);

/// The content folder used when a command is given none: the game's lookup (FINGERFIRE_CONTENT,
/// then next to the program); a lookup that fails is named on stderr.
std::filesystem::path DefaultContentFolder();

}  // namespace app::tools
