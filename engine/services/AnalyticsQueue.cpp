/*
 * Keeps reports as rows in arrival order, with running totals of rows and bytes, so the bounds are
 * checked without scanning the table. Opening tries the file, then a new file once a damaged one
 * is moved aside, then memory, and hands back a queue object even if all of these fail. Append and
 * Delete take _mutex, work in one transaction and change the totals only after COMMIT, so a
 * failure leaves table and totals agreeing. StartReading has to run before the sender thread does;
 * from then on Oldest reads through the second connection without the mutex, or through the shared
 * one under it.
 */
#include "engine/services/AnalyticsQueue.h"

#include <sqlite3.h>

#include <algorithm>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/StorageSync.h"
#include "engine/core/detail/FileChores.h"
#include "engine/core/detail/Sqlite.h"

namespace engine::detail {
namespace {

namespace fs = std::filesystem;

// The on-disk format: queues left by older runs depend on it.
constexpr char kCreateTable[] =
    "CREATE TABLE reports (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, "
    "name TEXT NOT NULL, time INTEGER NOT NULL, fields TEXT NOT NULL)";
// Has to name the same columns as kCreateTable: Connect checks an existing table against this set
// before using the file.
const std::set<std::string> kColumns = {"seq", "id", "name", "time", "fields"};

// A write blocked by another process holding the file stalls the game at most this long.
constexpr int kBusyTimeoutMs = 250;

using detail::HasSqliteHeaderOrIsEmpty;
using detail::SqliteBytes;
using detail::SqliteExec;
using detail::SqliteQuery;
using detail::SqliteStoreCheck;
using detail::SqliteText;

// A row's share of QueueBounds::bytes, as QueuedBytes counts it.
#define FF_ROW_BYTES \
  "length(CAST(id AS BLOB)) + length(CAST(name AS BLOB)) + length(CAST(fields AS BLOB))"

// Runs a prepared statement once and resets it; SQLITE_DONE on success.
int StepOnce(sqlite3_stmt* statement) {
  const int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  // The bindings point into the caller's strings (SQLITE_STATIC), so they must not stay on the
  // statement once the call is over.
  sqlite3_clear_bindings(statement);
  return rc;
}

std::string BoundsText(const QueueBounds& bounds) {
  return std::to_string(bounds.reports) + " reports and " + std::to_string(bounds.bytes) + " bytes";
}

std::string ReportsText(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " report" : " reports");
}

}  // namespace

// Must agree with FF_ROW_BYTES, which casts to BLOB because length() of a text counts characters,
// not bytes. The timestamp is not counted: a 32-digit id, the name "levelStarted" and the fields
// "{}" make 32 + 12 + 2 = 46.
std::size_t QueuedBytes(const QueuedReport& report) {
  return report.id.size() + report.name.size() + report.fields.size();
}

// Opens first and applies the bounds second, because the totals are known only after Connect has
// counted the rows. The result is never null.
std::unique_ptr<AnalyticsQueue> AnalyticsQueue::Open(const fs::path& file, QueueBounds bounds,
                                                     const std::string& sqliteVfs) {
  std::unique_ptr<AnalyticsQueue> queue = OpenUnbounded(file, sqliteVfs);
  queue->_bounds = bounds;
  // Not even a queue in memory could be opened; the object is still returned, and its Append and
  // Delete answer with an error.
  if (queue->_db == nullptr) return queue;
  if (queue->_rows <= bounds.reports && queue->_bytes <= bounds.bytes) return queue;
  std::size_t dropped = 0;
  std::size_t rows = queue->_rows;
  std::size_t bytes = queue->_bytes;
  int rc = SqliteExec(queue->_db, "BEGIN IMMEDIATE");
  // Nothing is incoming here, so this only trims the excess: 10,250 rows against a bound of 10,000
  // drop 250. It works on the local copies, so a rollback leaves the members right.
  if (rc == SQLITE_OK) rc = queue->MakeRoom(0, 0, rows, bytes, dropped);
  if (rc == SQLITE_OK) rc = SqliteExec(queue->_db, "COMMIT");
  if (rc != SQLITE_OK) {
    // Read before the ROLLBACK, whose own result would replace the message.
    const std::string reason = sqlite3_errmsg(queue->_db);
    SqliteExec(queue->_db, "ROLLBACK");
    Log::Error("Analytics queue holds more than " + BoundsText(bounds) +
               " and its oldest reports could not be dropped (" + reason + ")");
    // The queue stays usable though over its bounds; the next Append calls MakeRoom and tries to
    // trim it again.
    return queue;
  }
  queue->_rows = rows;
  queue->_bytes = bytes;
  NotifyStorageCommitted();
  Log::Warning("Analytics queue held more than " + BoundsText(bounds) + "; dropped the oldest " +
               ReportsText(dropped));
  return queue;
}

