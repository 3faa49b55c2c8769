/*
 * Tests the analytics sink, which keeps reports in a SQLite queue file and sends them in batches
 * from a thread of its own. The fixture's Run starts a new world on the same queue file, so two
 * calls stand for two runs of the game, while Endpoint plays the collector and records what it was
 * sent. Tests typically compare the ids returned by Report with those delivered or still queued.
 * Endpoint and SlowDiskForOtherThreads can hold the sender at a chosen point, to show that the
 * calling thread goes on. Many cases also expect exact log lines or none.
 */
#include "engine/services/Analytics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "tests/engine/RemoteLoopbackServer.h"
#include "tests/support/FileBytes.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using test::LoopbackServer;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using testsupport::ReadBytes;

// Polls every 2 ms for up to 5 s, because the sender works on another thread. The result must be
// asserted: false means the condition did not come about in time.
bool WaitFor(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A collector on 127.0.0.1: keeps every batch it is sent, with the status it answered.
class Endpoint {
 public:
  explicit Endpoint(int port = 0) : _server(port) {
    _server.server().Post(
        "/events", [this](const httplib::Request& request, httplib::Response& reply) {
          // Read before the hold, so a test that changes `answer` meanwhile does not alter the
          // status of a request already here.
          const int status = answer;
          // Counted before the hold, while the batch is stored after it: a held request shows in
          // `arrived` but not yet in attempts().
          ++arrived;
          if (hold) _server.HoldUntilReleased(std::chrono::seconds(3));
          std::lock_guard lock(_mutex);
          _batches.push_back({status, nlohmann::json::parse(request.body, nullptr, false)});
          reply.status = status;
        });
    _server.Start();
  }
  std::string Url() const { return _server.Url("/events"); }
  void Stop() { _server.Stop(); }
  void Release() { _server.Release(); }

  std::size_t attempts() const {
    std::lock_guard lock(_mutex);
    return _batches.size();
  }
  /// The ids of every report in an acknowledged batch, in arrival order.
  std::vector<std::string> DeliveredIds() const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> ids;
    for (const auto& [status, batch] : _batches) {
      // A refused batch is sent again, and counting it here would list its ids twice.
      if (status != 200) continue;
      for (const nlohmann::json& report : batch)
        ids.push_back(report.value("id", ""));
    }
    return ids;
  }
  std::vector<nlohmann::json> Batches() const {
    std::lock_guard lock(_mutex);
    std::vector<nlohmann::json> batches;
    for (const auto& entry : _batches)
      batches.push_back(entry.second);
    return batches;
  }

  std::atomic<int> answer = 200;
  std::atomic<bool> hold = false;  // keep each request waiting until the server stops
  std::atomic<int> arrived = 0;

 private:
  LoopbackServer _server;
  mutable std::mutex _mutex;
  std::vector<std::pair<int, nlohmann::json>> _batches;
};

// The default VFS, but a write or sync made off the thread that created it waits while `hold` is
// set, until Release (or 3 s, so a fault cannot hang the suite): a disk the sender finds slow.
class SlowDiskForOtherThreads {
 public:
  // Copies the default VFS and replaces its name, file size and xOpen, so the other calls go
  // straight to the original functions. The 1 makes it the default: connections opened from now on
  // use it, so it must exist before the queue is opened.
  SlowDiskForOtherThreads() : _base(sqlite3_vfs_find(nullptr)), _vfs(*_base) {
    _instance = this;
    _vfs.zName = "fingerfire-slow-disk";
    // SQLite allocates szOsFile bytes per file: the wrapper first, then the room the original VFS
    // needs for its own file.
    _vfs.szOsFile = static_cast<int>(sizeof(File)) + _base->szOsFile;
    _vfs.xOpen = &Open;
    sqlite3_vfs_register(&_vfs, 1);
  }
  ~SlowDiskForOtherThreads() {
    // Waiting threads are let go first, since their callbacks still use this object. Connections
    // opened through the VFS must be closed before this runs.
    Release();
    sqlite3_vfs_unregister(&_vfs);
    _instance = nullptr;
  }
  SlowDiskForOtherThreads(const SlowDiskForOtherThreads&) = delete;
  SlowDiskForOtherThreads& operator=(const SlowDiskForOtherThreads&) = delete;

