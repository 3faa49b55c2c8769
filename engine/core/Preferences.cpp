/*
 * Keeps typed key/value pairs in a SQLite table, with a map in memory that answers the reads.
 * Connecting checks the file, prepares the write statements and fills the map; opening falls back
 * step by step from read-write to read-only, to a fresh file or to memory. A write runs its
 * statement first and changes the map after it succeeds, so the two agree. Syncing to disk happens
 * on a second thread with its own connection, which shares two counters, an error text and a stop
 * flag with the writing side under _flushMutex. That thread must be joined before the main
 * connection closes.
 */
#include "engine/core/Preferences.h"

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Portability.h"
#include "engine/core/StorageSync.h"
#include "engine/core/detail/FileChores.h"
#include "engine/core/detail/Sqlite.h"
#include "engine/core/detail/Threads.h"

namespace engine {

// Why a connection attempt stopped: a damaged file gets moved aside; a file that is merely out
// of reach (the disk failing or full, locked by another process, no permission) is left alone.
struct Preferences::Outcome {
  enum class Status { Ok, Damaged, Unavailable };
  Status status = Status::Ok;
  std::string reason;
  int rc = 0;  // the SQLite code behind an Unavailable
};

namespace {

namespace fs = std::filesystem;

// The on-disk format: players' files depend on these never changing.
constexpr char kCreateTable[] =
    "CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "value NOT NULL) WITHOUT ROWID";
// These have to stay the column names of kCreateTable: Connect hands them to the check of an
// existing file.
const std::set<std::string> kColumns = {"key", "kind", "value"};
// Put writes these numbers into the kind column and Decode matches them, so a changed number makes
// existing rows unreadable or gives them another type.
constexpr int kInt = 1;
constexpr int kFloat = 2;
constexpr int kString = 3;

// A write blocked by another process holding the file costs the game at most this stall.
constexpr int kBusyTimeoutMs = 250;
// A log this long between save points is flushed without waiting for one (SQLite's own default).
constexpr int kFlushAtLogFrames = 1000;
// A flush meeting another connection's checkpoint tries again for a while.
constexpr int kFlushAttempts = 50;
// The first try is not preceded by a wait, so 50 tries sleep 49 times: at most 980 ms of sleep,
// besides the time the tries themselves take.
constexpr std::chrono::milliseconds kFlushRetryDelay{20};

using detail::HasSqliteHeaderOrIsEmpty;
using detail::SqliteBytes;
using detail::SqliteExec;
using detail::SqliteIsDamage;
using detail::SqliteQuery;
using detail::SqliteText;

// Reads one row of the SELECT in Connect, where column 1 is the kind and column 2 the value. A row
// whose kind and storage type disagree, or whose number is out of range, gives nullopt and Connect
// leaves it out of the map.
std::optional<std::variant<int, float, std::string>> Decode(sqlite3_stmt* row) {
  // The storage type is checked before the read because sqlite3_column_int64 converts: text such
  // as "1" would otherwise pass for a kind.
  if (sqlite3_column_type(row, 1) != SQLITE_INTEGER) return std::nullopt;
  const sqlite3_int64 kind = sqlite3_column_int64(row, 1);
  const int type = sqlite3_column_type(row, 2);
  if (kind == kString && type == SQLITE_TEXT) return SqliteText(row, 2);
  // Ints and floats are both stored as integers, so from here on anything else is unreadable.
  if (type != SQLITE_INTEGER) return std::nullopt;
  const sqlite3_int64 number = sqlite3_column_int64(row, 2);
  // The range is checked before narrowing: a stored 3000000000 is refused instead of turning into
  // a different int.
  if (kind == kInt && number >= std::numeric_limits<int>::min() &&
      number <= std::numeric_limits<int>::max()) {
    return static_cast<int>(number);
  }
  // Floats keep their bits: a REAL column would turn NaN into NULL.
  if (kind == kFloat && number >= 0 && number <= std::numeric_limits<std::uint32_t>::max()) {
    // For example 1.0f is stored as 1065353216 (0x3F800000) and comes back with the same bits.
    return BitCast<float>(static_cast<std::uint32_t>(number));
  }
  return std::nullopt;
}

constexpr char kKeepingInMemory[] = "; keeping preferences in memory for this run";

// Codes that say the file may still be read though it cannot be written.
bool MayBeReadable(int rc) {
  // The low byte of an extended result code is its primary code: SQLITE_CANTOPEN_ISDIR, 526, gives
  // 526 & 0xff = 14, SQLITE_CANTOPEN.
  switch (rc & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return true;
    default:
      return false;
  }
}

// Gives null both for an absent key and for a value of another type, since std::get_if checks the
// type; the getters then use their default. The pointer leads into the map and lasts only until
// that entry is changed or erased.
template <typename T, typename Map>
const T* Find(const Map& values, std::string_view key) {
  const auto it = values.find(key);
  return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

}  // namespace

std::unique_ptr<Preferences> Preferences::Open(const std::filesystem::path& path,
                                               const std::string& sqliteVfs) {
  using Status = Outcome::Status;
  // The constructor is private, out of reach of std::make_unique.
  std::unique_ptr<Preferences> prefs(new Preferences());
  prefs->_vfs = sqliteVfs;
  const fs::path folder = path.parent_path();
  std::error_code ec;
  // A bare file name has an empty parent, and then there is no folder to create.
  if (!folder.empty()) fs::create_directories(folder, ec);
  if (ec) {
    Log::Error("Preferences folder " + folder.string() + " cannot be created (" + ec.message() +
               ")" + kKeepingInMemory);
    return InMemory();
  }

  // Kept for the whole function: the later messages give this first reason, even after a read-only
  // attempt has had its own outcome.
  const Outcome first = prefs->Connect(path, sqliteVfs);
  if (first.status == Status::Ok) {
    prefs->_path = path;
    return prefs;
  }
  // A failed Connect can leave an open handle, prepared statements and some rows behind. They must
  // go before the next Connect overwrites the handle, and before the file is moved.
  prefs->Disconnect();
  if (first.status == Status::Unavailable && MayBeReadable(first.rc)) {
    // A folder that cannot be written may still hold the player's progress: read it.
    Outcome read = prefs->Connect(path, sqliteVfs, Access::ReadOnly);
    if (read.status != Status::Ok && (read.rc & 0xff) == SQLITE_CANTOPEN) {
      // No WAL index can be made next to the file: read it as it stands.
      prefs->Disconnect();
      read = prefs->Connect(path, sqliteVfs, Access::Immutable);
    }
    if (read.status == Status::Ok) {
      // _path is set only once a connection has succeeded. From then on it marks the store as
      // backed by a file, which Run, Flush and the results of the writes depend on.
      prefs->_path = path;
      prefs->_readOnly = true;
      Log::Warning("Preferences store " + path.string() + " cannot be written (" + first.reason +
                   "); progress was read but will not be kept after this run");
      return prefs;
    }
    prefs->Disconnect();
  }
  // Beyond this branch the status can only be Damaged, so a file that is merely out of reach is
  // not moved.
  if (first.status == Status::Unavailable) {
    Log::Error("Preferences store " + path.string() + " cannot be opened (" + first.reason + ")" +
               kKeepingInMemory);
    return InMemory();
  }

  // A journal left behind would be replayed into the new store: it moves along.
  const detail::SetAsideResult aside = detail::SetFileAside(path, {"-wal", "-shm"});
  // When the move fails the damaged file may still be in place, so no new store is created over
  // it.
  if (!aside.error.empty()) {
    Log::Error("Preferences store " + path.string() + " is unreadable (" + first.reason +
               ") and could not be moved aside (" + aside.error + ")" + kKeepingInMemory);
    std::unique_ptr<Preferences> memory = InMemory();
    memory->_setAsidePath = aside.target;
    return memory;
  }
  Log::Error("Preferences store " + path.string() + " is unreadable (" + first.reason +
             "); moved it to " + aside.target.string() + " and started empty");

  // The path is free now, and the read-write open creates a new file with an empty table.
  const Outcome fresh = prefs->Connect(path, sqliteVfs);
  if (fresh.status != Status::Ok) {
    prefs->Disconnect();
    Log::Error("Preferences store " + path.string() + " cannot be created (" + fresh.reason + ")" +
               kKeepingInMemory);
    prefs = InMemory();
  } else {
    prefs->_path = path;
  }
  // Set after the branch, so that the path reaches whichever store is returned, the new file or
  // the one in memory.
  prefs->_setAsidePath = aside.target;
  return prefs;
}

// _path stays empty here, so writes that succeed still return false and Flush has nothing to do.
std::unique_ptr<Preferences> Preferences::InMemory() {
  using Status = Outcome::Status;
  std::unique_ptr<Preferences> prefs(new Preferences());
  const Outcome outcome = prefs->Connect({}, {});
  if (outcome.status != Status::Ok) {
    // Only memory exhaustion gets here; every call then logs its own failure.
    prefs->Disconnect();
    Log::Error("Preferences cannot start an in-memory store (" + outcome.reason + ")");
  }
  return prefs;
}

Preferences::~Preferences() {
  Disconnect();
}

// Expects no open connection. On success _db is open, _values holds the readable rows and, unless
// read-only, the three write statements are prepared. On failure it cleans up nothing: the caller
// must call Disconnect before trying again.
Preferences::Outcome Preferences::Connect(const std::filesystem::path& file, const std::string& vfs,
                                          Access access) {
  using Status = Outcome::Status;
  const bool inMemory = file.empty();
  const bool readOnly = access != Access::ReadWrite;
  if (!inMemory && !HasSqliteHeaderOrIsEmpty(file)) {
    return {Status::Damaged, "not a SQLite database"};
  }
  // The connection's own message says more than the general text for the code, but there may be no
  // connection when opening failed.
  const auto failure = [this](int rc) {
    const Status status = SqliteIsDamage(rc) ? Status::Damaged : Status::Unavailable;
    return Outcome{status, _db != nullptr ? sqlite3_errmsg(_db) : sqlite3_errstr(rc), rc};
  };

  const std::string name = inMemory   ? std::string(":memory:")
                           : readOnly ? detail::SqliteReadOnlyUri(file, access == Access::Immutable)
                                      : file.string();
  // The read-only name is a URI, which SQLite parses as one when this flag asks for it.
  const int flags = readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                             : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(name.c_str(), &_db, flags, vfs.empty() ? nullptr : vfs.c_str());
  // SQLite usually hands back a handle even when opening fails; it stays in _db for Disconnect to
  // close.
  if (rc != SQLITE_OK) return failure(rc);
  sqlite3_busy_timeout(_db, kBusyTimeoutMs);
  // Until the file proves to be ours, closing it must not fold a journal into it.
  sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  const detail::SqliteStoreCheck check = detail::CheckSqliteStore(_db, "preferences", kColumns);
  if (check.rc != SQLITE_OK) return failure(check.rc);
  if (check.damaged) return {Status::Damaged, check.reason};
  const bool ours = check.hasTable;

  if (!inMemory && !readOnly) {
    bool refused = false;
    rc = detail::UseWriteAheadLog(_db, refused);
    if (rc != SQLITE_OK) return failure(rc);
    // rc stays 0 here, which MayBeReadable turns down, so Open goes straight to a store in memory
    // without a read-only attempt.
    if (refused) return {Status::Unavailable, "cannot use write-ahead logging"};
    // Setting a hook replaces SQLite's automatic checkpoint. The raw pointer holds because a store
    // cannot be copied or moved and closes this connection in its destructor.
    sqlite3_wal_hook(_db, &Preferences::OnLogGrown, this);
  }
  if (!ours && !readOnly) {
    rc = SqliteExec(_db, kCreateTable);
    if (rc != SQLITE_OK) return failure(rc);
  }

  // A read-only store changes its copy in memory only.
  if (readOnly && !ours) return {};
  for (auto [statement, sql] : {
           std::pair{&_put,
                     "INSERT OR REPLACE INTO preferences (key, kind, value) VALUES (?, ?, ?)"},
           std::pair{&_delete, "DELETE FROM preferences WHERE key = ?"},
           std::pair{&_deleteAll, "DELETE FROM preferences"},
       }) {
    // A read-only store leaves all three statements null, so each write has to test _readOnly
    // before using one.
    if (readOnly) break;
    rc = sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
    if (rc != SQLITE_OK) return failure(rc);
  }

  std::vector<std::string> unreadable;
  // Decode depends on this column order.
  rc = SqliteQuery(_db, "SELECT key, kind, value FROM preferences", [&](sqlite3_stmt* row) {
    std::string key = SqliteText(row, 0);
    if (std::optional<Value> value = Decode(row)) {
      _values.insert_or_assign(std::move(key), std::move(*value));
    } else {
      unreadable.push_back(std::move(key));
    }
  });
  if (rc != SQLITE_OK) return failure(rc);
  // Such a row is left on disk untouched; the next write to its key replaces it.
  for (const std::string& key : unreadable) {
    Log::Error("Preferences store " + file.string() + " has an unreadable value for \"" + key +
               "\"; ignoring it");
  }

  // Only a complete success gets here. After any earlier failure the setting stays on, and closing
  // leaves the journal as it was found.
  sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return {};
}

// Also cleans up after a Connect that stopped halfway: SQLite accepts null for both the statements
// and the connection.
void Preferences::Disconnect() {
  // The thread's connection must be closed first, so that closing _db can be the last close, the
  // one that folds the log into the file.
  StopFlushing();
  for (sqlite3_stmt** statement : {&_put, &_delete, &_deleteAll}) {
    // sqlite3_close refuses to close a connection that still has unfinalized statements.
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
  sqlite3_close(_db);
  _db = nullptr;
  _values.clear();
}

std::string Preferences::Where() const {
  return _path.empty() ? "" : " in " + _path.string();
}

// Runs one write statement. `bound` is the result of binding its parameters; if that failed, the
// statement is not stepped and the failure is reported the same way as one from the step.
bool Preferences::Run(sqlite3_stmt* statement, int bound, const std::string& action) {
  int rc = bound;
  std::string reason;
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(statement);
    // Copied at once, since later calls on the connection may replace the message.
    if (rc != SQLITE_DONE) reason = sqlite3_errmsg(_db);
  } else {
    reason = sqlite3_errstr(rc);
  }
  // The statement is reused, so it is reset on failure too. Clearing the bindings drops pointers
  // to the caller's key and value, which SQLITE_STATIC left uncopied.
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  if (rc == SQLITE_DONE) {
    if (!_path.empty()) detail::NotifyStorageCommitted();
    return true;
  }
  _writeFailed = true;
  Log::Error("Preferences could not " + action + Where() + " (" + reason + "); nothing changed");
  return false;
}

// The table is written first and the map second, so a failed write leaves the old value in both. A
// store in memory takes the same path but returns false at the end.
bool Preferences::Put(std::string_view key, const Value& value) {
  if (_readOnly) {
    _values.insert_or_assign(std::string(key), value);
    return false;
  }
  // The length is passed because a string_view need not end in a zero byte. SQLITE_STATIC makes no
  // copy, which works because Run finishes with the bytes before this call returns.
  int bound =
      sqlite3_bind_text64(_put, 1, SqliteBytes(key), key.size(), SQLITE_STATIC, SQLITE_UTF8);
  const auto bindValue = [this](const auto& v) {
    using T = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<T, int>) {
      const int rc = sqlite3_bind_int(_put, 2, kInt);
      return rc != SQLITE_OK ? rc : sqlite3_bind_int64(_put, 3, v);
    } else if constexpr (std::is_same_v<T, float>) {
      const int rc = sqlite3_bind_int(_put, 2, kFloat);
      // Going through an unsigned integer keeps the stored number at zero or above, as Decode
      // requires: -0.0f becomes 2147483648.
      return rc != SQLITE_OK ? rc : sqlite3_bind_int64(_put, 3, BitCast<std::uint32_t>(v));
    } else {
      const int rc = sqlite3_bind_int(_put, 2, kString);
      return rc != SQLITE_OK ? rc
                             : sqlite3_bind_text64(_put, 3, SqliteBytes(v), v.size(), SQLITE_STATIC,
                                                   SQLITE_UTF8);
    }
  };
  if (bound == SQLITE_OK) bound = std::visit(bindValue, value);
  if (!Run(_put, bound, "save \"" + std::string(key) + "\"")) return false;
  _values.insert_or_assign(std::string(key), value);
  return !_path.empty();
}

