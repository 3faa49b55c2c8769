#include "engine/services/AnalyticsQueue.h"

#include <sqlite3.h>

#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/detail/FileChores.h"
#include "engine/core/detail/Sqlite.h"

namespace engine::detail {
namespace {

namespace fs = std::filesystem;

// The on-disk format: queues left by older runs depend on it.
constexpr char kCreateTable[] =
    "CREATE TABLE reports (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, "
    "name TEXT NOT NULL, time INTEGER NOT NULL, fields TEXT NOT NULL)";
const std::set<std::string> kColumns = {"seq", "id", "name", "time", "fields"};

// A write blocked by another process holding the file stalls the game at most this long.
constexpr int kBusyTimeoutMs = 250;

using detail::HasSqliteHeaderOrIsEmpty;
using detail::SqliteBytes;
using detail::SqliteExec;
using detail::SqliteQuery;
using detail::SqliteStoreCheck;
using detail::SqliteText;

// An I/O error here is out of reach too: the queue must never set aside a store it could not read.
bool IsOutOfReach(int rc) {
  return detail::SqliteIsOutOfReach(rc) || (rc & 0xff) == SQLITE_IOERR;
}

// Runs a prepared statement once and resets it; SQLITE_DONE on success.
int StepOnce(sqlite3_stmt* statement) {
  const int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return rc;
}

}  // namespace

std::unique_ptr<AnalyticsQueue> AnalyticsQueue::Open(const fs::path& file) {
  std::unique_ptr<AnalyticsQueue> queue(new AnalyticsQueue());
  const auto inMemory = [&](const std::string& why) {
    Log::Error("Analytics queue " + file.string() + " " + why +
               "; keeping reports in memory for this run");
    queue->Disconnect();
    bool damaged = false;
    const std::string failed = queue->Connect({}, damaged);
    if (!failed.empty()) Log::Error("Analytics cannot start a queue in memory (" + failed + ")");
    return std::move(queue);
  };
  if (file.empty()) {
    bool damaged = false;
    const std::string failed = queue->Connect({}, damaged);
    if (!failed.empty()) Log::Error("Analytics cannot start a queue in memory (" + failed + ")");
    return queue;
  }
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (ec) return inMemory("cannot be created (" + ec.message() + ")");

  bool damaged = false;
  std::string failed = queue->Connect(file, damaged);
  if (failed.empty()) return queue;
  if (!damaged) return inMemory("cannot be opened (" + failed + ")");

  queue->Disconnect();
  const SetAsideResult aside = SetFileAside(file, {"-wal", "-shm"});
  if (aside.target.empty()) {
    return inMemory("is unreadable (" + failed + ") and could not be moved aside (" + aside.error +
                    ")");
  }
  Log::Error("Analytics queue " + file.string() + " is unreadable (" + failed + "); moved it to " +
             aside.target.string() + " and started a new queue");
  failed = queue->Connect(file, damaged);
  if (!failed.empty()) return inMemory("cannot be created (" + failed + ")");
  return queue;
}

AnalyticsQueue::~AnalyticsQueue() {
  Disconnect();
}

std::string AnalyticsQueue::Connect(const fs::path& file, bool& damaged) {
  damaged = false;
  const bool inMemory = file.empty();
  if (!inMemory && !HasSqliteHeaderOrIsEmpty(file)) {
    damaged = true;
    return "not a SQLite database";
  }
  const auto failure = [&](int rc) {
    damaged = !IsOutOfReach(rc);
    return std::string(_db != nullptr ? sqlite3_errmsg(_db) : sqlite3_errstr(rc));
  };
  const std::string name = inMemory ? ":memory:" : file.string();
  // FULLMUTEX: the sender thread and the main thread share this connection.
  int rc =
      sqlite3_open_v2(name.c_str(), &_db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) return failure(rc);
  sqlite3_busy_timeout(_db, kBusyTimeoutMs);
  // Until the file proves to be ours, closing it must not fold a journal into it.
  sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  const SqliteStoreCheck check = detail::CheckSqliteStore(_db, "reports", kColumns);
  if (check.rc != SQLITE_OK) return failure(check.rc);
  if (check.damaged) {
    damaged = true;
    return check.reason;
  }
  const bool ours = check.hasTable;

  if (!inMemory) {
    bool refused = false;
    rc = UseDurableJournal(_db, refused);
    if (rc != SQLITE_OK) return failure(rc);
    if (refused) return "cannot use write-ahead logging";
  }
  if (!ours) {
    rc = SqliteExec(_db, kCreateTable);
    if (rc != SQLITE_OK) return failure(rc);
  }
  rc = sqlite3_prepare_v3(_db, "INSERT INTO reports (id, name, time, fields) VALUES (?, ?, ?, ?)",
                          -1, SQLITE_PREPARE_PERSISTENT, &_insert, nullptr);
  if (rc != SQLITE_OK) return failure(rc);
  rc = sqlite3_prepare_v3(_db, "DELETE FROM reports WHERE id = ?", -1, SQLITE_PREPARE_PERSISTENT,
                          &_delete, nullptr);
  if (rc != SQLITE_OK) return failure(rc);
  std::size_t rows = 0;
  rc = SqliteQuery(_db, "SELECT count(*) FROM reports", [&](sqlite3_stmt* row) {
    rows = static_cast<std::size_t>(sqlite3_column_int64(row, 0));
  });
  if (rc != SQLITE_OK) return failure(rc);
  _rows = rows;
  sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  _path = file;
  return {};
}

void AnalyticsQueue::Disconnect() {
  sqlite3_finalize(_insert);
  sqlite3_finalize(_delete);
  _insert = nullptr;
  _delete = nullptr;
  sqlite3_close(_db);
  _db = nullptr;
  _rows = 0;
  _path.clear();
}

std::string AnalyticsQueue::Append(const QueuedReport& report) {
  std::lock_guard lock(_mutex);
  if (_insert == nullptr) return "the queue is not open";
  int rc = sqlite3_bind_text(_insert, 1, SqliteBytes(report.id), static_cast<int>(report.id.size()),
                             SQLITE_STATIC);
  if (rc == SQLITE_OK) {
    rc = sqlite3_bind_text64(_insert, 2, SqliteBytes(report.name), report.name.size(),
                             SQLITE_STATIC, SQLITE_UTF8);
  }
  if (rc == SQLITE_OK) rc = sqlite3_bind_int64(_insert, 3, report.timeMs);
  if (rc == SQLITE_OK) {
    rc = sqlite3_bind_text64(_insert, 4, SqliteBytes(report.fields), report.fields.size(),
                             SQLITE_STATIC, SQLITE_UTF8);
  }
  if (rc != SQLITE_OK) {
    sqlite3_reset(_insert);
    sqlite3_clear_bindings(_insert);
    return sqlite3_errstr(rc);
  }
  // Autocommit: the insert is its own transaction, synced before sqlite3_step returns.
  rc = StepOnce(_insert);
  if (rc != SQLITE_DONE) return sqlite3_errmsg(_db);
  ++_rows;
  return {};
}

std::vector<QueuedReport> AnalyticsQueue::Oldest(std::size_t count,
                                                 const std::set<std::string>& skip,
                                                 std::string& error) {
  std::vector<QueuedReport> reports;
  std::lock_guard lock(_mutex);
  if (_db == nullptr) {
    error = "the queue is not open";
    return reports;
  }
  sqlite3_stmt* statement = nullptr;
  int rc =
      sqlite3_prepare_v2(_db, "SELECT id, name, time, fields FROM reports ORDER BY seq LIMIT ?", -1,
                         &statement, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_bind_int64(statement, 1, static_cast<sqlite3_int64>(count + skip.size()));
  }
  if (rc == SQLITE_OK) {
    while (reports.size() < count && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
      QueuedReport report{SqliteText(statement, 0), SqliteText(statement, 1),
                          sqlite3_column_int64(statement, 2), SqliteText(statement, 3)};
      if (skip.count(report.id) == 0) reports.push_back(std::move(report));
    }
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) rc = SQLITE_OK;
  }
  if (rc != SQLITE_OK) error = sqlite3_errmsg(_db);
  sqlite3_finalize(statement);
  return reports;
}

std::string AnalyticsQueue::Delete(const std::set<std::string>& ids) {
  std::lock_guard lock(_mutex);
  if (_delete == nullptr) return "the queue is not open";
  if (SqliteExec(_db, "BEGIN IMMEDIATE") != SQLITE_OK) return sqlite3_errmsg(_db);
  std::size_t deleted = 0;
  for (const std::string& id : ids) {
    int rc =
        sqlite3_bind_text(_delete, 1, SqliteBytes(id), static_cast<int>(id.size()), SQLITE_STATIC);
    if (rc == SQLITE_OK) rc = StepOnce(_delete);
    if (rc != SQLITE_DONE) {
      const std::string reason = sqlite3_errmsg(_db);
      SqliteExec(_db, "ROLLBACK");
      return reason;
    }
    deleted += static_cast<std::size_t>(sqlite3_changes(_db));
  }
  if (SqliteExec(_db, "COMMIT") != SQLITE_OK) {
    const std::string reason = sqlite3_errmsg(_db);
    SqliteExec(_db, "ROLLBACK");
    return reason;
  }
  _rows -= deleted;
  return {};
}

}  // namespace engine::detail
