#pragma once
// FileLock: an exclusive advisory lock on a file, held for as long as the object lives. Two
// programs that both take it on the same file cannot both run on what it guards. The lock goes
// with the process: a killed program leaves nothing stale behind.
#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class FileLock {
 public:
  enum class Result {
    kTaken,        // this process holds the lock now
    kBusy,         // another holder has it
    kUnavailable,  // the lock file cannot be made or opened (a missing or read-only folder)
  };

  /// Tries to take the lock on `file` (made when absent) without waiting. `lock` holds it on
  /// kTaken; otherwise `error` says why not.
  static Result TryTake(const std::filesystem::path& file, std::unique_ptr<FileLock>& lock,
                        std::string& error);

  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  const std::filesystem::path& path() const { return _path; }

 private:
  FileLock(std::filesystem::path path, int fd) : _path(std::move(path)), _fd(fd) {}

  std::filesystem::path _path;
  int _fd = -1;
};

}  // namespace engine
