// The three stores of the data folder (preferences, remote settings cache, analytics queue) meet
// the damage a disk, a crash or a careless copy leaves behind: each damaged file is set aside with
// its bytes as found and one error line, and the store starts again from its defaults. A torn
// journal next to a good store is no damage: what was committed is kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/scene/World.h"
#include "engine/services/Analytics.h"
#include "engine/services/RemoteSettings.h"
#include "tests/support/FileBytes.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr char kDefaults[] = R"({"fromDefaults": 1})";
constexpr std::size_t kSqlitePage = 4096;

using testsupport::ReadBytes;
using testsupport::WriteBytes;

AnalyticsOptions QueueAt(const fs::path& file) {
  AnalyticsOptions options;
  options.queueFile = file;
  return options;
}

// The set-aside stores, without the journals that moved along with them.
std::vector<fs::path> SetAsideFiles(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".damaged-") != std::string::npos && !name.ends_with("-wal") &&
        !name.ends_with("-shm")) {
      found.push_back(entry.path());
    }
  }
  return found;
}

enum class Store { Preferences, RemoteCache, AnalyticsQueue };

// Opens one store the way the game's start-up does and says what it found.
struct Opened {
  bool servesDefaults = false;  // nothing of an earlier run is visible
  bool keptNewWrite = false;    // a write made by an earlier open of this test is there
};

class Stores {
 public:
  explicit Stores(const fs::path& folder)
      : preferences(folder / "preferences.db"),
        cache(folder / "remote_settings_cache.json"),
        defaults(folder / "remote_defaults.json"),
        queue(folder / "analytics.db") {
    WriteBytes(defaults, kDefaults);
  }

  const fs::path& FileOf(Store store) const {
    switch (store) {
      case Store::Preferences:
        return preferences;
      case Store::RemoteCache:
        return cache;
      case Store::AnalyticsQueue:
        break;
    }
    return queue;
  }

  // What a healthy run leaves: enough content for a few SQLite pages.
  void MakeHealthy(Store store) const {
    switch (store) {
      case Store::Preferences: {
        auto prefs = Preferences::Open(preferences);
        for (int i = 0; i < 200; ++i)
          prefs->SetString("old" + std::to_string(i), std::string(64, 'v'));
        return;
      }
      case Store::RemoteCache:
        WriteBytes(cache, R"({"fromCache": 2, "padding": ")" + std::string(8000, 'p') + "\"}");
        return;
      case Store::AnalyticsQueue: {
        World world;
        Analytics& analytics = world.Service<Analytics>();
        analytics.Configure(QueueAt(queue));
        for (int i = 0; i < 100; ++i)
          analytics.Report("old", {{"padding", std::string(64, 'q')}});
        return;
      }
    }
  }

  // Opens `store`; with `write`, also stores something a later open must find.
  Opened Open(Store store, bool write) const {
    Opened opened;
    switch (store) {
      case Store::Preferences: {
        auto prefs = Preferences::Open(preferences);
        opened.servesDefaults = !prefs->HasKey("old0");
        opened.keptNewWrite = prefs->GetInt("new") == 1;
        if (write) prefs->SetInt("new", 1);
        break;
      }
      case Store::RemoteCache: {
        World world;
        RemoteSettings& settings = world.Service<RemoteSettings>();
        settings.Configure({"", 1.0f, cache, defaults});
        settings.FetchConfigs(nullptr, nullptr);
        world.Step(1.0f / 60.0f);
        opened.servesDefaults = !settings.isFetching() &&
                                settings.origin() == ConfigOrigin::Default &&
                                settings.GetInt("fromDefaults", 0) == 1;
        // Only a fetch from the server writes the cache: the write to keep is having none.
        opened.keptNewWrite = !fs::exists(cache);
        break;
      }
      case Store::AnalyticsQueue: {
        World world;
        Analytics& analytics = world.Service<Analytics>();
        analytics.Configure(QueueAt(queue));
        analytics.Initialize();
        opened.servesDefaults = analytics.pendingCount() == 0;
        opened.keptNewWrite = analytics.pendingCount() == 1;
        if (write) analytics.Report("new");
        break;
      }
    }
    return opened;
  }

  fs::path preferences;
  fs::path cache;
  fs::path defaults;
  fs::path queue;
};

struct Damage {
  const char* name;
  Store store;
  void (*apply)(const fs::path& file);
  // The reason the error line gives, in the store's wording.
  const char* reason;
};

void Truncate(const fs::path& file) {
  fs::resize_file(file, fs::file_size(file) / 2);
}

void ZeroFill(const fs::path& file) {
  WriteBytes(file, std::string(fs::file_size(file), '\0'));
}

// The first page cut short: the header survives, the rest of the store does not.
void KeepHeaderOnly(const fs::path& file) {
  fs::resize_file(file, 100);
}

// A torn write of one page in the middle of the store.
void ZeroSecondPage(const fs::path& file) {
  std::string bytes = ReadBytes(file);
  ASSERT_GT(bytes.size(), 3 * kSqlitePage);
  std::fill_n(bytes.begin() + kSqlitePage, kSqlitePage, '\0');
  WriteBytes(file, bytes);
}

void Empty(const fs::path& file) {
  WriteBytes(file, "");
}

void MakeOversized(const fs::path& file) {
  WriteBytes(file, R"({"fromCache": ")" + std::string(2u << 20, 'x') + "\"}");
}

void BreakUtf8(const fs::path& file) {
  WriteBytes(file, "{\"fromCache\": \"\xff\xfe\"}");
}

