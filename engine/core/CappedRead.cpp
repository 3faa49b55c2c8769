/*
 * Reads a file in chunks of up to 64 KiB into a local string and hands it over only once the whole
 * file has passed the cap.
 */
#include "engine/core/CappedRead.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace engine {

bool ReadCapped(const std::filesystem::path& path, std::size_t maxBytes, std::string& out,
                std::string& error) {
  std::error_code ec;
  // On Linux a folder can open as a stream and fail only on reading, so it is caught first.
  if (std::filesystem::is_directory(path, ec)) {
    error = "cannot be read (it is a folder)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::string("cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
  std::string text;
  char chunk[64 * 1024];
  while (in) {
    in.read(chunk, sizeof chunk);
    const auto got = static_cast<std::size_t>(in.gcount());
    // Checked before appending: with a cap of 100000, chunks of 65536 and 34464 bytes pass, and
    // one byte more fails.
    if (text.size() + got > maxBytes) {
      error = "is larger than " + std::to_string(maxBytes) + " bytes";
      return false;
    }
    text.append(chunk, got);
  }
  if (in.bad()) {
    error = "cannot be read";
    return false;
  }
  out = std::move(text);
  return true;
}

}  // namespace engine
