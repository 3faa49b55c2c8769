// The one-holder lock: a second taker is refused while the first holds it, and the file left
// behind by a holder that is gone locks again.
#include "engine/core/FileLock.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace engine {
namespace {

namespace fs = std::filesystem;
using Result = FileLock::Result;

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = fs::temp_directory_path() /
           ("ff_lock_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(_dir);
    fs::create_directories(_dir);
  }
  void TearDown() override { fs::remove_all(_dir); }

  Result Take(std::unique_ptr<FileLock>& lock) {
    _error.clear();
    return FileLock::TryTake(_dir / "fingerfire.lock", lock, _error);
  }

  fs::path _dir;
  std::string _error;
};

// Every open of the file is its own holder, in this process as in another.
TEST_F(FileLockTest, OneHolderAtATimeAndFreeOnceReleased) {
  std::unique_ptr<FileLock> first;
  ASSERT_EQ(Take(first), Result::kTaken) << _error;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->path(), _dir / "fingerfire.lock");

  std::unique_ptr<FileLock> second;
  EXPECT_EQ(Take(second), Result::kBusy);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(_error, (_dir / "fingerfire.lock").string() + " is held by another program");

  first.reset();
  EXPECT_EQ(Take(second), Result::kTaken) << _error;
  EXPECT_NE(second, nullptr);
}

TEST_F(FileLockTest, ALockFileWithNoHolderIsTakenAsItIs) {
  std::ofstream(_dir / "fingerfire.lock") << "left by a killed run";
  std::unique_ptr<FileLock> lock;
  EXPECT_EQ(Take(lock), Result::kTaken) << _error;
}

TEST_F(FileLockTest, AFolderThatIsNotThereIsUnavailableNotBusy) {
  std::unique_ptr<FileLock> lock;
  EXPECT_EQ(FileLock::TryTake(_dir / "gone" / "fingerfire.lock", lock, _error),
            Result::kUnavailable);
  EXPECT_EQ(lock, nullptr);
  EXPECT_NE(_error.find("cannot open " + (_dir / "gone" / "fingerfire.lock").string()),
            std::string::npos)
      << _error;
}

}  // namespace
}  // namespace engine