// Cases the stores' own tests leave out (those cover foreign databases, plain garbage, a
// truncated preferences store and a half-written cache).
const Damage kDamages[] = {
    {"PreferencesZeroFilled", Store::Preferences, ZeroFill, "not a SQLite database"},
    {"PreferencesHeaderOnly", Store::Preferences, KeepHeaderOnly, nullptr},
    {"PreferencesTornPage", Store::Preferences, ZeroSecondPage, nullptr},
    {"RemoteCacheZeroFilled", Store::RemoteCache, ZeroFill, "is not valid JSON (error at byte 1)"},
    {"RemoteCacheTruncated", Store::RemoteCache, Truncate,
     "is not valid JSON (error at byte 4016)"},
    {"RemoteCacheEmpty", Store::RemoteCache, Empty, "is not valid JSON (error at byte 1)"},
    {"RemoteCacheOversized", Store::RemoteCache, MakeOversized, "is larger than 1048576 bytes"},
    {"RemoteCacheBrokenUtf8", Store::RemoteCache, BreakUtf8,
     "is not valid JSON (error at byte 16)"},
    {"AnalyticsQueueTruncated", Store::AnalyticsQueue, Truncate, nullptr},
    {"AnalyticsQueueZeroFilled", Store::AnalyticsQueue, ZeroFill, "not a SQLite database"},
    {"AnalyticsQueueHeaderOnly", Store::AnalyticsQueue, KeepHeaderOnly, nullptr},
    {"AnalyticsQueueTornPage", Store::AnalyticsQueue, ZeroSecondPage, nullptr},
};

// The head and tail of each store's set-aside line, around the reason.
std::string LineHead(Store store, const fs::path& file) {
  switch (store) {
    case Store::Preferences:
      return "Preferences store " + file.string() + " is unreadable (";
    case Store::RemoteCache:
      return "Remote settings cache " + file.string() + " ";
    case Store::AnalyticsQueue:
      break;
  }
  return "Analytics queue " + file.string() + " is unreadable (";
}

std::string LineTail(Store store, const fs::path& aside) {
  switch (store) {
    case Store::Preferences:
      return "); moved it to " + aside.string() + " and started empty";
    case Store::RemoteCache:
      return "; moved it to " + aside.string() + " and using the defaults";
    case Store::AnalyticsQueue:
      break;
  }
  return "); moved it to " + aside.string() + " and started a new queue";
}

class DamagedFilesTest : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("fingerfire-damaged-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path folder;
};

TEST_P(DamagedFilesTest, DamagedFileIsSetAsideAsFoundAndTheStoreStartsFromItsDefaults) {
  const Damage& damage = GetParam();
  const Stores stores(folder);
  const fs::path file = stores.FileOf(damage.store);
  stores.MakeHealthy(damage.store);
  damage.apply(file);
  const std::string damaged = ReadBytes(file);

  LogCapture log;
  const Opened first = stores.Open(damage.store, /*write=*/true);
  EXPECT_TRUE(first.servesDefaults);
  const std::vector<fs::path> aside = SetAsideFiles(folder);
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadBytes(aside[0]), damaged) << "the bytes set aside are the bytes found";
  ASSERT_EQ(log.Count(), 1u);
  const std::string& line = log.lines()[0].text;
  EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
  const std::string head = LineHead(damage.store, file);
  const std::string tail = LineTail(damage.store, aside[0]);
  if (damage.reason != nullptr) {
    EXPECT_EQ(line, head + damage.reason + tail);
  } else {  // SQLite's own wording
    EXPECT_TRUE(line.starts_with(head) && line.ends_with(tail)) << line;
  }

  // The next start finds a healthy store holding what this one wrote, and says nothing.
  log.Clear();
  const Opened second = stores.Open(damage.store, /*write=*/false);
  EXPECT_TRUE(second.keptNewWrite);
  EXPECT_EQ(log.Count(), 0u) << log.lines()[0].text;
  EXPECT_EQ(SetAsideFiles(folder).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(, DamagedFilesTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// A crash mid-commit leaves a journal whose last frame is torn: SQLite ignores the torn frame, so
// everything committed before it survives and nothing is set aside.
TEST(DamagedJournalTest, TornJournalTailKeepsEveryCommittedWrite) {
  const fs::path folder =
      fs::temp_directory_path() / ("fingerfire-torn-journal-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "crashed");
  const Stores live(folder);
  const Stores crashed(folder / "crashed");
  // Copies of the files while the store is open: what the disk holds at a crash.
  const auto snapshot = [](const fs::path& from, const fs::path& to) {
    for (const char* suffix : {"", "-wal"}) {
      fs::copy_file(from.string() + suffix, to.string() + suffix,
                    fs::copy_options::overwrite_existing);
    }
    std::ofstream(to.string() + "-wal", std::ios::binary | std::ios::app)
        << std::string(1000, '\x5a');
  };
  {
    auto prefs = Preferences::Open(live.preferences);
    for (int i = 0; i < 20; ++i)
      prefs->SetInt("level" + std::to_string(i), i);
    snapshot(live.preferences, crashed.preferences);
  }
  {
    World world;
    Analytics& analytics = world.Service<Analytics>();
    analytics.Configure(QueueAt(live.queue));
    for (int i = 0; i < 20; ++i)
      analytics.Report("levelStarted");
    snapshot(live.queue, crashed.queue);
  }

  LogCapture log;
  auto prefs = Preferences::Open(crashed.preferences);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(prefs->GetInt("level" + std::to_string(i), -1), i);
  World world;
  Analytics& analytics = world.Service<Analytics>();
  analytics.Configure(QueueAt(crashed.queue));
  analytics.Initialize();
  EXPECT_EQ(analytics.pendingCount(), 20u);
  EXPECT_EQ(log.Count(), 0u);
  EXPECT_TRUE(SetAsideFiles(folder / "crashed").empty());
  fs::remove_all(folder);
}

}  // namespace
}  // namespace engine
