#pragma once
// Player preferences: small typed key/value pairs kept in a SQLite file next to the save data.
// Reads come from a copy held in memory; every write reaches the disk before the call returns.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Preferences {
 public:
  /// Opens (creating when absent) the store file at `path`. Never fails: a damaged or foreign file
  /// is reported, moved aside and replaced by an empty store.
  static std::unique_ptr<Preferences> Open(const std::filesystem::path& path);
  /// A store that lives in memory only (tests, and runs without a data folder).
  static std::unique_ptr<Preferences> InMemory();

  /// Closes the store; every write has already been saved.
  ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  /// The int stored under `key`, or `defaultValue` when absent or stored as another type.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  /// The float stored under `key`, or `defaultValue` when absent or stored as another type.
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  /// The string stored under `key`, or `defaultValue` when absent or stored as another type.
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;

  /// Stores `value` under `key` (replacing any type); on failure logs and keeps the old value.
  void SetInt(std::string_view key, int value);
  /// Stores `value` bit for bit under `key`; on failure logs and keeps the old value.
  void SetFloat(std::string_view key, float value);
  /// Stores `value` under `key` (replacing any type); on failure logs and keeps the old value.
  void SetString(std::string_view key, std::string_view value);

  /// True when `key` holds a value of any type.
  bool HasKey(std::string_view key) const;
  /// Removes `key` (absent keys are fine); on failure logs and keeps the value.
  void DeleteKey(std::string_view key);
  /// Removes every key; on failure logs and keeps them all.
  void DeleteAll();

  /// The store file; empty for an in-memory store.
  const std::filesystem::path& path() const { return _path; }
  /// Where a damaged file was moved on open (empty when none was).
  const std::filesystem::path& setAsidePath() const { return _setAsidePath; }

 private:
  using Value = std::variant<int, float, std::string>;
  struct Outcome;

  Preferences() = default;
  Outcome Connect(const std::filesystem::path& file);
  void Disconnect();
  void Put(std::string_view key, const Value& value);
  bool Run(sqlite3_stmt* statement, int bound, const std::string& action);
  std::string Where() const;

  sqlite3* _db = nullptr;
  sqlite3_stmt* _put = nullptr;
  sqlite3_stmt* _delete = nullptr;
  sqlite3_stmt* _deleteAll = nullptr;
  std::map<std::string, Value, std::less<>> _values;
  std::filesystem::path _path;
  std::filesystem::path _setAsidePath;
};

}  // namespace engine
