#pragma once
// ReadCapped: a whole file read with a size cap, for files that come from outside. The cap holds
// for what is read, not for the size the file claims: /dev/zero and pipes claim none and never end.
#include <cstddef>
#include <filesystem>
#include <string>

namespace engine {

/// The file's bytes in `out`. False with `error` ("cannot be read (...)" or "is larger than N
/// bytes"; the caller names the file) when it cannot be opened or read, or holds more than
/// `maxBytes`; `out` is left alone then.
bool ReadCapped(const std::filesystem::path& path, std::size_t maxBytes, std::string& out,
                std::string& error);

}  // namespace engine
