/*
 * Reads, replaces and sets aside whole files for the stores, using POSIX calls where flushing and
 * exact error codes matter and std::filesystem elsewhere. A failure comes back as a status or a
 * text, so callers must look at the result. Replacement builds a complete temporary file first and
 * makes a rename the moment of change. Setting aside picks a name that is free for the main file
 * and its side files, then moves the main file first. Both kinds of change announce themselves
 * through NotifyStorageCommitted once the main rename has succeeded.
 */
#include "engine/core/detail/FileChores.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>
#include <vector>

#include "engine/core/StorageSync.h"

namespace engine::detail {
namespace {

namespace fs = std::filesystem;

// Reads errno, so it must run before another call that could overwrite the code of the failure
// being reported.
std::string ErrnoText() {
  return std::strerror(errno);
}

// Closes a descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : _fd(fd) {}
  ~Descriptor() {
    if (_fd >= 0) ::close(_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return _fd; }
  /// Closes now and reports whether the close (the last chance for a write error) succeeded.
  bool Close() {
    // The member is cleared before closing, so the destructor cannot close the same number again
    // after the system has given it to another file.
    const int fd = _fd;
    _fd = -1;
    return ::close(fd) == 0;
  }

 private:
  int _fd;
};

// symlink_status does not follow links, so a dangling link also counts as taken.
bool IsTaken(const fs::path& file) {
  std::error_code ec;
  return fs::symlink_status(file, ec).type() != fs::file_type::not_found;  // unknown is taken
}

// Appends to the name without a separator, unlike operator/: "a.db" and "-wal" give "a.db-wal".
fs::path WithSuffix(fs::path file, std::string_view suffix) {
  file += suffix;
  return file;
}

// The text has one-second resolution, so two calls within a second give the same stamp;
// SetFileAside tells them apart by a number.
std::string LocalStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof(text), "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

FileRead ReadFileBounded(const fs::path& file, std::size_t maxBytes) {
  FileRead result;
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    result.status = errno == ENOENT ? FileRead::Status::Missing : FileRead::Status::Unreadable;
    result.error = ErrnoText();
    return result;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    result.status = FileRead::Status::Unreadable;
    result.error = "not a regular file";
    return result;
  }
  // A file of exactly maxBytes passes. This early check spares the reading; the loop below
  // enforces the limit again on what really arrives.
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    result.status = FileRead::Status::TooLarge;
    return result;
  }
  // Read until end of file rather than trusting the size: the file may be growing.
  std::vector<char> chunk(64 * 1024);
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      result.status = FileRead::Status::Unreadable;
      result.error = ErrnoText();
      return result;
    }
    if (n == 0) break;
    // Comparing with the room left avoids overflow, and the subtraction cannot wrap because bytes
    // never exceeds maxBytes. With a limit of 100 and 90 held, a chunk of 11 is refused.
    if (static_cast<std::size_t>(n) > maxBytes - result.bytes.size()) {
      result.status = FileRead::Status::TooLarge;
      result.bytes.clear();
      return result;
    }
    result.bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
  return result;
}

std::string WriteFileAtomically(const fs::path& file, std::string_view bytes) {
  std::error_code ec;
  // A bare file name has an empty parent path, which could be neither created nor opened as a
  // folder.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  fs::create_directories(folder, ec);
  if (ec) return "cannot create " + folder.string() + ": " + ec.message();

  // Being in the same folder keeps the rename within one filesystem. mkstemp overwrites the six
  // X's in place, so temp then holds the real name.
  std::string temp = file.string() + ".tmp-XXXXXX";
  Descriptor fd(::mkstemp(temp.data()));
  if (fd.get() < 0) return "cannot create a temporary file next to it: " + ErrnoText();
  const auto fail = [&](const std::string& what) {
    // The reason is built before the unlink, which may change errno.
    const std::string reason = what + ": " + ErrnoText();
    ::unlink(temp.c_str());
    return reason;
  };
  // write may take fewer bytes than offered, so the loop goes on from what was accepted.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write");
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must be on disk before the rename makes it the file, or a crash could leave an
  // empty file under the real name.
  if (::fsync(fd.get()) != 0) return fail("cannot flush");
  if (!fd.Close()) return fail("cannot close");
  if (::rename(temp.c_str(), file.c_str()) != 0) return fail("cannot rename");
  // The rename itself lives in the folder: flush it too (best effort, some filesystems refuse).
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  NotifyStorageCommitted();
  return {};
}

SetAsideResult SetFileAside(const fs::path& file,
                            std::initializer_list<std::string_view> sideSuffixes) {
  const std::string stamp = file.filename().string() + ".damaged-" + LocalStamp();
  fs::path target;
  for (int n = 1; target.empty(); ++n) {
    if (n > 1000) return {{}, "no free name next to it"};
    fs::path candidate = file.parent_path() / (n == 1 ? stamp : stamp + "-" + std::to_string(n));
    // A candidate is free only if all its side names are too, since the side files must keep
    // matching the main name.
    bool free = !IsTaken(candidate);
    for (std::string_view side : sideSuffixes)
      free = free && !IsTaken(WithSuffix(candidate, side));
    if (free) target = std::move(candidate);
  }
  std::error_code ec;
  fs::rename(file, target, ec);
  if (ec) return {{}, ec.message()};
  NotifyStorageCommitted();
  SetAsideResult result{target, {}};
  // From here the main file has already moved, so a failure returns both the target and an error.
  for (std::string_view side : sideSuffixes) {
    const fs::path from = WithSuffix(file, side);
    if (!IsTaken(from)) continue;
    fs::rename(from, WithSuffix(target, side), ec);
    if (ec) {
      result.error = "cannot move " + from.string() + ": " + ec.message();
      return result;
    }
  }
  return result;
}

}  // namespace engine::detail