std::unique_ptr<AnalyticsQueue> AnalyticsQueue::OpenUnbounded(const fs::path& file,
                                                              const std::string& sqliteVfs) {
  std::unique_ptr<AnalyticsQueue> queue(new AnalyticsQueue());
  // The fallback for a file that cannot serve. It disconnects first because Connect overwrites the
  // handles without closing them, and it moves `queue` out, so the caller must return its result
  // at once.
  const auto inMemory = [&](const std::string& why) {
    Log::Error("Analytics queue " + file.string() + " " + why +
               "; keeping reports in memory for this run");
    queue->Disconnect();
    bool damaged = false;
    const std::string failed = queue->Connect({}, {}, damaged);
    if (!failed.empty()) Log::Error("Analytics cannot start a queue in memory (" + failed + ")");
    return std::move(queue);
  };
  if (file.empty()) {
    bool damaged = false;
    const std::string failed = queue->Connect({}, {}, damaged);
    if (!failed.empty()) Log::Error("Analytics cannot start a queue in memory (" + failed + ")");
    return queue;
  }
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (ec) return inMemory("cannot be created (" + ec.message() + ")");

  bool damaged = false;
  std::string failed = queue->Connect(file, sqliteVfs, damaged);
  if (failed.empty()) return queue;
  // Only damage justifies moving the file. After any other failure it stays where it is, with its
  // reports, for a later run.
  if (!damaged) return inMemory("cannot be opened (" + failed + ")");

  // The connection has to be closed before the file is renamed under it.
  queue->Disconnect();
  // The journal files go along with the database: SQLite looks them up by name, so an old journal
  // left behind would sit beside the new file.
  const SetAsideResult aside = SetFileAside(file, {"-wal", "-shm"});
  if (aside.target.empty()) {
    return inMemory("is unreadable (" + failed + ") and could not be moved aside (" + aside.error +
                    ")");
  }
  Log::Error("Analytics queue " + file.string() + " is unreadable (" + failed + "); moved it to " +
             aside.target.string() + " and started a new queue");
  // Tried once more only; a second failure, damage included, goes to memory instead of setting
  // another file aside.
  failed = queue->Connect(file, sqliteVfs, damaged);
  if (!failed.empty()) return inMemory("cannot be created (" + failed + ")");
  return queue;
}

AnalyticsQueue::~AnalyticsQueue() {
  Disconnect();
}

