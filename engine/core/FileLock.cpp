/*
 * Takes a non-blocking flock on an open descriptor and ties it to a FileLock object, whose
 * destructor closes that descriptor. Each failing path returns with lock empty.
 */
#include "engine/core/FileLock.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace engine {

FileLock::Result FileLock::TryTake(const std::filesystem::path& file,
                                   std::unique_ptr<FileLock>& lock, std::string& error) {
  // Lets go of a lock the caller already holds here; on the same file it would otherwise make the
  // new flock report busy.
  lock.reset();
  // A folder that is read-only still locks through a lock file already there.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + file.string() + " (" + std::strerror(errno) + ")";
    return Result::kUnavailable;
  }
  int taken = 0;
  // A signal can interrupt the call without deciding who holds the lock, so it is tried again.
  do {
    taken = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (taken != 0 && errno == EINTR);
  if (taken != 0) {
    // Saved first because close may overwrite errno.
    const int why = errno;
    ::close(fd);
    if (why == EWOULDBLOCK) {
      error = file.string() + " is held by another program";
      return Result::kBusy;
    }
    error = "cannot lock " + file.string() + " (" + std::strerror(why) + ")";
    return Result::kUnavailable;
  }
  lock.reset(new FileLock(file, fd));
  return Result::kTaken;
}

FileLock::~FileLock() {
  // Closing the only descriptor releases the lock.
  if (_fd >= 0) ::close(_fd);
}

}  // namespace engine
