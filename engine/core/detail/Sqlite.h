#pragma once
// Small SQLite helpers shared by the engine's stores (preferences, analytics queue).
// Internal to the engine: the game never sees SQLite.
#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace engine::detail {

/// The text of a column (may hold NUL bytes).
std::string SqliteText(sqlite3_stmt* statement, int column);

/// Runs `sql` to the end, handing each row to `row`; the SQLite result code (SQLITE_OK when done).
template <typename Row>
int SqliteQuery(sqlite3* db, const char* sql, Row&& row) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
      row(statement);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  sqlite3_finalize(statement);
  return rc;
}

inline int SqliteExec(sqlite3* db, const char* sql) {
  return SqliteQuery(db, sql, [](sqlite3_stmt*) {});
}

/// True for the codes that say the file itself is damaged (not a database, corrupt). Every other
/// failure (I/O, full disk, cannot open, read-only, locked) leaves the file out of reach for now:
/// such a file is kept in place rather than set aside.
bool SqliteIsDamage(int rc);

/// The name `sqlite3_open_v2` takes for `file` opened read-only, as a URI (SQLITE_OPEN_URI);
/// `immutable` also skips locks and the journal, for a folder where the WAL index cannot be made.
std::string SqliteReadOnlyUri(const std::filesystem::path& file, bool immutable);

/// True for a missing or empty file or one that starts like an SQLite database. Checked before
/// SQLite opens a file, so a foreign file is never written to.
bool HasSqliteHeaderOrIsEmpty(const std::filesystem::path& file);

/// What an open database turned out to be: ours (the table with exactly `columns`, or no table
/// yet), damaged, or unreadable right now.
struct SqliteStoreCheck {
  int rc = SQLITE_OK;     // not SQLITE_OK: a query failed (out of reach or damaged by the code)
  bool damaged = false;   // a failed integrity check or a foreign database
  bool hasTable = false;  // ours, with its table
  std::string reason;     // why it is damaged
};

/// Checks the database's integrity and that its only table is `table` with `columns`.
SqliteStoreCheck CheckSqliteStore(sqlite3* db, const std::string& table,
                                  const std::set<std::string>& columns);

/// Write-ahead logging with NORMAL sync: a commit that returned survives the game being killed
/// (the log is in the OS's hands), but it does not wait for the disk, so a power cut may roll
/// back the commits since the last SqliteSyncToDisk. An SQLite code; SQLITE_OK with `refused` set
/// when the file cannot use the log.
int UseWriteAheadLog(sqlite3* db, bool& refused);

/// Syncs the log and folds it into the file as far as no reader needs it, so that every commit so
/// far also survives a power cut; a log folded in whole is started over here, not by the next
/// write of another connection. Costs a few disk syncs: for save points, off the main thread. An
/// SQLite code (SQLITE_BUSY: another connection's checkpoint was running; try again).
int SqliteSyncToDisk(sqlite3* db);

/// SQLite binds a null pointer as NULL, even with a length of zero.
inline const char* SqliteBytes(std::string_view text) {
  return text.empty() ? "" : text.data();
}

}  // namespace engine::detail