bool Preferences::Flush() {
  if (_readOnly || _path.empty() || _db == nullptr) return false;
  // An earlier failure is logged first, before a new one can overwrite it. A true result means
  // that the flush was asked for, not that it is done.
  ReportFlushFailure();
  AskForFlush();
  return true;
}

void Preferences::AskForFlush() {
#if ENGINE_NO_THREADS
  // The page's files are memory until the page copies them out: the checkpoint waits for no disk.
  const int rc = detail::SqliteSyncToDisk(_db);
  std::lock_guard pageLock(_flushMutex);
  // Both counters move together, so WaitForFlush finds nothing outstanding and returns at once.
  _flushesDone = ++_flushesAsked;
  if (rc == SQLITE_OK) {
    detail::NotifyStorageCommitted();
  } else if (rc != SQLITE_BUSY) {
    _flushError = sqlite3_errmsg(_db);
  }
  return;
#endif
  // The thread starts with the first flush, so a store that is never flushed has none.
  if (!_flusher.joinable()) _flusher = std::thread([this] { FlushLoop(); });
  {
    std::lock_guard lock(_flushMutex);
    ++_flushesAsked;
  }
  _flushWake.notify_one();
}

// SQLite calls this after a commit, inside the write's own step, with the number of frames now in
// the log. It returns SQLITE_OK because another code would surface as an error from the write.
int Preferences::OnLogGrown(void* self, sqlite3* /*db*/, const char* /*schema*/, int frames) {
  // In place of SQLite's own checkpoint, which would sync on the main thread.
  auto* prefs = static_cast<Preferences*>(self);
  if (frames < kFlushAtLogFrames) return SQLITE_OK;
  bool pending = false;
  {
    std::lock_guard lock(prefs->_flushMutex);
    pending = prefs->_flushesAsked > prefs->_flushesDone;
  }
  // Once the log is long, each further commit comes here until a flush shortens it; the check
  // keeps them from piling up requests. The lock is released by now because AskForFlush takes the
  // same mutex, which is not recursive.
  if (!pending) prefs->AskForFlush();
  return SQLITE_OK;
}

