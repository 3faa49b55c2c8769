// The stores tell the platform about each committed write (a browser copies the data folder out
// to the page's storage then): every kind of store write is announced, and only writes to files.
#include "engine/core/StorageSync.h"

#include <gtest/gtest.h>

#include <atomic>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/detail/FileChores.h"
#include "engine/scene/World.h"
#include "engine/services/Analytics.h"
#include "tests/support/ScratchFolder.h"

namespace engine {
namespace {

std::atomic<int> gCommits{0};
void CountCommit() {
  ++gCommits;
}

class StorageSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCommits = 0;
    SetStorageCommitListener(&CountCommit);
  }
  void TearDown() override { SetStorageCommitListener(nullptr); }

  testsupport::ScratchFolder scratch{"storage_sync"};
  LogCapture log;
};

TEST_F(StorageSyncTest, PreferenceWritesToAFileAreAnnouncedAndInMemoryOnesAreNot) {
  auto memory = Preferences::InMemory();
  memory->SetInt("level", 3);
  EXPECT_EQ(gCommits, 0);

  auto prefs = Preferences::Open(scratch.path() / "prefs.db");
  gCommits = 0;
  ASSERT_TRUE(prefs->SetInt("level", 3));
  EXPECT_EQ(gCommits, 1);
  prefs->DeleteKey("level");
  EXPECT_EQ(gCommits, 2);
}

TEST_F(StorageSyncTest, QueuedAnalyticsReportsAreAnnounced) {
  World world;
  auto& analytics = world.Service<Analytics>();
  AnalyticsOptions options;
  options.queueFile = scratch.path() / "analytics.db";
  analytics.Configure(options);
  analytics.Initialize();
  gCommits = 0;
  ASSERT_FALSE(analytics.Report("levelStarted").empty());
  EXPECT_EQ(gCommits, 1);
}

TEST_F(StorageSyncTest, AReplacedFileIsAnnouncedOnlyWhenItWasWritten) {
  EXPECT_EQ(detail::WriteFileAtomically(scratch.path() / "cache.json", "{}"), "");
  EXPECT_EQ(gCommits, 1);
  // A folder where a file is: nothing can be written under it.
  scratch.Write("taken", "");
  EXPECT_NE(detail::WriteFileAtomically(scratch.path() / "taken" / "cache.json", "{}"), "");
  EXPECT_EQ(gCommits, 1);
}

}  // namespace
}  // namespace engine