  std::atomic<bool> hold = false;
  /// A write or sync of another thread is waiting right now.
  bool holding() const {
    std::lock_guard lock(_mutex);
    return _waiting > 0;
  }
  void Release() {
    hold = false;
    _released.notify_all();
  }

 private:
  // The sqlite3_file must come first, because SQLite passes a pointer to it and Real casts that
  // back to File. `real` points at the original VFS's file right behind this struct.
  struct File {
    sqlite3_file file;
    sqlite3_file* real;
  };
  // The file callbacks get no pointer to this object, so they find it here; this allows one
  // instance at a time.
  static inline SlowDiskForOtherThreads* _instance = nullptr;

  static sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

  void MaybeWait() {
    // The creating thread passes at once, whatever `hold` says; in the test that is the thread
    // that plays the game's.
    if (!hold || std::this_thread::get_id() == _owner) return;
    std::unique_lock lock(_mutex);
    ++_waiting;
    // wait_for gives up the mutex while it waits, so holding() can read `_waiting` from the other
    // thread.
    _released.wait_for(lock, std::chrono::seconds(3), [this] { return !hold; });
    --_waiting;
  }

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                  int* outFlags) {
    File* wrapper = reinterpret_cast<File*>(file);
    wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
    sqlite3_vfs* base = _instance->_base;
    const int rc = base->xOpen(base, name, wrapper->real, flags, outFlags);
    // Null methods tell SQLite that there is nothing to close after a failed open, so that state
    // is passed on.
    wrapper->file.pMethods = wrapper->real->pMethods != nullptr ? &kMethods : nullptr;
    return rc;
  }

  // The entries are matched by position to the members of sqlite3_io_methods. Version 3 covers the
  // shared-memory calls of version 2 as well as xFetch and xUnfetch. Each call is forwarded
  // through Real; writes and syncs pass MaybeWait first.
  static constexpr sqlite3_io_methods kMethods = {
      3,
      [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); },
      [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
        return Real(f)->pMethods->xRead(Real(f), data, amount, offset);
      },
      [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
        _instance->MaybeWait();
        return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
      },
      [](sqlite3_file* f, sqlite3_int64 size) {
        return Real(f)->pMethods->xTruncate(Real(f), size);
      },
      [](sqlite3_file* f, int flags) {
        _instance->MaybeWait();
        return Real(f)->pMethods->xSync(Real(f), flags);
      },
      [](sqlite3_file* f, sqlite3_int64* size) {
        return Real(f)->pMethods->xFileSize(Real(f), size);
      },
      [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xLock(Real(f), lock); },
      [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xUnlock(Real(f), lock); },
      [](sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); },
      [](sqlite3_file* f, int op, void* arg) {
        return Real(f)->pMethods->xFileControl(Real(f), op, arg);
      },
      [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); },
      [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); },
      [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
      },
      [](sqlite3_file* f, int offset, int n, int flags) {
        return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
      },
      [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); },
      [](sqlite3_file* f, int deleteFlag) {
        return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
      },
      [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
        return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
      },
      [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
        return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
      },
  };

  sqlite3_vfs* _base;
  // SQLite keeps the address of this struct while it is registered, which is why the class cannot
  // be copied.
  sqlite3_vfs _vfs;
  const std::thread::id _owner = std::this_thread::get_id();
  mutable std::mutex _mutex;
  std::condition_variable _released;
  int _waiting = 0;
};

