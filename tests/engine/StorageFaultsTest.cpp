// A disk that fails is not a damaged store: the SQLite stores of the data folder (preferences,
// analytics queue) meet opens, reads, writes and syncs that fail, a full disk and a read-only
// folder; so does the remote settings cache (a plain file). The file stays in place with its
// bytes, the run goes on from what could be read, and nothing claims a write that did not happen.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/scene/World.h"
#include "engine/services/AnalyticsQueue.h"
#include "engine/services/RemoteSettings.h"
#include "tests/engine/RemoteLoopbackServer.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::ScratchFolder;
using testsupport::WriteBytes;

// The default VFS with faults on demand, the way SQLite tests its own crash safety: while a fault
// is armed, every call of its kind fails with the code a failing disk gives.
namespace faulty {

enum Fault : unsigned { kOpen = 1, kRead = 2, kWrite = 4, kSync = 8, kShm = 16 };

std::atomic<unsigned> armed = 0;
std::atomic<int> writeCode = SQLITE_IOERR_WRITE;
std::atomic<int> syncs = 0;  // syncs asked of the disk, failed ones included
thread_local int syncsOnThisThread = 0;
sqlite3_vfs* real = nullptr;
sqlite3_vfs vfs{};
sqlite3_io_methods methods{};
constexpr char kName[] = "faulty";

struct File {
  sqlite3_file base;
  sqlite3_file* inner;
};

sqlite3_file* Inner(sqlite3_file* file) {
  return reinterpret_cast<File*>(file)->inner;
}

bool Armed(Fault fault) {
  return (armed.load() & fault) != 0;
}

int Close(sqlite3_file* f) {
  return Inner(f)->pMethods->xClose(Inner(f));
}
int Read(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
  if (Armed(kRead)) return SQLITE_IOERR_READ;
  return Inner(f)->pMethods->xRead(Inner(f), out, amount, offset);
}
int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
  if (Armed(kWrite)) return writeCode.load();
  return Inner(f)->pMethods->xWrite(Inner(f), data, amount, offset);
}
int TruncateFile(sqlite3_file* f, sqlite3_int64 size) {
  if (Armed(kWrite)) return SQLITE_IOERR_TRUNCATE;
  return Inner(f)->pMethods->xTruncate(Inner(f), size);
}
int Sync(sqlite3_file* f, int flags) {
  ++syncs;
  ++syncsOnThisThread;
  if (Armed(kSync)) return SQLITE_IOERR_FSYNC;
  return Inner(f)->pMethods->xSync(Inner(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  return Inner(f)->pMethods->xFileSize(Inner(f), size);
}
int Lock(sqlite3_file* f, int level) {
  return Inner(f)->pMethods->xLock(Inner(f), level);
}
int Unlock(sqlite3_file* f, int level) {
  return Inner(f)->pMethods->xUnlock(Inner(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Inner(f)->pMethods->xCheckReservedLock(Inner(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Inner(f)->pMethods->xFileControl(Inner(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
  return Inner(f)->pMethods->xSectorSize(Inner(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
  return Inner(f)->pMethods->xDeviceCharacteristics(Inner(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  // A full disk refuses to grow the WAL index.
  if (Armed(kShm)) return SQLITE_IOERR_SHMSIZE;
  return Inner(f)->pMethods->xShmMap(Inner(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Inner(f)->pMethods->xShmLock(Inner(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
  Inner(f)->pMethods->xShmBarrier(Inner(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
  return Inner(f)->pMethods->xShmUnmap(Inner(f), deleteFlag);
}
// Version 3 methods: a checkpoint calls these even without memory mapping.
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return Inner(f)->pMethods->xFetch(Inner(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  return Inner(f)->pMethods->xUnfetch(Inner(f), offset, page);
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  auto* wrapper = reinterpret_cast<File*>(file);
  wrapper->base.pMethods = nullptr;
  if (Armed(kOpen)) return SQLITE_CANTOPEN;
  wrapper->inner = reinterpret_cast<sqlite3_file*>(wrapper + 1);
  const int rc = real->xOpen(real, name, wrapper->inner, flags, outFlags);
  // SQLite closes a file whose methods are set, even after a failed open.
  if (wrapper->inner->pMethods != nullptr) wrapper->base.pMethods = &methods;
  return rc;
}

// Registers the VFS once (not as the default); its name for the stores' open.
const std::string& Register() {
  static const std::string name = [] {
    real = sqlite3_vfs_find(nullptr);
    vfs = *real;  // every call but xOpen goes straight to the default VFS
    vfs.zName = kName;
    vfs.pNext = nullptr;
    vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    vfs.xOpen = Open;
    methods = {3,
               Close,
               Read,
               Write,
               TruncateFile,
               Sync,
               FileSize,
               Lock,
               Unlock,
               CheckReservedLock,
               FileControl,
               SectorSize,
               DeviceCharacteristics,
               ShmMap,
               ShmLock,
               ShmBarrier,
               ShmUnmap,
               Fetch,
               Unfetch};
    EXPECT_EQ(sqlite3_vfs_register(&vfs, 0), SQLITE_OK);
    return std::string(kName);
  }();
  return name;
}

// Arms faults for one scope.
class Armed_ {
 public:
  explicit Armed_(unsigned faults, int code = SQLITE_IOERR_WRITE) {
    writeCode = code;
    armed = faults;
  }
  ~Armed_() { armed = 0; }
  Armed_(const Armed_&) = delete;
  Armed_& operator=(const Armed_&) = delete;
};

}  // namespace faulty

// Every file of the folder with a digest of its bytes, so a test sees that nothing moved or
// changed. The WAL index (-shm) and an empty log are SQLite's scratch and are left out.
std::vector<std::string> Snapshot(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const std::string bytes = ReadBytes(entry.path());
    if (name.ends_with("-shm") || (bytes.empty() && name.ends_with("-wal"))) continue;
    files.push_back(name + " " + std::to_string(bytes.size()) + " bytes, digest " +
                    std::to_string(std::hash<std::string>{}(bytes)));
  }
  std::sort(files.begin(), files.end());
  return files;
}

enum class Store { Preferences, AnalyticsQueue };
constexpr detail::QueueBounds kRoomy{1000, std::size_t{1} << 20};

struct FaultCase {
  const char* name;
  Store store;
  unsigned faults;
  int writeCode;
};

// Opens a store through the faulty VFS and says whether the earlier run's data is served.
bool OpenServesEarlierData(Store store, const fs::path& file, const std::string& vfs) {
  if (store == Store::Preferences) {
    const auto prefs = Preferences::Open(file, vfs);
    return prefs->GetInt("level") == 7;
  }
  const auto queue = detail::AnalyticsQueue::Open(file, kRoomy, vfs);
  return queue->size() == 1;
}

void WriteEarlierData(Store store, const fs::path& file) {
  if (store == Store::Preferences) {
    ASSERT_TRUE(Preferences::Open(file)->SetInt("level", 7));
    return;
  }
  std::size_t dropped = 0;
  ASSERT_EQ(
      detail::AnalyticsQueue::Open(file, kRoomy)->Append({"r1", "levelStart", 1, "{}"}, dropped),
      "");
}

class StorageFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(StorageFaultTest, FaultAtOpenKeepsTheFileInPlaceAndTheRunGoesOnFromDefaults) {
  const FaultCase& c = GetParam();
  const std::string& vfs = faulty::Register();
  ScratchFolder folder("storage_fault");
  const fs::path file = folder.path() / "store.db";
  WriteEarlierData(c.store, file);
  const auto before = Snapshot(folder.path());

  LogCapture log;
  {
    faulty::Armed_ fault(c.faults, c.writeCode);
    EXPECT_FALSE(OpenServesEarlierData(c.store, file, vfs));
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  for (const LogLine& line : log.lines()) {
    EXPECT_EQ(line.text.find("moved it to"), std::string::npos) << line.text;
  }
  EXPECT_EQ(Snapshot(folder.path()), before);  // nothing renamed, nothing written

  // The disk well again, the next start finds everything.
  EXPECT_TRUE(OpenServesEarlierData(c.store, file, vfs));
}

INSTANTIATE_TEST_SUITE_P(
    , StorageFaultTest,
    ::testing::Values(FaultCase{"PreferencesOpen", Store::Preferences, faulty::kOpen, 0},
                      FaultCase{"PreferencesRead", Store::Preferences, faulty::kRead, 0},
                      FaultCase{"PreferencesFullWalIndex", Store::Preferences, faulty::kShm, 0},
                      FaultCase{"PreferencesEverything", Store::Preferences,
                                faulty::kRead | faulty::kWrite | faulty::kSync | faulty::kShm,
                                SQLITE_FULL},
                      FaultCase{"QueueOpen", Store::AnalyticsQueue, faulty::kOpen, 0},
                      FaultCase{"QueueRead", Store::AnalyticsQueue, faulty::kRead, 0},
                      FaultCase{"QueueFullWalIndex", Store::AnalyticsQueue, faulty::kShm, 0},
                      FaultCase{"QueueEverything", Store::AnalyticsQueue,
                                faulty::kRead | faulty::kWrite | faulty::kSync | faulty::kShm,
                                SQLITE_FULL}),
    [](const auto& info) { return std::string(info.param.name); });

// A write that fails on an open store changes nothing, on disk or in memory, and says so.
TEST(StorageFaultWriteTest, FailedWriteKeepsTheOldValueAndReportsNoSave) {
  const std::string& vfs = faulty::Register();
  ScratchFolder folder("storage_fault");
  const fs::path file = folder.path() / "preferences.db";
  const auto prefs = Preferences::Open(file, vfs);
  ASSERT_TRUE(prefs->SetInt("level", 7));
  for (const int code : {SQLITE_FULL, SQLITE_IOERR_WRITE}) {
    LogCapture log;
    {
      faulty::Armed_ fault(faulty::kWrite, code);
      EXPECT_FALSE(prefs->SetInt("level", 8));
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_EQ(prefs->GetInt("level"), 7);
  }
  EXPECT_EQ(Preferences::Open(file)->GetInt("level"), 7);
  EXPECT_FALSE(Preferences::InMemory()->SetInt("level", 1));  // memory is no disk
  EXPECT_FALSE(Preferences::InMemory()->Flush());
}

// Writes wait for no disk sync (that is what keeps them off the frame); a flush syncs, and a
// sync that fails loses nothing and says so.
TEST(StorageFaultWriteTest, WritesNeverSyncAndAFailedFlushLosesNothing) {
  const std::string& vfs = faulty::Register();
  ScratchFolder folder("storage_fault");
  const fs::path file = folder.path() / "preferences.db";
  const auto prefs = Preferences::Open(file, vfs);
  const auto queue = detail::AnalyticsQueue::Open(folder.path() / "analytics.db", kRoomy, vfs);
  faulty::syncs = 0;
  ASSERT_TRUE(prefs->SetInt("level", 7));
  ASSERT_TRUE(prefs->SetString("name", "hand"));
  ASSERT_TRUE(prefs->DeleteKey("name"));
  std::size_t dropped = 0;
  ASSERT_EQ(queue->Append({"r1", "levelStart", 1, "{}"}, dropped), "");
  ASSERT_EQ(queue->Delete({"r1"}), "");
  EXPECT_EQ(faulty::syncs, 0);

  {
    LogCapture log;
    faulty::Armed_ fault(faulty::kSync);
    EXPECT_TRUE(prefs->SetInt("level", 8));  // the disk's sync is not asked for
    EXPECT_TRUE(prefs->Flush());
    EXPECT_FALSE(prefs->WaitForFlush());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  }
  EXPECT_EQ(prefs->GetInt("level"), 8);
  EXPECT_GT(faulty::syncs, 0);

  // A flush leaves the store's file complete on its own: the log is folded in.
  EXPECT_TRUE(prefs->Flush());
  EXPECT_TRUE(prefs->WaitForFlush());
  const fs::path alone = folder.path() / "alone.db";
  fs::copy_file(file, alone);
  EXPECT_EQ(Preferences::Open(alone)->GetInt("level"), 8);
}

// Play without a save point for a long while: the log is still synced and folded in, and not by
// the thread that writes (SQLite's own checkpoint there would sync the log, the file and the log's
// header). A write meeting the flush as it starts the log over syncs the header itself: one here
// at most.
TEST(StorageFaultWriteTest, ALongLogIsFlushedWithoutASavePoint) {
  const std::string& vfs = faulty::Register();
  ScratchFolder folder("storage_fault");
  const fs::path file = folder.path() / "preferences.db";
  const auto prefs = Preferences::Open(file, vfs);
  faulty::syncs = 0;
  faulty::syncsOnThisThread = 0;
  for (int coin = 1; coin <= 1100; ++coin)  // one value, one page: a log frame a write
    ASSERT_TRUE(prefs->SetInt("money", coin));
  EXPECT_LE(faulty::syncsOnThisThread, 1);
  EXPECT_TRUE(prefs->WaitForFlush());
  EXPECT_GT(faulty::syncs - faulty::syncsOnThisThread, 0);
}

// A real full disk and a real read-only folder, on a small tmpfs of the test's own (root only).
class MountedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::mount("tmpfs", folder.path().c_str(), "tmpfs", 0, "size=256k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    mounted = true;
  }
  void TearDown() override {
    if (mounted) ::umount2(folder.path().c_str(), MNT_DETACH);
  }
  void Remount(unsigned long flags) {
    ASSERT_EQ(::mount("tmpfs", folder.path().c_str(), "tmpfs", MS_REMOUNT | flags, "size=256k"), 0)
        << std::strerror(errno);
  }
  // Takes every free byte of the disk.
  void Fill() {
    const std::string block(4096, 'x');
    FILE* out = std::fopen((folder.path() / "filler").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    while (std::fwrite(block.data(), 1, block.size(), out) == block.size() &&
           std::fflush(out) == 0) {
    }
    std::fclose(out);
  }

  ScratchFolder folder{"storage_mount"};
  bool mounted = false;
};

TEST_F(MountedFolderTest, FullDiskAtStartKeepsEveryStoreInPlace) {
  const fs::path prefsFile = folder.path() / "preferences.db";
  const fs::path queueFile = folder.path() / "analytics.db";
  WriteEarlierData(Store::Preferences, prefsFile);
  WriteEarlierData(Store::AnalyticsQueue, queueFile);
  Fill();
  const auto before = Snapshot(folder.path());

  LogCapture log;
  {
    const auto prefs = Preferences::Open(prefsFile);
    const auto queue = detail::AnalyticsQueue::Open(queueFile, kRoomy);
    EXPECT_FALSE(prefs->SetInt("level", 9));  // not kept: no save is claimed
  }
  for (const LogLine& line : log.lines()) {
    EXPECT_EQ(line.text.find("moved it to"), std::string::npos) << line.text;
  }
  EXPECT_EQ(Snapshot(folder.path()), before);

  fs::remove(folder.path() / "filler");
  EXPECT_EQ(Preferences::Open(prefsFile)->GetInt("level"), 7);
  EXPECT_EQ(detail::AnalyticsQueue::Open(queueFile, kRoomy)->size(), 1u);
}

TEST_F(MountedFolderTest, ReadOnlyFolderReadsProgressAndWarnsOnceThatItWillNotBeKept) {
  const fs::path prefsFile = folder.path() / "preferences.db";
  WriteEarlierData(Store::Preferences, prefsFile);
  Remount(MS_RDONLY);
  const auto before = Snapshot(folder.path());

  LogCapture log;
  const auto prefs = Preferences::Open(prefsFile);
  EXPECT_TRUE(prefs->readOnly());
  EXPECT_EQ(prefs->GetInt("level"), 7);
  EXPECT_FALSE(prefs->SetInt("level", 8));  // play goes on with the change, unsaved
  EXPECT_EQ(prefs->GetInt("level"), 8);
  EXPECT_FALSE(prefs->DeleteKey("level"));
  EXPECT_FALSE(prefs->Flush());
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  ASSERT_EQ(log.Count(LogLevel::Warning), 1u);
  EXPECT_NE(log.lines()[0].text.find("will not be kept"), std::string::npos) << log.lines()[0].text;
  EXPECT_EQ(Snapshot(folder.path()), before);
}

TEST_F(MountedFolderTest, FullDiskKeepsTheSettingsCacheOfTheLastGoodFetch) {
  constexpr char kCached[] = R"({"lives": 3})";
  const fs::path cacheFile = folder.path() / "remote_cache.json";
  const fs::path defaultsFile = folder.path() / "remote_defaults.json";
  WriteBytes(cacheFile, kCached);
  WriteBytes(defaultsFile, R"({"lives": 1})");
  test::LoopbackServer endpoint;
  endpoint.server().Post("/config", [](const httplib::Request&, httplib::Response& reply) {
    reply.set_content(R"({"lives": 5, "pad": ")" + std::string(8192, 'x') + "\"}",
                      "application/json");
  });
  endpoint.Start();
  Fill();

  // Fetches and steps frames until the completion arrives; returns the value of "lives".
  const auto fetch = [&](const std::string& url, LogCapture& log, std::size_t errors) {
    World world;
    auto& settings = world.Service<RemoteSettings>();
    settings.Configure({url, 2.0f, cacheFile, defaultsFile});
    bool done = false;
    settings.OnFetchCompleted.Add([&](ConfigOrigin) { done = true; });
    settings.FetchConfigs(nullptr, nullptr);
    for (int i = 0; i < 5000 && !done; ++i) {
      world.Step(1.0f / 60.0f);
      if (!done) ::usleep(2000);
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(log.Count(LogLevel::Error), errors);
    return settings.GetInt("lives", 0);
  };
  {
    LogCapture log;
    EXPECT_EQ(fetch(endpoint.Url("/config"), log, 1), 5);  // fresh values serve this run
    EXPECT_NE(log.lines().back().text.find("could not write the cache"), std::string::npos)
        << log.lines().back().text;
  }
  EXPECT_EQ(ReadBytes(cacheFile), kCached);
  endpoint.Stop();
  LogCapture offline;
  EXPECT_EQ(fetch("", offline, 0), 3);  // the next start without the server: the last good cache
}

}  // namespace
}  // namespace engine
