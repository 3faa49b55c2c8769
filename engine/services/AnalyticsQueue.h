#pragma once
// The analytics sink's durable queue: one SQLite table of reports in arrival order, in WAL mode
// with NORMAL syncing, so an append that returned survives the game being killed without waiting
// for the disk. A power cut may lose the reports appended since the log was last synced: by the
// sender's checkpoints, off the main thread, or when the queue closes. The main thread writes every
// report and deletion; the sender thread reads (and checkpoints) through a connection of its own,
// so hardly anything it does holds up an append. Internal to engine/services.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine::detail {

struct QueuedReport {
  std::string id;
  std::string name;
  std::int64_t timeMs = 0;  // Unix time, milliseconds
  std::string fields;       // JSON text of an object
};

/// What the queue may hold; past either bound the oldest reports make room for the new one.
struct QueueBounds {
  std::size_t reports = 0;
  std::size_t bytes = 0;  // of ids, names and fields
};

/// The bytes a report counts against QueueBounds::bytes.
std::size_t QueuedBytes(const QueuedReport& report);

class AnalyticsQueue {
 public:
  /// Opens (creating when absent) the queue at `file`; empty: in memory. Never fails: a damaged
  /// or foreign file is reported, set aside (renamed) and replaced by an empty queue; a file out
  /// of reach (the disk failing or full, read-only, locked) is reported, kept in place, and a queue
  /// in memory serves. Main thread (it writes log lines).
  /// A queue left over its bounds by an earlier run loses its oldest reports, with one line.
  /// `sqliteVfs`: the SQLite VFS to open through (tests fault the disk with it); empty: the
  /// default.
  static std::unique_ptr<AnalyticsQueue> Open(const std::filesystem::path& file, QueueBounds bounds,
                                              const std::string& sqliteVfs = {});
  ~AnalyticsQueue();
  AnalyticsQueue(const AnalyticsQueue&) = delete;
  AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

  /// Appends in one transaction, in the log when it returns (never waiting for a disk sync),
  /// dropping the oldest reports when the queue would go past its bounds (`dropped` says how many).
  /// Empty on success, else the reason (nothing changed); a report larger than the byte bound is
  /// refused.
  std::string Append(const QueuedReport& report, std::size_t& dropped);
  /// Opens the sender thread's connection (on disk; a queue in memory shares its one). Main
  /// thread, before the sender starts. Empty on success, else the reason (the shared one serves).
  std::string StartReading();
  /// Sender thread: up to `count` of the oldest reports whose ids are not in `skip`, oldest first.
  std::vector<QueuedReport> Oldest(std::size_t count, const std::set<std::string>& skip,
                                   std::string& error);
  /// Sender thread: syncs the journal and folds it into the file as far as no reader needs it,
  /// never waiting for a write. A journal folded in whole is started over here, a write of its
  /// own that an append meeting it waits for (else that append would sync the disk itself).
  void Checkpoint();
  /// Deletes these ids in one transaction, like an append not synced: a delete lost to a power cut
  /// only sends a report again, which the server drops by id. Empty on success, else the reason
  /// (nothing deleted).
  std::string Delete(const std::set<std::string>& ids);
  /// Reports in the queue.
  std::size_t size() const { return _rows; }
  /// Bytes of the reports in the queue, as QueuedBytes counts them.
  std::size_t bytes() const { return _bytes; }
  const QueueBounds& bounds() const { return _bounds; }
  /// The queue file; empty when in memory.
  const std::filesystem::path& path() const { return _path; }

 private:
  AnalyticsQueue() = default;
  std::string Connect(const std::filesystem::path& file, const std::string& vfs, bool& damaged);
  void Disconnect();
  static std::unique_ptr<AnalyticsQueue> OpenUnbounded(const std::filesystem::path& file,
                                                       const std::string& sqliteVfs);
  int Recount();
  // Within a transaction: drops the oldest reports until `incoming` more fit the bounds. `rows`
  // and `bytes` come in as the queue's and leave as what remains; `dropped` adds the count.
  int MakeRoom(std::size_t incomingBytes, std::size_t incomingReports, std::size_t& rows,
               std::size_t& bytes, std::size_t& dropped);
  int StepDeletion(sqlite3_stmt* statement, std::size_t& rows, std::size_t& bytes);

  mutable std::mutex _mutex;  // for _db's statements
  sqlite3* _db = nullptr;
  sqlite3* _reader = nullptr;  // the sender thread's; null: it shares _db, under _mutex
  std::string _vfs;            // the SQLite VFS both connections open through; empty: the default
  sqlite3_stmt* _insert = nullptr;
  sqlite3_stmt* _delete = nullptr;
  sqlite3_stmt* _dropOldest = nullptr;
  QueueBounds _bounds;
  std::atomic<std::size_t> _rows = 0;
  std::atomic<std::size_t> _bytes = 0;
  std::filesystem::path _path;
};

}  // namespace engine::detail