class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Names of parameterised tests contain a slash, as in
    // ReportsWaitForTheEndpointToComeBack/Answering503, which would turn into a subfolder.
    std::replace(name.begin(), name.end(), '/', '-');
    _folder = fs::temp_directory_path() /
              ("fingerfire-analytics-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(_folder);
    fs::create_directories(_folder);
    queueFile = _folder / "analytics.db";
  }
  void TearDown() override {
    // The world goes first so that the sink is done with the queue file before the folder is
    // deleted.
    world.reset();
    fs::remove_all(_folder);
  }

  /// A new run of the game: a fresh world whose sink uses the queue file.
  Analytics& Run(std::string endpoint, int batchSize = 20,
                 std::size_t maxReports = kMaxQueuedReports,
                 std::size_t maxBytes = kMaxQueuedBytes) {
    // Ends the previous run before the next opens the same queue file; the assignment below alone
    // would have both alive at once.
    world.reset();
    world = std::make_unique<World>();
    Analytics& analytics = world->Service<Analytics>();
    AnalyticsOptions options;
    options.queueFile = queueFile;
    options.endpointUrl = std::move(endpoint);
    options.batchSize = batchSize;
    // Short delays, from 20 ms up to 100 ms, let several retries fit into a test.
    options.retryDelay = 0.02f;
    options.maxRetryDelay = 0.1f;
    options.timeout = 2.0f;
    options.maxQueuedReports = maxReports;
    options.maxQueuedBytes = maxBytes;
    analytics.Configure(options);
    analytics.Initialize();
    return analytics;
  }

  /// The ids in the queue file, oldest first.
  std::vector<std::string> QueuedIds() const {
    std::vector<std::string> ids;
    sqlite3* db = nullptr;
    // A separate read-only connection looks at the file itself, past the sink. Callers end the
    // world first, so that the sink is no longer writing to it.
    sqlite3_open_v2(queueFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT id FROM reports ORDER BY seq", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
      ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ids;
  }

  fs::path queueFile;
  LogCapture log;
  std::unique_ptr<World> world;

 private:
  fs::path _folder;
};

TEST_F(AnalyticsTest, BatchesCarryEachReportOnceInOrder) {
  Endpoint endpoint;
  Analytics& analytics = Run(endpoint.Url(), 3);
  const std::int64_t before = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
  std::vector<std::string> ids;
  for (int i = 0; i < 7; ++i)
    ids.push_back(analytics.Report("levelStarted", {{"level", i}}));
  ASSERT_TRUE(analytics.Flush(5.0f));

  EXPECT_EQ(analytics.pendingCount(), 0u);
  EXPECT_THAT(endpoint.DeliveredIds(), ElementsAreArray(ids));
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
  int level = 0;
  for (const nlohmann::json& batch : endpoint.Batches()) {
    ASSERT_TRUE(batch.is_array());
    // Seven reports with a limit of 3 need at least three batches. The sender may start before all
    // are in, so just the upper bound of a batch is fixed.
    EXPECT_LE(batch.size(), 3u);
    for (const nlohmann::json& report : batch) {
      EXPECT_EQ(report["name"], "levelStarted");
      EXPECT_EQ(report["fields"], (nlohmann::json{{"level", level++}}));
      EXPECT_GE(report["time"].get<std::int64_t>(), before);
    }
  }
  EXPECT_EQ(log.Count(), 0u);

  // Acknowledged reports are gone from the disk too: the next run has nothing to send.
  EXPECT_EQ(Run("").pendingCount(), 0u);
}

struct Outage {
  const char* name;
  bool listening;  // answering 503 rather than not there at all
  const char* reason;
  friend void PrintTo(const Outage& outage, std::ostream* out) { *out << outage.name; }
};

class AnalyticsOutageTest : public AnalyticsTest, public ::testing::WithParamInterface<Outage> {};

TEST_P(AnalyticsOutageTest, ReportsWaitForTheEndpointToComeBack) {
  // The port is chosen in advance, so the URL is the same before and after the endpoint appears.
  const int port = test::FreeLoopbackPort();
  std::unique_ptr<Endpoint> endpoint;
  if (GetParam().listening) {
    endpoint = std::make_unique<Endpoint>(port);
    endpoint->answer = 503;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/events";
  Analytics& analytics = Run(url, 2);
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i)
    ids.push_back(analytics.Report("levelFailed", {}));
  if (endpoint) {
    // The first request and two more show that the sender goes on trying; nothing is acknowledged,
    // so all three reports stay pending.
    ASSERT_TRUE(WaitFor([&] { return endpoint->attempts() >= 3; })) << "no retries";
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // several refused attempts
  }
  world->Step(1.0f / 60.0f);
  EXPECT_EQ(analytics.pendingCount(), 3u);
  // Several attempts have failed by now, yet the outage is logged once.
  EXPECT_THAT(log.lines(),
              ElementsAre(::testing::Field(&LogLine::text, "Analytics could not send reports to " +
                                                               url + " (" + GetParam().reason +
                                                               "); keeping them and retrying")));

  if (endpoint) {
    endpoint->answer = 200;
  } else {
    endpoint = std::make_unique<Endpoint>(port);
  }
  ASSERT_TRUE(analytics.Flush(5.0f));
  EXPECT_THAT(endpoint->DeliveredIds(), ElementsAreArray(ids));
  EXPECT_TRUE(log.Has(LogLevel::Info, "Analytics is delivering reports again"));
}

