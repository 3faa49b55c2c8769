#pragma once
// The analytics sink's durable queue: one SQLite table of reports in arrival order, in WAL mode
// with full syncing, so an append that returned survives a crash or a power cut. Safe to use from
// the main thread and the sender thread at once. Internal to engine/services.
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

class AnalyticsQueue {
 public:
  /// Opens (creating when absent) the queue at `file`; empty: in memory. Never fails: a damaged
  /// or foreign file is reported, set aside (renamed) and replaced by an empty queue; a file out
  /// of reach is reported and a queue in memory serves. Main thread (it writes log lines).
  static std::unique_ptr<AnalyticsQueue> Open(const std::filesystem::path& file);
  ~AnalyticsQueue();
  AnalyticsQueue(const AnalyticsQueue&) = delete;
  AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

  /// Appends in one transaction, on disk when it returns. Empty on success, else the reason.
  std::string Append(const QueuedReport& report);
  /// Up to `count` of the oldest reports whose ids are not in `skip`, oldest first.
  std::vector<QueuedReport> Oldest(std::size_t count, const std::set<std::string>& skip,
                                   std::string& error);
  /// Deletes these ids in one transaction. Empty on success, else the reason (nothing deleted).
  std::string Delete(const std::set<std::string>& ids);
  /// Reports in the queue.
  std::size_t size() const { return _rows; }
  /// The queue file; empty when in memory.
  const std::filesystem::path& path() const { return _path; }

 private:
  AnalyticsQueue() = default;
  std::string Connect(const std::filesystem::path& file, bool& damaged);
  void Disconnect();

  mutable std::mutex _mutex;
  sqlite3* _db = nullptr;
  sqlite3_stmt* _insert = nullptr;
  sqlite3_stmt* _delete = nullptr;
  std::atomic<std::size_t> _rows = 0;
  std::filesystem::path _path;
};

}  // namespace engine::detail