// Returns the reason, or an empty string on success. After a failure the handles may be half set
// up, so Disconnect must run before the next Connect.
std::string AnalyticsQueue::Connect(const fs::path& file, const std::string& vfs, bool& damaged) {
  damaged = false;
  const bool inMemory = file.empty();
  if (!inMemory && !HasSqliteHeaderOrIsEmpty(file)) {
    damaged = true;
    return "not a SQLite database";
  }
  const auto failure = [&](int rc) {
    // Only a file found damaged is set aside; a disk failing now keeps it for a later run.
    damaged = detail::SqliteIsDamage(rc);
    // SQLite usually gives a handle even when opening fails, and it carries the fuller message;
    // without one only the code's general text is left.
    return std::string(_db != nullptr ? sqlite3_errmsg(_db) : sqlite3_errstr(rc));
  };
  const std::string name = inMemory ? ":memory:" : file.string();
  // FULLMUTEX: the sender thread and the main thread share this connection.
  int rc = sqlite3_open_v2(name.c_str(), &_db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           vfs.empty() ? nullptr : vfs.c_str());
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

  // A database in memory has no file to keep a write-ahead log beside, so this step is for files
  // only.
  if (!inMemory) {
    bool refused = false;
    rc = UseWriteAheadLog(_db, refused);
    if (rc != SQLITE_OK) return failure(rc);
    // `damaged` is still false here, so the file is kept in place and the run uses memory.
    if (refused) return "cannot use write-ahead logging";
  }
  if (!ours) {
    rc = SqliteExec(_db, kCreateTable);
    if (rc != SQLITE_OK) return failure(rc);
  }
  rc = sqlite3_prepare_v3(_db, "INSERT INTO reports (id, name, time, fields) VALUES (?, ?, ?, ?)",
                          -1, SQLITE_PREPARE_PERSISTENT, &_insert, nullptr);
  if (rc != SQLITE_OK) return failure(rc);
  // RETURNING yields the size of each deleted row, which is how StepDeletion learns what to take
  // off the totals. The id is unique, so one run deletes at most one row.
  rc = sqlite3_prepare_v3(_db, "DELETE FROM reports WHERE id = ? RETURNING " FF_ROW_BYTES, -1,
                          SQLITE_PREPARE_PERSISTENT, &_delete, nullptr);
  if (rc != SQLITE_OK) return failure(rc);
  // The subselect picks the oldest rows by seq, since a plain DELETE accepts LIMIT only in
  // specially built SQLite libraries.
  rc = sqlite3_prepare_v3(_db,
                          "DELETE FROM reports WHERE seq IN (SELECT seq FROM reports ORDER BY seq "
                          "LIMIT ?) RETURNING " FF_ROW_BYTES,
                          -1, SQLITE_PREPARE_PERSISTENT, &_dropOldest, nullptr);
  if (rc != SQLITE_OK) return failure(rc);
  rc = Recount();
  if (rc != SQLITE_OK) return failure(rc);
  // The table has been checked or created and could be read, so closing may fold the journal into
  // the file again.
  sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  // Set last, so a non-empty _path means a file that opened completely; StartReading relies on
  // that.
  _path = file;
  _vfs = vfs;
  return {};
}

// Scans the whole table, so it runs once per connection; afterwards Append and Delete keep the
// totals. An empty table gives a NULL sum, which coalesce turns into 0.
int AnalyticsQueue::Recount() {
  std::size_t rows = 0;
  std::size_t bytes = 0;
  const int rc =
      SqliteQuery(_db, "SELECT count(*), coalesce(sum(" FF_ROW_BYTES "), 0) FROM reports",
                  [&](sqlite3_stmt* row) {
                    rows = static_cast<std::size_t>(sqlite3_column_int64(row, 0));
                    bytes = static_cast<std::size_t>(sqlite3_column_int64(row, 1));
                  });
  if (rc == SQLITE_OK) {
    _rows = rows;
    _bytes = bytes;
  }
  return rc;
}

std::string AnalyticsQueue::StartReading() {
  // Nothing to do for a closed queue, one in memory (a second connection would see a different,
  // empty database) or a reader already open.
  if (_db == nullptr || _path.empty() || _reader != nullptr) return {};
  // NOMUTEX fits because a single thread uses this connection. It is opened for writing because
  // checkpoints write to the file, and without CREATE because the file must already exist.
  int rc = sqlite3_open_v2(_path.c_str(), &_reader, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                           _vfs.empty() ? nullptr : _vfs.c_str());
  if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(_reader, kBusyTimeoutMs);
  // The sender checkpoints; an append must never pay for one.
  if (rc == SQLITE_OK) rc = sqlite3_wal_autocheckpoint(_reader, 0);
  if (rc == SQLITE_OK) {
    // The shared connection gives up automatic checkpoints only once the reader is ready to take
    // them over; if the reader failed to open, its setting stays as it was.
    std::lock_guard lock(_mutex);
    rc = sqlite3_wal_autocheckpoint(_db, 0);
  }
  if (rc == SQLITE_OK) return {};
  const std::string reason =
      _reader != nullptr ? sqlite3_errmsg(_reader) : std::string(sqlite3_errstr(rc));
  // A failed open can still leave a handle that needs closing; closing null does nothing. With
  // _reader null again, Oldest falls back to _db.
  sqlite3_close(_reader);
  _reader = nullptr;
  return reason;
}

// Takes no _mutex, so an append can run meanwhile. Without a reader it does nothing.
void AnalyticsQueue::Checkpoint() {
  if (_reader != nullptr) {
    SqliteSyncToDisk(_reader);
  }
}

