#pragma once
// Player preferences: small typed key/value pairs kept in a SQLite file next to the save data.
// Reads come from a copy held in memory. A write is in the store's log when the call returns, safe
// from the game being killed; it does not wait for the disk itself, so a power cut may roll back
// the writes since the last Flush. The game flushes at its save points (level end, pause, quit);
// a flush runs on a thread of the store's own, so neither a write nor a flush holds up a frame.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Preferences {
 public:
  /// Opens (creating when absent) the store file at `path`. Never fails: a damaged or foreign file
  /// is reported, moved aside and replaced by an empty store; a file the disk cannot serve now is
  /// kept in place and an in-memory store serves the run; a file that can only be read is read,
  /// and writes last for this run only. `sqliteVfs` is engine-internal (tests fault the disk
  /// through it); empty: the default.
  static std::unique_ptr<Preferences> Open(const std::filesystem::path& path,
                                           const std::string& sqliteVfs = {});
  /// A store that lives in memory only (tests, and runs without a data folder).
  static std::unique_ptr<Preferences> InMemory();

  /// Closes the store, after the flush asked for (and one more: closing folds the log in).
  ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  /// The int stored under `key`, or `defaultValue` when absent or stored as another type.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  /// The float stored under `key`, or `defaultValue` when absent or stored as another type.
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  /// The string stored under `key`, or `defaultValue` when absent or stored as another type.
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;

  // The writes return true when the change reached the store's log. On failure they log and keep
  // the old value; a store in memory or read-only keeps the change for this run and returns false.

  /// Stores `value` under `key` (replacing any type).
  bool SetInt(std::string_view key, int value);
  /// Stores `value` bit for bit under `key`.
  bool SetFloat(std::string_view key, float value);
  /// Stores `value` under `key` (replacing any type).
  bool SetString(std::string_view key, std::string_view value);

  /// True when `key` holds a value of any type.
  bool HasKey(std::string_view key) const;
  /// Removes `key` (absent keys are fine).
  bool DeleteKey(std::string_view key);
  /// Removes every key.
  bool DeleteAll();

  /// Starts making every write so far survive a power cut too: the store's own thread syncs its
  /// log and folds it into the file, never holding up a write. Returns at once. False for a store
  /// in memory or read-only (nothing to flush). An earlier flush that failed is logged here.
  bool Flush();
  /// Waits for the flushes asked for so far. False, with a log line, when one failed (a disk
  /// refusing to sync): the writes are still as safe as a killed game needs. True when there was
  /// nothing to wait for.
  bool WaitForFlush();

  /// The store file; empty for an in-memory store.
  const std::filesystem::path& path() const { return _path; }
  /// Where a damaged file was moved on open (empty when none was).
  const std::filesystem::path& setAsidePath() const { return _setAsidePath; }
  /// The file was read but cannot be written: changes last for this run only.
  bool readOnly() const { return _readOnly; }
  /// A write has failed since the store opened (a full disk, a lock held elsewhere): some change
  /// lives in memory only, and the player may want to know. Stays set for the run.
  bool writeFailed() const { return _writeFailed; }

 private:
  using Value = std::variant<int, float, std::string>;
  struct Outcome;

  Preferences() = default;
  enum class Access { ReadWrite, ReadOnly, Immutable };
  Outcome Connect(const std::filesystem::path& file, const std::string& vfs,
                  Access access = Access::ReadWrite);
  void Disconnect();
  bool Put(std::string_view key, const Value& value);
  bool Run(sqlite3_stmt* statement, int bound, const std::string& action);
  std::string Where() const;
  void AskForFlush();
  static int OnLogGrown(void* self, sqlite3* db, const char* schema, int frames);
  void FlushLoop();
  void StopFlushing();
  bool ReportFlushFailure();

  sqlite3* _db = nullptr;
  sqlite3_stmt* _put = nullptr;
  sqlite3_stmt* _delete = nullptr;
  sqlite3_stmt* _deleteAll = nullptr;
  std::map<std::string, Value, std::less<>> _values;
  std::filesystem::path _path;
  std::filesystem::path _setAsidePath;
  std::string _vfs;
  bool _readOnly = false;
  bool _writeFailed = false;

  // The flushing thread and what it shares with the main thread, under _flushMutex.
  std::thread _flusher;
  std::mutex _flushMutex;
  std::condition_variable _flushWake;
  std::condition_variable _flushDone;
  std::uint64_t _flushesAsked = 0;
  std::uint64_t _flushesDone = 0;
  std::string _flushError;  // the latest failure, not yet logged
  bool _stopFlushing = false;
};

}  // namespace engine
