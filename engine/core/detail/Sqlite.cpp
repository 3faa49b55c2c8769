#include "engine/core/detail/Sqlite.h"

#include <cstring>
#include <fstream>
#include <system_error>

namespace engine::detail {

std::string SqliteText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (text == nullptr) return {};
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

bool SqliteIsDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string SqliteReadOnlyUri(const std::filesystem::path& file, bool immutable) {
  // Only the characters a URI path gives a meaning to are escaped.
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(file, ec);
  if (ec) full = file;
  std::string uri = "file:";
  for (const char c : full.string()) {
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
      uri += kHex[static_cast<unsigned char>(c) & 0xf];
    } else {
      uri += c;
    }
  }
  return uri + (immutable ? "?mode=ro&immutable=1" : "?mode=ro");
}

bool HasSqliteHeaderOrIsEmpty(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return true;  // absent: SQLite says what it is
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size == 0) return true;
  static constexpr char kMagic[] = "SQLite format 3";  // the terminating NUL is part of it
  char head[sizeof(kMagic)] = {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return true;
  in.read(head, sizeof(head));
  return in.gcount() == sizeof(head) && std::memcmp(head, kMagic, sizeof(kMagic)) == 0;
}

SqliteStoreCheck CheckSqliteStore(sqlite3* db, const std::string& table,
                                  const std::set<std::string>& columns) {
  SqliteStoreCheck check;
  std::string verdict;
  check.rc = SqliteQuery(db, "PRAGMA quick_check", [&](sqlite3_stmt* row) {
    if (verdict.empty()) verdict = SqliteText(row, 0);
  });
  if (check.rc != SQLITE_OK) return check;
  if (verdict != "ok") {
    check.damaged = true;
    check.reason = "failed the integrity check: " + verdict;
    return check;
  }
  int tables = 0;
  check.rc = SqliteQuery(
      db,
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
      "ESCAPE '\\'",
      [&](sqlite3_stmt* row) {
        ++tables;
        check.hasTable = check.hasTable || SqliteText(row, 0) == table;
      });
  if (check.rc != SQLITE_OK) return check;
  if (tables > 0 && !check.hasTable) {
    check.damaged = true;
    check.reason = "a foreign SQLite database without a " + table + " table";
    return check;
  }
  if (check.hasTable) {
    std::set<std::string> found;
    const std::string info = "PRAGMA table_info(" + table + ")";
    check.rc =
        SqliteQuery(db, info.c_str(), [&](sqlite3_stmt* row) { found.insert(SqliteText(row, 1)); });
    if (check.rc != SQLITE_OK) return check;
    if (found != columns) {
      check.damaged = true;
      check.reason = "a foreign SQLite database with other " + table + " columns";
    }
  }
  return check;
}

int UseWriteAheadLog(sqlite3* db, bool& refused) {
  std::string mode;
  int rc = SqliteQuery(db, "PRAGMA journal_mode=WAL",
                       [&](sqlite3_stmt* row) { mode = SqliteText(row, 0); });
  if (rc != SQLITE_OK) return rc;
  refused = mode != "wal";
  return refused ? SQLITE_OK : SqliteExec(db, "PRAGMA synchronous=NORMAL");
}

int SqliteSyncToDisk(sqlite3* db) {
  // A connection finds the log only once it has read from the file.
  std::string mode;
  const int rc =
      SqliteQuery(db, "PRAGMA journal_mode", [&](sqlite3_stmt* row) { mode = SqliteText(row, 0); });
  if (rc != SQLITE_OK) return rc;
  if (mode != "wal") return SQLITE_ERROR;
  // A checkpoint syncs the log before copying it in, and the file once all of it is in.
  int logFrames = 0;
  int copiedFrames = 0;
  int ckpt =
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames);
  if (ckpt != SQLITE_OK || logFrames <= 0 || copiedFrames < logFrames) return ckpt;
  // The next write starts the emptied log over and syncs its header as it does, even at NORMAL:
  // that write is made here, so that it is not the game's (unless one slips in first). Rewriting
  // the header's user version with its own value touches no data; busy is no failure.
  int version = 0;
  ckpt = SqliteQuery(db, "PRAGMA user_version",
                     [&](sqlite3_stmt* row) { version = sqlite3_column_int(row, 0); });
  if (ckpt != SQLITE_OK) return ckpt;
  const std::string rewrite = "PRAGMA user_version = " + std::to_string(version);
  ckpt = SqliteExec(db, rewrite.c_str());
  return (ckpt & 0xff) == SQLITE_BUSY ? SQLITE_OK : ckpt;
}

}  // namespace engine::detail
