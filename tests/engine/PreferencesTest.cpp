/*
 * Checks the Preferences store, which keeps typed values under string keys in a SQLite file. Most
 * tests write through one store, close it and open the file again, so what they read must have
 * come from disk. Others damage, lock or fill the file through a second raw connection and check
 * both what the store still offers and the exact error it logs. A damaged or foreign file is
 * renamed and replaced by an empty store, while a locked one is left alone and the run goes on in
 * memory.
 */
#include "engine/core/Preferences.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>
#include <cctype>

#include <bit>
#include <climits>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "tests/support/FileBytes.h"

namespace engine {
namespace {

// "prefs.db.damaged-YYYYMMDD-HHMMSS" (std::regex trips a compiler warning under the sanitizers).
bool IsDamagedName(const std::string& name) {
  const std::string prefix = "prefs.db.damaged-";
  // The stamp is 15 characters long: eight for the date, a dash and six for the time.
  if (name.size() != prefix.size() + 15 || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const bool dash = i == prefix.size() + 8;
    // isdigit is undefined for negative values, which a plain char can hold, hence the cast.
    if (dash ? name[i] != '-' : !std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

namespace fs = std::filesystem;

using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Appends to the whole name and keeps the extension, so prefs.db with -wal gives prefs.db-wal, the
// name SQLite uses for its write-ahead journal.
fs::path WithSuffix(fs::path file, std::string_view suffix) {
  file += suffix;
  return file;
}

// Another program's connection to the same file.
class RawConnection {
 public:
  explicit RawConnection(const fs::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &_db), SQLITE_OK);
  }
  ~RawConnection() { sqlite3_close(_db); }
  /// Leaves the journal unfolded at close, as a crash would.
  void KeepJournalOnClose() {
    EXPECT_EQ(sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
  }
  void Exec(const char* sql) {
    char* error = nullptr;
    // SQLite allocates the message on failure and leaves the pointer null on success; sqlite3_free
    // accepts both.
    EXPECT_EQ(sqlite3_exec(_db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
    sqlite3_free(error);
  }

 private:
  sqlite3* _db = nullptr;
};

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Names of parameterised tests contain a slash, which would otherwise split the folder name in
    // two.
    for (char& c : name) {
      c = c == '/' ? '_' : c;
    }
    // The test name and process id keep tests that run in parallel out of each other's files. Any
    // folder left by an earlier run under the same name is cleared first.
    _dir =
        fs::temp_directory_path() / ("fingerfire-prefs-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(_dir);
    fs::create_directories(_dir);
    _file = _dir / "prefs.db";
  }
  void TearDown() override {
    // With an error code the removal cannot throw, so a failed cleanup does not fail the test.
    std::error_code ec;
    fs::remove_all(_dir, ec);
  }

  // Builds the full error line expected when a store is set aside, for the cases where the reason
  // is known word for word.
  std::string Unreadable(const fs::path& aside, std::string_view reason) const {
    return "Preferences store " + _file.string() + " is unreadable (" + std::string(reason) +
           "); moved it to " + aside.string() + " and started empty";
  }

  fs::path _dir;
  fs::path _file;
};

TEST_F(PreferencesTest, ValuesOfEveryTypeSurviveReopen) {
  const std::vector<std::pair<std::string, int>> ints = {
      {"min", INT_MIN}, {"max", INT_MAX}, {"zero", 0}, {"minus one", -1}};
  const std::vector<std::pair<std::string, float>> floats = {
      {"tenth", 0.1f},
      {"negative zero", -0.0f},
      {"denormal", std::numeric_limits<float>::denorm_min()},
      {"largest", std::numeric_limits<float>::max()},
      {"minus infinity", -std::numeric_limits<float>::infinity()},
      {"nan with payload", std::bit_cast<float>(0x7fc01234u)}};
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"empty", ""},
      {"unicode", "Zo\u00eb \u270b \u6307"},
      {"quotes", "it's \"so\"; DROP TABLE preferences;--"},
      {"newline", "a\nb"},
      {"long", std::string(200000, 'x')}};
  // Keys that break SQL built from strings, or fixed-size buffers.
  const std::vector<std::string> oddKeys = {"a'b\"c", "'); DELETE FROM preferences; --",
                                            std::string(10000, 'k'), "\u043a\u043b\u044e\u0447"};
  {
    // The store lives in this block and closes at its end, so the checks below read what reached
    // the file.
    auto prefs = Preferences::Open(_file);
    for (const auto& [key, value] : ints) {
      prefs->SetInt(key, value);
    }
    for (const auto& [key, value] : floats) {
      prefs->SetFloat(key, value);
    }
    for (const auto& [key, value] : strings) {
      prefs->SetString(key, value);
    }
    for (std::size_t i = 0; i < oddKeys.size(); ++i) {
      prefs->SetInt(oddKeys[i], static_cast<int>(i));
    }
    // A default-constructed view has no data pointer at all.
    prefs->SetInt(std::string_view(), 42);
    prefs->SetString("null view", std::string_view());
  }

  LogCapture capture;
  auto prefs = Preferences::Open(_file);
  EXPECT_EQ(capture.Count(), 0u);
  for (const auto& [key, value] : ints) {
    // The default of 5 is not among the stored values, so a lost key cannot pass for a found one.
    EXPECT_EQ(prefs->GetInt(key, 5), value) << key;
  }
  for (const auto& [key, value] : floats) {
    // Compares bits, because a NaN never equals itself and negative zero equals zero, so a plain
    // comparison would fail on the first and miss a lost sign on the second.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(prefs->GetFloat(key, 5.0f)),
              std::bit_cast<std::uint32_t>(value))
        << key;
  }
  for (const auto& [key, value] : strings) {
    EXPECT_EQ(prefs->GetString(key, "-"), value) << key;
  }
  for (std::size_t i = 0; i < oddKeys.size(); ++i) {
    EXPECT_EQ(prefs->GetInt(oddKeys[i], -1), static_cast<int>(i)) << oddKeys[i].substr(0, 20);
  }
  // A view without data and an empty literal name the same key.
  EXPECT_EQ(prefs->GetInt("", -1), 42);
  EXPECT_TRUE(prefs->HasKey("null view"));
  EXPECT_EQ(prefs->GetString("null view", "-"), "");
}

TEST_F(PreferencesTest, AbsentAndMistypedKeysGiveTheDefault) {
  auto prefs = Preferences::Open(_file);
  prefs->SetInt("int", 5);
  prefs->SetFloat("float", 2.5f);
  prefs->SetString("string", "text");
  prefs->SetInt("was int", 1);
  // Writing under another type replaces the value, so the key no longer answers as an int.
  prefs->SetString("was int", "now text");

  // The first pass reads the store that did the writing, the second a store loaded from the file;
  // both must answer alike.
  for (bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "reopened" : "as written");
    if (reopened) {
      // Closes the old store first. Assignment alone would open the second one while the first
      // still had the file.
      prefs.reset();
      prefs = Preferences::Open(_file);
    }
    // Values are not converted between types: asking for the float 2.5 as an int gives the default
    // of -7, the same as for an absent key.
    for (const char* key : {"float", "string", "was int", "absent"}) {
      EXPECT_EQ(prefs->GetInt(key, -7), -7) << key;
    }
    for (const char* key : {"int", "string", "absent"}) {
      EXPECT_EQ(prefs->GetFloat(key, 9.5f), 9.5f) << key;
    }
    for (const char* key : {"int", "float", "absent"}) {
      EXPECT_EQ(prefs->GetString(key, "fallback"), "fallback") << key;
    }
    EXPECT_EQ(prefs->GetInt("absent"), 0);
    EXPECT_EQ(prefs->GetFloat("absent"), 0.0f);
    EXPECT_EQ(prefs->GetString("absent"), "");
    EXPECT_EQ(prefs->GetString("was int"), "now text");
    EXPECT_TRUE(prefs->HasKey("int") && prefs->HasKey("float") && prefs->HasKey("string"));
    EXPECT_FALSE(prefs->HasKey("absent"));
  }
}

TEST_F(PreferencesTest, DeletesSurviveReopen) {
  {
    auto prefs = Preferences::Open(_file);
    prefs->SetInt("a", 1);
    prefs->SetFloat("b", 2.0f);
    prefs->SetString("c", "3");
    prefs->DeleteKey("b");
    // Deleting a key that was never set does no harm.
    prefs->DeleteKey("never set");
    EXPECT_FALSE(prefs->HasKey("b"));
  }
  {
    auto prefs = Preferences::Open(_file);
    EXPECT_EQ(prefs->GetInt("a"), 1);
    EXPECT_FALSE(prefs->HasKey("b"));
    EXPECT_EQ(prefs->GetString("c"), "3");
    prefs->DeleteAll();
    EXPECT_FALSE(prefs->HasKey("a") || prefs->HasKey("c"));
  }
  auto prefs = Preferences::Open(_file);
  EXPECT_FALSE(prefs->HasKey("a") || prefs->HasKey("c"));
  // The store must still take writes after DeleteAll.
  prefs->SetInt("a", 4);
  EXPECT_EQ(prefs->GetInt("a"), 4);
}

using PreferencesDeathTest = PreferencesTest;

TEST_F(PreferencesDeathTest, WritesAreOnDiskWhenTheCallReturns) {
  // Saved and closed before the child process starts, so the child has a key on disk to delete.
  Preferences::Open(_file)->SetInt("gone", 1);
  // The child kills itself with SIGKILL, so no destructor or exit handler gets to run. What the
  // parent then finds can only have been written by the calls themselves.
  EXPECT_EXIT(
      {
        auto prefs = Preferences::Open(_file);
        prefs->SetInt("coins", 7);
        prefs->SetString("name", "Ada");
        prefs->DeleteKey("gone");
        std::raise(SIGKILL);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  auto prefs = Preferences::Open(_file);
  EXPECT_EQ(prefs->GetInt("coins"), 7);
  EXPECT_EQ(prefs->GetString("name"), "Ada");
  EXPECT_FALSE(prefs->HasKey("gone"));
}

TEST_F(PreferencesTest, FailedWritesLogTheKeyAndKeepTheOldValue) {
  Preferences::Open(_file)->SetInt("coins", 7);
  // Opened before the other connection takes its lock, so the opening succeeds and just the writes
  // fail.
  auto prefs = Preferences::Open(_file);
  {
    RawConnection other(_file);
    other.Exec("BEGIN IMMEDIATE");  // holds the write lock, as a second game instance could
    LogCapture capture;
    EXPECT_FALSE(prefs->writeFailed());
    prefs->SetInt("coins", 8);
    EXPECT_TRUE(prefs->writeFailed());
    prefs->SetString("coins", "eight");
    prefs->DeleteKey("coins");
    prefs->DeleteAll();
    const std::string tail = " in " + _file.string() + " (database is locked); nothing changed";
    // Both failed saves log the same line, so the count is what shows that SetString reported its
    // failure as well as SetInt.
    EXPECT_EQ(capture.Count(LogLevel::Error), 4u);
    EXPECT_TRUE(capture.Has(LogLevel::Error, "Preferences could not save \"coins\"" + tail));
    EXPECT_TRUE(capture.Has(LogLevel::Error, "Preferences could not delete \"coins\"" + tail));
    EXPECT_TRUE(capture.Has(LogLevel::Error, "Preferences could not delete all keys" + tail));
    // A failed write must not show up in reads either: the value stays 7, as in the file, and not
    // 8.
    EXPECT_EQ(prefs->GetInt("coins"), 7);
    other.Exec("ROLLBACK");
  }
  prefs->SetInt("coins", 9);  // the statements still work once the lock is gone
  EXPECT_TRUE(prefs->writeFailed()) << "a later success does not undo an earlier loss";
  prefs.reset();
  EXPECT_EQ(Preferences::Open(_file)->GetInt("coins"), 9);
}

struct DamageCase {
  const char* name;
  void (*make)(const fs::path& file);
  const char* reason;  // null where the wording is SQLite's own
};

class PreferencesDamageTest : public PreferencesTest,
                              public ::testing::WithParamInterface<DamageCase> {};

TEST_P(PreferencesDamageTest, FileIsSetAsideWithItsJournalAndAnEmptyStoreReplacesIt) {
  GetParam().make(_file);
  const fs::path journal = WithSuffix(_file, "-wal");
  // Gives every case a journal beside the file, so the move of both can be checked even where the
  // maker left none.
  if (!fs::exists(journal)) WriteBytes(journal, "stale journal");
  // The bytes are taken before Open, which renames the files.
  const std::string original = ReadBytes(_file);
  const std::string originalJournal = ReadBytes(journal);

  LogCapture capture;
  auto prefs = Preferences::Open(_file);
  const fs::path aside = prefs->setAsidePath();
  ASSERT_EQ(aside.parent_path(), _dir);
  EXPECT_TRUE(IsDamagedName(aside.filename().string())) << aside;
  ASSERT_EQ(capture.Count(LogLevel::Error), 1u);
  const std::string& line = capture.lines().front().text;
  if (GetParam().reason != nullptr) {
    EXPECT_EQ(line, Unreadable(aside, GetParam().reason));
  } else {
    const std::string head = "Preferences store " + _file.string() + " is unreadable (";
    const std::string tail = "); moved it to " + aside.string() + " and started empty";
    EXPECT_TRUE(line.starts_with(head) && line.ends_with(tail)) << line;
  }

  EXPECT_EQ(prefs->path(), _file);
  // The truncated store held this key; nothing from the old file may leak into the new one.
  EXPECT_FALSE(prefs->HasKey("key0"));
  prefs->SetInt("after", 1);
  prefs.reset();
  capture.Clear();
  prefs = Preferences::Open(_file);
  EXPECT_EQ(capture.Count(), 0u);
  // The path tells of this opening alone, so a clean reopen reports none.
  EXPECT_TRUE(prefs->setAsidePath().empty());
  EXPECT_EQ(prefs->GetInt("after"), 1);
  EXPECT_FALSE(prefs->HasKey("key0"));
  // Checked last, after the new store has been written, closed and reopened, so none of that may
  // touch the files set aside.
  EXPECT_EQ(ReadBytes(aside), original);
  EXPECT_EQ(ReadBytes(WithSuffix(aside, "-wal")), originalJournal);
}

void MakeGarbage(const fs::path& file) {
  // Plain text without SQLite's header, which gives a fixed reason in the log.
  WriteBytes(file, "player=Ada\ncoins=12\n");
}

void MakeSqliteHeaderOverGarbage(const fs::path& file) {
  // The length of 16 keeps the null that ends the header; without it the string would stop at 15.
  // With the 4080 bytes of filler this makes 4096 in all.
  WriteBytes(file, std::string("SQLite format 3\0", 16) + std::string(4080, '\x5a'));
}

void MakeTruncatedStore(const fs::path& file) {
  {
    auto prefs = Preferences::Open(file);
    // The values alone come to 12,800 bytes, so the database spans several pages. Cutting the
    // closed file in half then keeps a valid header but loses pages that it refers to.
    for (int i = 0; i < 200; ++i) {
      prefs->SetString("key" + std::to_string(i), std::string(64, 'v'));
    }
  }
  fs::resize_file(file, fs::file_size(file) / 2);
}

void MakeForeignDatabase(const fs::path& file) {
  // A sound database that belongs to something else. The temporary connection closes at the end of
  // the statement, before the test opens the file.
  RawConnection(file).Exec(
      "CREATE TABLE scores (player TEXT, points INTEGER); INSERT INTO scores VALUES ('Ada', 12)");
}

// Closing this one must not fold the journal into the file: the bytes set aside stay as found.
void MakeForeignDatabaseWithUnfoldedJournal(const fs::path& file) {
  RawConnection db(file);
  // In this mode new rows go to the -wal file first, so the insert below is still in the journal
  // when the connection closes.
  db.Exec("PRAGMA journal_mode=WAL; CREATE TABLE scores (player TEXT, points INTEGER)");
  db.Exec("INSERT INTO scores VALUES ('Ada', 12)");
  // Has to come before the close: the last connection to leave would otherwise fold the journal in
  // and delete it.
  db.KeepJournalOnClose();
}

void MakeForeignPreferencesTable(const fs::path& file) {
  // The table has the right name but other columns, so looking for the name alone would accept it.
  RawConnection(file).Exec(
      "CREATE TABLE preferences (name TEXT, data BLOB); INSERT INTO preferences VALUES ('a', 1)");
}

// The lambda turns each case's name into the last part of the test name, after a slash.
INSTANTIATE_TEST_SUITE_P(
    , PreferencesDamageTest,
    ::testing::Values(DamageCase{"Garbage", MakeGarbage, "not a SQLite database"},
                      DamageCase{"SqliteHeaderOverGarbage", MakeSqliteHeaderOverGarbage, nullptr},
                      DamageCase{"TruncatedStore", MakeTruncatedStore, nullptr},
                      DamageCase{"ForeignDatabase", MakeForeignDatabase,
                                 "a foreign SQLite database without a preferences table"},
                      DamageCase{"ForeignDatabaseWithUnfoldedJournal",
                                 MakeForeignDatabaseWithUnfoldedJournal,
                                 "a foreign SQLite database without a preferences table"},
                      DamageCase{"ForeignPreferencesTable", MakeForeignPreferencesTable,
                                 "a foreign SQLite database with other preferences columns"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST_F(PreferencesTest, SetAsideNeverReplacesAnExistingFile) {
  // Decoys under the names the next few seconds would give, so the opens below must skip them.
  std::vector<fs::path> decoys;
  const std::time_t now = std::time(nullptr);
  // Three seconds' worth of names, since the clock may tick on between here and the opens below.
  for (std::time_t t = now; t < now + 3; ++t) {
    // The stamp is in local time, so the decoys have to be as well.
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    decoys.push_back(_dir / ("prefs.db.damaged-" + std::string(stamp)));
    WriteBytes(decoys.back(), "decoy");
  }

  std::vector<fs::path> asides;
  for (int i = 0; i < 3; ++i) {
    WriteBytes(_file, "garbage " + std::to_string(i));
    LogCapture capture;
    asides.push_back(Preferences::Open(_file)->setAsidePath());
    // Reading back the number of this round shows that the returned path belongs to the file just
    // moved and not to an earlier one.
    EXPECT_EQ(ReadBytes(asides.back()), "garbage " + std::to_string(i));
  }
  // The three opens may fall within one second, and each must still get a name of its own.
  EXPECT_EQ(std::set<fs::path>(asides.begin(), asides.end()).size(), asides.size());
  // A taken name gets a counter at its end, starting from -2. Which of the three decoys the first
  // open runs into depends on the second in which it happens, so any of them will do.
  const std::set<fs::path> secondNames = {WithSuffix(decoys[0], "-2"), WithSuffix(decoys[1], "-2"),
                                          WithSuffix(decoys[2], "-2")};
  EXPECT_TRUE(secondNames.count(asides.front())) << asides.front();
  for (const fs::path& decoy : decoys) {
    EXPECT_EQ(ReadBytes(decoy), "decoy") << decoy;
  }
}

TEST_F(PreferencesTest, EmptyFileAndMissingFolderStartANewStore) {
  // A file of zero bytes counts as a new store and not as a damaged one.
  WriteBytes(_dir / "empty.db", "");
  // The second path lies two folders deep, and neither exists yet, so Open has to create them.
  for (const fs::path& file : {_dir / "empty.db", _dir / "not" / "yet" / "prefs.db"}) {
    LogCapture capture;
    {
      auto prefs = Preferences::Open(file);
      EXPECT_TRUE(prefs->setAsidePath().empty()) << file;
      prefs->SetInt("coins", 3);
    }
    EXPECT_EQ(Preferences::Open(file)->GetInt("coins"), 3) << file;
    EXPECT_EQ(capture.Count(), 0u) << file;
  }
}

TEST_F(PreferencesTest, LockedStoreIsLeftAloneAndTheRunKeepsPreferencesInMemory) {
  Preferences::Open(_file)->SetInt("coins", 7);
  {
    RawConnection other(_file);
    // BEGIN IMMEDIATE would keep out writers alone. Exclusive locking keeps readers out too, so
    // the store cannot even load its values.
    other.Exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE");
    LogCapture capture;
    auto prefs = Preferences::Open(_file);
    EXPECT_TRUE(capture.Has(LogLevel::Error,
                            "Preferences store " + _file.string() +
                                " cannot be opened (database is locked); keeping preferences in "
                                "memory for this run"));
    // An empty path marks a store that is kept in memory.
    EXPECT_TRUE(prefs->path().empty());
    EXPECT_TRUE(prefs->setAsidePath().empty());
    prefs->SetInt("coins", 8);
    EXPECT_EQ(prefs->GetInt("coins"), 8);
    other.Exec("ROLLBACK");
  }
  // A locked file belongs to someone still using it, so it must not be renamed as if damaged.
  for (const fs::directory_entry& entry : fs::directory_iterator(_dir)) {
    EXPECT_EQ(entry.path().string().find(".damaged-"), std::string::npos) << entry.path();
  }
  // The 8 went to memory and ended with that store; the file still has its 7.
  EXPECT_EQ(Preferences::Open(_file)->GetInt("coins"), 7);
}

TEST_F(PreferencesTest, UnreadableRowsAreReportedAndSkipped) {
  Preferences::Open(_file)->SetInt("good", 1);
  // Each row breaks one rule on the way in: text where an int belongs, 2 to the power 32 as an
  // int, a negative number for a float's 32 bits, a blob for a string, and two kinds the store
  // does not know.
  RawConnection(_file).Exec(
      "INSERT INTO preferences VALUES ('text as int', 1, 'seven'), ('beyond int', 1, 4294967296),"
      " ('negative float bits', 2, -1), ('blob as string', 3, x'00ff'),"
      " ('unknown kind', 9, 1), ('kind as text', 'int', 1)");
  {
    LogCapture capture;
    auto prefs = Preferences::Open(_file);
    EXPECT_TRUE(prefs->setAsidePath().empty());
    EXPECT_EQ(prefs->GetInt("good"), 1);
    // One error for each bad row. They do not condemn the file, which stays in place with its good
    // row readable.
    EXPECT_EQ(capture.Count(LogLevel::Error), 6u);
    for (const char* key : {"text as int", "beyond int", "negative float bits", "blob as string",
                            "unknown kind", "kind as text"}) {
      EXPECT_FALSE(prefs->HasKey(key)) << key;
      EXPECT_TRUE(capture.Has(LogLevel::Error, "Preferences store " + _file.string() +
                                                   " has an unreadable value for \"" + key +
                                                   "\"; ignoring it"))
          << key;
    }
    // Writing the key replaces the bad row, so the next opening reports five errors instead of
    // six.
    prefs->SetInt("unknown kind", 3);
  }
  LogCapture capture;
  EXPECT_EQ(Preferences::Open(_file)->GetInt("unknown kind"), 3);
  EXPECT_EQ(capture.Count(LogLevel::Error), 5u);
}

TEST_F(PreferencesTest, InMemoryStoresWorkAndStayApart) {
  auto a = Preferences::InMemory();
  EXPECT_TRUE(a->path().empty());
  a->SetInt("coins", 3);
  a->SetFloat("volume", 0.5f);
  a->SetString("name", "Ada");
  auto b = Preferences::InMemory();  // opened after the writes, so shared storage would show
  EXPECT_EQ(a->GetInt("coins"), 3);
  EXPECT_EQ(a->GetFloat("volume"), 0.5f);
  EXPECT_EQ(a->GetString("name"), "Ada");
  EXPECT_FALSE(b->HasKey("coins"));
  a->DeleteKey("coins");
  EXPECT_FALSE(a->HasKey("coins"));
  a->DeleteAll();
  // The volume and name were still there after the single delete, so their absence is the work of
  // DeleteAll.
  EXPECT_FALSE(a->HasKey("name") || a->HasKey("volume"));
}

}  // namespace
}  // namespace engine
