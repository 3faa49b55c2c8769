#include "engine/core/detail/Sqlite.h"

#include <cstring>
#include <fstream>

namespace engine::detail {

std::string SqliteText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (text == nullptr) return {};
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

bool SqliteIsOutOfReach(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_NOMEM:
    case SQLITE_FULL:
      return true;
    default:
      return false;
  }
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

}  // namespace engine::detail