// The Outage names become part of the test names, so they may hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Analytics, AnalyticsOutageTest,
                         ::testing::Values(Outage{"Answering503", true, "HTTP status 503"},
                                           Outage{"NotListening", false, "cannot connect"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyticsTest, ReportsOfAKilledProcessArriveOnTheNextRun) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // The fork comes before this test makes a world: a fork copies the calling thread alone, so a
  // sender running in the parent would be missing in the child.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child: queue reports offline, tell the parent each id once Report has returned, then
    // wait to be killed. It never returns into the test framework.
    ::close(pipeEnds[0]);
    World childWorld;
    Analytics& analytics = childWorld.Service<Analytics>();
    AnalyticsOptions offline;
    offline.queueFile = queueFile;
    analytics.Configure(offline);
    for (int i = 0; i < 5; ++i) {
      // The newline lets the parent tell a complete id from one cut off at the end of a read.
      const std::string line = analytics.Report("levelCompleted", {{"i", i}}) + "\n";
      if (::write(pipeEnds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        ::_exit(1);
      }
    }
    for (;;)
      ::pause();
  }
  ::close(pipeEnds[1]);
  std::string received;
  pollfd readable{pipeEnds[0], POLLIN, 0};
  // Ends with five full lines, when the pipe is closed by a dead child, or after 10 s without
  // data, so a child that fails cannot hang the test.
  while (std::count(received.begin(), received.end(), '\n') < 5 &&
         ::poll(&readable, 1, 10000) > 0) {
    char buffer[256];
    const ssize_t n = ::read(pipeEnds[0], buffer, sizeof(buffer));
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(pipeEnds[0]);
  // Proves that the child was ended by the signal and did not close its queue in the ordinary way.
  ASSERT_TRUE(WIFSIGNALED(status));
  std::vector<std::string> ids;
  for (std::size_t start = 0, end; (end = received.find('\n', start)) != std::string::npos;
       start = end + 1) {
    ids.push_back(received.substr(start, end - start));
  }
  ASSERT_EQ(ids.size(), 5u);

  Endpoint endpoint;
  Analytics& analytics = Run(endpoint.Url());
  EXPECT_EQ(analytics.pendingCount(), 5u);
  ASSERT_TRUE(analytics.Flush(5.0f));
  EXPECT_THAT(endpoint.DeliveredIds(), ElementsAreArray(ids));
}

TEST_F(AnalyticsTest, OfflineKeepsEveryReportAcrossRuns) {
  Analytics& analytics = Run("");
  analytics.Report("levelStarted", {{"level", 0}});
  analytics.Report("gameplayStarted");
  EXPECT_FALSE(analytics.Flush(0.1f));
  EXPECT_EQ(analytics.pendingCount(), 2u);
  EXPECT_EQ(Run("").pendingCount(), 2u);
  EXPECT_EQ(log.Count(), 0u);
}

TEST_F(AnalyticsTest, WorldEndingMidSendKeepsTheReportsQueued) {
  Endpoint endpoint;
  endpoint.hold = true;
  Analytics& analytics = Run(endpoint.Url());
  analytics.Report("levelCompleted");
  // The world must end while the request is out: it has arrived, but no answer has gone back, so
  // the report may not leave the queue.
  ASSERT_TRUE(WaitFor([&] { return endpoint.arrived == 1; }));
  world.reset();
  endpoint.Stop();
  EXPECT_EQ(Run("").pendingCount(), 1u);
}

TEST_F(AnalyticsTest, DamagedQueueIsSetAsideAndANewQueueStarts) {
  const struct {
    const char* name;
    std::function<void()> damage;
    const char* reason;
  } cases[] = {
      {"not a database",
       [&] { std::ofstream(queueFile, std::ios::binary) << "these are not the reports"; },
       "not a SQLite database"},
      {"another program's database",
       [&] {
         sqlite3* db = nullptr;
         sqlite3_open(queueFile.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE scores (player TEXT)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       "a foreign SQLite database without a reports table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world.reset();
    log.Clear();
    // Also clears what the previous case set aside, so exactly one such file can be expected. The
    // world is ended before, as its sink still uses the queue in this folder.
    for (const auto& entry : fs::directory_iterator(queueFile.parent_path()))
      fs::remove(entry.path());
    c.damage();
    // Read before Run, to show that the file is moved aside byte for byte.
    const std::string damaged = ReadBytes(queueFile);

    Analytics& analytics = Run("");
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(queueFile.parent_path())) {
      if (entry.path().filename().string().starts_with("analytics.db.damaged-")) {
        aside.push_back(entry.path());
      }
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(aside[0]), damaged);
    EXPECT_THAT(log.lines(),
                ElementsAre(::testing::Field(
                    &LogLine::text, "Analytics queue " + queueFile.string() + " is unreadable (" +
                                        c.reason + "); moved it to " + aside[0].string() +
                                        " and started a new queue")));
    EXPECT_FALSE(analytics.Report("levelStarted").empty());
    EXPECT_EQ(analytics.pendingCount(), 1u);
  }
}

TEST_F(AnalyticsTest, RefusedReportsAreNotQueued) {
  Analytics& analytics = Run("");
  const struct {
    std::string name;
    // A braced list such as {1, 2} builds a JSON array, so the last row covers a container that is
    // not an object.
    nlohmann::json fields;
    const char* line;
  } cases[] = {
      {"", {}, "Analytics refused a report without a name"},
      {"levelStarted", 3,
       "Analytics refused report \"levelStarted\": its fields are not a JSON object"},
      {"levelStarted",
       {1, 2},
       "Analytics refused report \"levelStarted\": its fields are not a JSON object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    log.Clear();
    EXPECT_EQ(analytics.Report(c.name, c.fields), "");
    EXPECT_THAT(log.lines(), ElementsAre(::testing::Field(&LogLine::text, c.line)));
  }
  EXPECT_EQ(analytics.pendingCount(), 0u);
  EXPECT_FALSE(analytics.Report("gameplayStarted", nullptr).empty());  // null fields count as {}
}

// The game's thread must never wait for the sender: neither for a slow server nor for the disk
// under the sender's own work on the queue.
TEST_F(AnalyticsTest, ReportAndUpdateDoNotWaitForASlowServer) {
  Endpoint endpoint;
  endpoint.hold = true;
  Analytics& analytics = Run(endpoint.Url());
  const std::string first = analytics.Report("levelStarted");
  ASSERT_TRUE(WaitFor([&] { return endpoint.arrived == 1; }));

  const std::string second = analytics.Report("levelCompleted");
  analytics.RunStage(*world, FrameStage::Input);
  EXPECT_EQ(endpoint.arrived, 1);  // returned while the server still holds the first request
  EXPECT_FALSE(second.empty());
  EXPECT_EQ(analytics.pendingCount(), 2u);

  // Cleared before Release, or the request with the second report would be held in its turn.
  endpoint.hold = false;
  endpoint.Release();
  ASSERT_TRUE(analytics.Flush(5.0f));
  EXPECT_THAT(endpoint.DeliveredIds(), ElementsAre(first, second));
}

TEST_F(AnalyticsTest, ReportDoesNotWaitForTheSendersDiskWork) {
  // Made before Run so that the queue is opened through it, and on this thread, which is then
  // exempt from the wait.
  SlowDiskForOtherThreads disk;
  Endpoint endpoint;
  Analytics& analytics = Run(endpoint.Url(), 1);
  // Set after Run, so that the set-up of the queue is not held.
  disk.hold = true;
  const std::string first = analytics.Report("levelStarted");
  // The sender has the first report acknowledged and is stuck on the disk with it.
  ASSERT_TRUE(WaitFor([&] { return disk.holding(); }));

  const std::string second = analytics.Report("levelCompleted");
  analytics.RunStage(*world, FrameStage::Input);
  EXPECT_TRUE(disk.holding());  // returned while the sender still waits on the disk
  EXPECT_FALSE(second.empty());

  disk.Release();
  ASSERT_TRUE(analytics.Flush(5.0f));
  EXPECT_THAT(endpoint.DeliveredIds(), ElementsAre(first, second));
  // Closes the queue before it is read back, and before `disk` unregisters its VFS at the end of
  // the test.
  world.reset();
  EXPECT_EQ(QueuedIds(), std::vector<std::string>{});
  EXPECT_EQ(log.Count(), 0u);
}

// Each report below counts 32 (id) + 1 (name) + its fields' text towards the byte bound.
TEST_F(AnalyticsTest, AFullQueueDropsItsOldestReportsWithOneLine) {
  const std::string small = "{}";                                        // 35 bytes
  // The text has 6 + 52 + 2 = 60 characters; id and name add 33.
  const std::string large = "{\"x\":\"" + std::string(52, 'x') + "\"}";  // 93 bytes
  const struct {
    const char* what;
    std::size_t maxReports;
    // The bound is inclusive: three small reports take 105 bytes and fit into 105, while a bound
    // of 104 drops one.
    std::size_t maxBytes;
    std::vector<std::string> fields;  // reported in turn
    // With a bound of 130, three small reports hold 105 bytes; adding 93 gives 198, so two go (198
    // - 70 = 128). A report that exceeds the bound by itself is refused and pushes nothing out.
    std::vector<int> kept;            // indices into fields, oldest first
    // The first drop is logged when it happens; later ones are added up and logged when the world
    // ends. Five reports for two places give one line for the first drop and one for the 2 after
    // it.
    std::vector<std::string> lines;
  } cases[] = {
      {"under both bounds", 3, 1000, {small, small, small}, {0, 1, 2}, {}},
      {"one past the count",
       3,
       1000,
       {small, small, small, small},
       {1, 2, 3},
       {"Analytics queue is full (3 reports or 1000 bytes); dropped the oldest 1 report to make "
        "room"}},
      {"further drops are counted at the end",
       2,
       1000,
       {small, small, small, small, small},
       {3, 4},
       {"Analytics queue is full (2 reports or 1000 bytes); dropped the oldest 1 report to make "
        "room",
        "Analytics dropped 2 more of its oldest queued reports this run to stay within its "
        "bounds"}},
      {"one past the bytes", 10, 105, {small, small, small}, {0, 1, 2}, {}},
      {"past the bytes",
       10,
       104,
       {small, small, small},
       {1, 2},
       {"Analytics queue is full (10 reports or 104 bytes); dropped the oldest 1 report to make "
        "room"}},
      {"a large report takes the room of several",
       10,
       130,
       {small, small, small, large},
       {2, 3},
       {"Analytics queue is full (10 reports or 130 bytes); dropped the oldest 2 reports to make "
        "room"}},
      {"a report larger than the bound is refused",
       10,
       92,
       {small, large, small},
       {0, 2},
       {"Analytics could not queue report \"r\" (93 bytes, more than the queue's bound of 92)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    world.reset();
    fs::remove(queueFile);
    log.Clear();
    // Without an endpoint no report leaves by being sent, so what is missing was dropped or
    // refused.
    Analytics& analytics = Run("", 20, c.maxReports, c.maxBytes);
    std::vector<std::string> ids;
    for (const std::string& fields : c.fields)
      ids.push_back(analytics.Report("r", nlohmann::json::parse(fields)));
    std::vector<std::string> kept;
    for (int index : c.kept)
      kept.push_back(ids[static_cast<std::size_t>(index)]);
    EXPECT_EQ(analytics.pendingCount(), kept.size());
    // Needed before both comparisons: it closes the file and brings out the line with the count of
    // further drops.
    world.reset();
    EXPECT_EQ(QueuedIds(), kept);
    std::vector<std::string> lines;
    for (const LogLine& line : log.lines())
      lines.push_back(line.text);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(AnalyticsTest, AQueueLeftOverItsBoundsLosesItsOldestReportsAtOpen) {
  Analytics& first = Run("");
  std::vector<std::string> ids;
  for (int i = 0; i < 5; ++i)
    ids.push_back(first.Report("levelStarted", {{"level", i}}));
  world.reset();

  Endpoint endpoint;
  // Each report takes 32 + 12 + 11 = 55 bytes, 275 for all five, so the limit of 2 reports decides
  // and not the 1000 bytes. Three go, and ids[3] and ids[4] are left.
  Analytics& analytics = Run(endpoint.Url(), 20, 2, 1000);
  EXPECT_TRUE(log.Has(LogLevel::Warning,
                      "Analytics queue held more than 2 reports and 1000 bytes; dropped the "
                      "oldest 3 reports"));
  EXPECT_EQ(log.Count(), 1u);
  ASSERT_TRUE(analytics.Flush(5.0f));
  EXPECT_THAT(endpoint.DeliveredIds(), ElementsAre(ids[3], ids[4]));
}

}  // namespace
}  // namespace engine