// Copes with a half-open queue, since SQLite accepts null in these calls. The reader closes first
// so that _db is this queue's last connection and its close-time checkpoint setting decides.
// Statements go before _db, which sqlite3_close would otherwise refuse to close. No lock is taken,
// so the sender must have finished.
void AnalyticsQueue::Disconnect() {
  sqlite3_close(_reader);
  _reader = nullptr;
  sqlite3_finalize(_insert);
  sqlite3_finalize(_delete);
  sqlite3_finalize(_dropOldest);
  _insert = nullptr;
  _delete = nullptr;
  _dropOldest = nullptr;
  sqlite3_close(_db);
  _db = nullptr;
  _rows = 0;
  _bytes = 0;
  _path.clear();
}

// Adds to `rows` and `bytes` rather than setting them, so Delete can total many ids. It steps to
// the end because each deleted row comes back as a result row, and turns SQLITE_DONE into
// SQLITE_OK.
int AnalyticsQueue::StepDeletion(sqlite3_stmt* statement, std::size_t& rows, std::size_t& bytes) {
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    ++rows;
    bytes += static_cast<std::size_t>(sqlite3_column_int64(statement, 0));
  }
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int AnalyticsQueue::MakeRoom(std::size_t incomingBytes, std::size_t incomingReports,
                             std::size_t& rows, std::size_t& bytes, std::size_t& dropped) {
  const auto drop = [&](std::size_t count) {
    std::size_t goneRows = 0;
    std::size_t goneBytes = 0;
    int rc = sqlite3_bind_int64(_dropOldest, 1, static_cast<sqlite3_int64>(count));
    if (rc == SQLITE_OK) rc = StepDeletion(_dropOldest, goneRows, goneBytes);
    // The totals are unsigned; the min stops a miscount from wrapping them round to a huge number.
    rows -= std::min(rows, goneRows);
    bytes -= std::min(bytes, goneBytes);
    dropped += goneRows;
    // An empty queue that still counts bytes was counted wrong; stop rather than loop.
    if (rc == SQLITE_OK && goneRows == 0) bytes = 0;
    return rc;
  };
  // The excess in rows is known exactly, so one statement removes it: 10,000 queued plus 1
  // incoming against a bound of 10,000 drops 1.
  if (rows + incomingReports > _bounds.reports) {
    const int rc = drop(rows + incomingReports - _bounds.reports);
    if (rc != SQLITE_OK) return rc;
  }
  // Reports differ in size: drop one at a time until the newcomer fits.
  while (bytes + incomingBytes > _bounds.bytes && rows > 0) {
    // With a bound of 8,388,608 bytes, 8,388,600 queued and 46 incoming make 8,388,646. Dropping
    // an oldest report of 40 bytes leaves 8,388,606, which fits, so the loop ends.
    const int rc = drop(1);
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

std::string AnalyticsQueue::Append(const QueuedReport& report, std::size_t& dropped) {
  dropped = 0;
  std::lock_guard lock(_mutex);
  // Tests the statement, not _db, because a Connect that failed halfway can leave a connection
  // without statements.
  if (_insert == nullptr) return "the queue is not open";
  const std::size_t size = QueuedBytes(report);
  // Refused before any room is made; otherwise one oversized report would push out the whole queue
  // and still not fit.
  if (size > _bounds.bytes) {
    return std::to_string(size) + " bytes, more than the queue's bound of " +
           std::to_string(_bounds.bytes);
  }
  // One transaction: the new report and the room made for it are on disk together or not at all.
  if (SqliteExec(_db, "BEGIN IMMEDIATE") != SQLITE_OK) return sqlite3_errmsg(_db);
  // Local copies, so the members still match the table if anything below fails and is rolled back.
  std::size_t rows = _rows;
  std::size_t bytes = _bytes;
  std::size_t gone = 0;
  int rc = MakeRoom(size, 1, rows, bytes, gone);
  if (rc == SQLITE_OK) {
    rc = sqlite3_bind_text(_insert, 1, SqliteBytes(report.id), static_cast<int>(report.id.size()),
                           SQLITE_STATIC);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_bind_text64(_insert, 2, SqliteBytes(report.name), report.name.size(),
                             SQLITE_STATIC, SQLITE_UTF8);
  }
  if (rc == SQLITE_OK) rc = sqlite3_bind_int64(_insert, 3, report.timeMs);
  if (rc == SQLITE_OK) {
    rc = sqlite3_bind_text64(_insert, 4, SqliteBytes(report.fields), report.fields.size(),
                             SQLITE_STATIC, SQLITE_UTF8);
  }
  if (rc == SQLITE_OK) {
    rc = StepOnce(_insert);
    // A finished insert reports SQLITE_DONE; mapping it to SQLITE_OK lets the commit and the error
    // path share one test.
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  } else {
    // A bind failed, so StepOnce never ran and the parameters already bound must be cleared here.
    sqlite3_reset(_insert);
    sqlite3_clear_bindings(_insert);
  }
  // Not synced: the frame never waits for the disk.
  if (rc == SQLITE_OK) rc = SqliteExec(_db, "COMMIT");
  if (rc != SQLITE_OK) {
    const std::string reason = sqlite3_errmsg(_db);
    SqliteExec(_db, "ROLLBACK");
    return reason;
  }
  // `rows` is already net of the drops: a full queue of 10,000 comes back from MakeRoom as 9,999
  // and is 10,000 again here.
  _rows = rows + 1;
  _bytes = bytes + size;
  NotifyStorageCommitted();
  // Handed out only after the commit; on failure the caller sees 0, as the rollback brought the
  // dropped reports back.
  dropped = gone;
  return {};
}

// `error` is written only on failure, so the caller must pass it in empty. Reports read before a
// failure are returned along with it.
std::vector<QueuedReport> AnalyticsQueue::Oldest(std::size_t count,
                                                 const std::set<std::string>& skip,
                                                 std::string& error) {
  std::vector<QueuedReport> reports;
  std::unique_lock lock(_mutex, std::defer_lock);
  // A connection of its own needs no lock; the shared one is also used by Append and Delete.
  if (_reader == nullptr) lock.lock();
  sqlite3* const db = _reader != nullptr ? _reader : _db;
  if (db == nullptr) {
    error = "the queue is not open";
    return reports;
  }
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT id, name, time, fields FROM reports ORDER BY seq LIMIT ?",
                              -1, &statement, nullptr);
  if (rc == SQLITE_OK) {
    // The skipped reports may all be at the front, so the limit allows for them: 20 wanted and 3
    // to skip read up to 23 rows and still find 20.
    rc = sqlite3_bind_int64(statement, 1, static_cast<sqlite3_int64>(count + skip.size()));
  }
  if (rc == SQLITE_OK) {
    while (reports.size() < count && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
      QueuedReport report{SqliteText(statement, 0), SqliteText(statement, 1),
                          sqlite3_column_int64(statement, 2), SqliteText(statement, 3)};
      if (skip.count(report.id) == 0) reports.push_back(std::move(report));
    }
    // SQLITE_ROW means the batch filled up before the rows ran out, which is as much a success as
    // SQLITE_DONE.
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) rc = SQLITE_OK;
  }
  if (rc != SQLITE_OK) error = sqlite3_errmsg(db);
  // Ends the read as well; an open read would keep a checkpoint from folding in the whole journal.
  sqlite3_finalize(statement);
  return reports;
}

