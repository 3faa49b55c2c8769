#pragma once
// A folder of its own for one test (named after the test and the process, so parallel runs
// never share one), emptied when made and removed when the test ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix)
      : _path(std::filesystem::temp_directory_path() /
              (prefix + "_" + std::to_string(::getpid()) + "_" + TestName())) {
    std::filesystem::remove_all(_path);
    std::filesystem::create_directories(_path);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return _path; }
  /// Writes `text` to `relative` inside the folder, making its folders.
  void Write(const std::string& relative, const std::string& text) const {
    std::filesystem::create_directories((_path / relative).parent_path());
    std::ofstream(_path / relative) << text;
  }

 private:
  // A parameterised test's name holds a '/': one folder, not a folder in a folder left behind.
  static std::string TestName() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    return name;
  }

  std::filesystem::path _path;
};

}  // namespace testsupport
