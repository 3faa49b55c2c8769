#pragma once
// File chores of the engine's stores (preferences, remote settings cache, analytics queue):
// bounded reads, atomic replacement, and setting a damaged file aside. Internal to the engine.
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine::detail {

struct FileRead {
  enum class Status { Ok, Missing, TooLarge, Unreadable };
  Status status = Status::Ok;
  std::string bytes;
  /// Why the read failed (Unreadable).
  std::string error;
};

/// The whole file, refusing one larger than `maxBytes` without reading it all.
FileRead ReadFileBounded(const std::filesystem::path& file, std::size_t maxBytes);

/// Replaces `file` by `bytes` so that a crash leaves the old or the new content, never a mix:
/// a temporary file next to it, flushed to disk, renamed over it. Returns the reason on failure
/// (the old file then stays), empty on success.
std::string WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

struct SetAsideResult {
  /// Where the file went; empty when it did not move.
  std::filesystem::path target;
  std::string error;
};

/// Renames `file` to "<name>.damaged-<local time>[-n]" next to it, never replacing anything, and
/// moves its side files (`file` + suffix, e.g. "-wal") along under the same new name.
SetAsideResult SetFileAside(const std::filesystem::path& file,
                            std::initializer_list<std::string_view> sideSuffixes = {});

}  // namespace engine::detail