bool Preferences::WaitForFlush() {
  {
    std::unique_lock lock(_flushMutex);
    // Holds at once when nothing is outstanding. Failed flushes count as done too, so an error
    // does not leave this waiting.
    _flushDone.wait(lock, [this] { return _flushesDone >= _flushesAsked; });
  }
  return ReportFlushFailure();
}

bool Preferences::ReportFlushFailure() {
  std::string error;
  {
    std::lock_guard lock(_flushMutex);
    // Taking the text out means each failure is logged once, and logging happens after the lock is
    // released. A later call returns true unless another flush has failed since.
    error.swap(_flushError);
  }
  if (error.empty()) return true;
  Log::Error("Preferences could not flush" + Where() + " (" + error +
             "); the latest changes are saved but may not survive a power cut");
  return false;
}

// Body of the flushing thread. It holds _flushMutex except while working on the database, and
// keeps its connection open from one flush to the next unless a flush fails.
void Preferences::FlushLoop() {
  // A connection of the thread's own: the main thread's writes never wait for it.
  sqlite3* db = nullptr;
  std::unique_lock lock(_flushMutex);
  while (true) {
    _flushWake.wait(lock, [this] { return _stopFlushing || _flushesAsked > _flushesDone; });
    // A stop alone does not end the loop while a flush is outstanding: that flush runs first.
    if (_flushesAsked == _flushesDone) break;  // stopping, nothing asked
    // Requests made during the sync are not covered by it. With asked = 3 and _flushesAsked rising
    // to 5 meanwhile, done becomes 3 and one more round covers both new requests.
    const std::uint64_t asked = _flushesAsked;
    lock.unlock();
    int rc = SQLITE_OK;
    if (db == nullptr) {
      // There is no create flag, so a file that has disappeared gives an error instead of an empty
      // database.
      rc = sqlite3_open_v2(_path.c_str(), &db, SQLITE_OPEN_READWRITE,
                           _vfs.empty() ? nullptr : _vfs.c_str());
      // Closing this connection must not fold the log in: the main one does that as it closes.
      if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(db, kBusyTimeoutMs);
      if (rc == SQLITE_OK) {
        rc = sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      }
    }
    if (rc == SQLITE_OK) {
      rc = detail::SqliteSyncToDisk(db);
      for (int attempt = 1; rc == SQLITE_BUSY && attempt < kFlushAttempts; ++attempt) {
        std::this_thread::sleep_for(kFlushRetryDelay);
        rc = detail::SqliteSyncToDisk(db);
      }
    }
    std::string error;
    if (rc != SQLITE_OK) {
      // The connection may hold no error of its own, in which case the general text for rc is
      // used.
      error = db != nullptr && sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errmsg(db)
                                                                : sqlite3_errstr(rc);
      sqlite3_close(db);
      db = nullptr;  // opened afresh for the next flush
    }
    // The checkpoint rewrote the file itself.
    if (rc == SQLITE_OK) detail::NotifyStorageCommitted();
    lock.lock();
    // Set after a failure as well; otherwise WaitForFlush would block and the loop would repeat
    // the same request without end.
    _flushesDone = asked;
    // A success leaves an earlier error that is not yet logged in place.
    if (!error.empty()) _flushError = std::move(error);
    _flushDone.notify_all();
  }
  lock.unlock();
  sqlite3_close(db);
}