// An id no longer in the queue matches no row and adds nothing to the totals, so repeating a
// deletion succeeds.
std::string AnalyticsQueue::Delete(const std::set<std::string>& ids) {
  std::lock_guard lock(_mutex);
  if (_delete == nullptr) return "the queue is not open";
  if (SqliteExec(_db, "BEGIN IMMEDIATE") != SQLITE_OK) return sqlite3_errmsg(_db);
  std::size_t deleted = 0;
  std::size_t deletedBytes = 0;
  for (const std::string& id : ids) {
    int rc =
        sqlite3_bind_text(_delete, 1, SqliteBytes(id), static_cast<int>(id.size()), SQLITE_STATIC);
    if (rc == SQLITE_OK) rc = StepDeletion(_delete, deleted, deletedBytes);
    // One failing id undoes the whole set, so the caller can simply retry with the same ids.
    if (rc != SQLITE_OK) {
      const std::string reason = sqlite3_errmsg(_db);
      SqliteExec(_db, "ROLLBACK");
      return reason;
    }
  }
  if (SqliteExec(_db, "COMMIT") != SQLITE_OK) {
    const std::string reason = sqlite3_errmsg(_db);
    // A COMMIT that fails, for example because the file is busy, can leave the transaction open,
    // and the next BEGIN would then fail.
    SqliteExec(_db, "ROLLBACK");
    return reason;
  }
  // Subtracted only after the commit and still under _mutex, so no append can change the totals
  // between the read and the write.
  _rows -= std::min<std::size_t>(_rows, deleted);
  _bytes -= std::min<std::size_t>(_bytes, deletedBytes);
  NotifyStorageCommitted();
  return {};
}

}  // namespace engine::detail