void Preferences::StopFlushing() {
  if (!_flusher.joinable()) return;
  {
    std::lock_guard lock(_flushMutex);
    _stopFlushing = true;
  }
  _flushWake.notify_one();
  // Joined without holding the mutex, which the thread needs in order to see the flag and finish.
  _flusher.join();
  // The last chance to log a failure of the final flush.
  ReportFlushFailure();
}

int Preferences::GetInt(std::string_view key, int defaultValue) const {
  const int* value = Find<int>(_values, key);
  return value != nullptr ? *value : defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
  const float* value = Find<float>(_values, key);
  return value != nullptr ? *value : defaultValue;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
  const std::string* value = Find<std::string>(_values, key);
  return value != nullptr ? *value : std::string(defaultValue);
}

bool Preferences::SetInt(std::string_view key, int value) {
  return Put(key, value);
}

bool Preferences::SetFloat(std::string_view key, float value) {
  return Put(key, value);
}

bool Preferences::SetString(std::string_view key, std::string_view value) {
  return Put(key, std::string(value));
}

bool Preferences::HasKey(std::string_view key) const {
  return _values.find(key) != _values.end();
}

// Deleting an absent key still succeeds, as a DELETE that matches no row ends in SQLITE_DONE. It
// also removes a row that Connect skipped as unreadable.
bool Preferences::DeleteKey(std::string_view key) {
  if (!_readOnly) {
    const int bound =
        sqlite3_bind_text64(_delete, 1, SqliteBytes(key), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (!Run(_delete, bound, "delete \"" + std::string(key) + "\"")) return false;
  }
  const auto it = _values.find(key);
  if (it != _values.end()) _values.erase(it);
  return !_readOnly && !_path.empty();
}

bool Preferences::DeleteAll() {
  // The statement has no parameters, so SQLITE_OK stands in for the binding result.
  if (!_readOnly && !Run(_deleteAll, SQLITE_OK, "delete all keys")) return false;
  _values.clear();
  return !_readOnly && !_path.empty();
}

}  // namespace engine
