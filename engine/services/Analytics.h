#pragma once
// Analytics: the world's analytics sink. Each report gets a unique id and a timestamp and is on
// disk (a SQLite queue) before Report returns, so neither a crash nor a missing network loses it.
// Where an endpoint is configured a worker thread sends the queue's oldest reports in batches as
// soon as any are queued (a game reports a handful per level: waiting for a full batch would hold
// them until quitting) and deletes them only once the server has acknowledged them (any 2xx); a
// failed send keeps them and is retried later, waiting longer after each failure.
//
// The wire: a POST of a JSON array, one object per report:
//   {"id": "<32 hex digits>", "name": "levelStarted", "time": <Unix milliseconds>, "fields": {...}}
// A report may arrive twice (a crash between the answer and the delete); the server drops repeats
// by id. A report whose batch was acknowledged is never sent again by this process.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace engine {

namespace detail {
class AnalyticsQueue;
class RemoteHttpRequest;
struct QueuedReport;
}  // namespace detail

/// The queue's bounds: past either, the oldest reports are dropped to make room. A game reports a
/// handful per level, so this is weeks offline; the bytes keep a run of huge reports in check.
inline constexpr std::size_t kMaxQueuedReports = 10'000;
inline constexpr std::size_t kMaxQueuedBytes = 8 * 1024 * 1024;

struct AnalyticsOptions {
  /// The durable queue (in the data folder); empty: a queue in memory, gone when the run ends.
  std::filesystem::path queueFile;
  /// Where batches are sent (http:// or https://); empty: reports stay queued.
  std::string endpointUrl;
  /// Reports per request, at least 1.
  int batchSize = 20;
  /// Seconds before the first retry after a failed send; each further failure doubles the wait,
  /// up to maxRetryDelay. A success resets it.
  float retryDelay = 1.0f;
  float maxRetryDelay = 60.0f;
  /// Seconds one request may take, from connecting to the last byte.
  float timeout = 5.0f;
  /// The queue's bounds (ids, names and fields count towards the bytes), at least 1 each.
  std::size_t maxQueuedReports = kMaxQueuedReports;
  std::size_t maxQueuedBytes = kMaxQueuedBytes;
};

class Analytics final : public WorldService, public WorldSystem {
 public:
  explicit Analytics(World& world);
  /// Stops the worker (a request in flight is abandoned; its reports stay queued) and closes
  /// the queue.
  ~Analytics() override;

  /// Sets the queue and the endpoint; only before Initialize (later calls are refused with an
  /// error line). Bad values are reported and replaced by the defaults of AnalyticsOptions.
  void Configure(AnalyticsOptions options);
  /// Opens the queue (a damaged file is reported and set aside, and a new queue started) and,
  /// with an endpoint, starts sending. Later calls do nothing.
  void Initialize();
  bool isInitialized() const { return _queue != nullptr; }

  /// Queues one report durably and returns its id; "" when refused (an empty name, fields that
  /// are not an object, a report larger than the byte bound, a queue that cannot be written: each
  /// with an error line). Null fields count as {}. A full queue drops its oldest reports: one
  /// warning the first time in a run, the rest counted in one line when the sink ends.
  /// Initializes first when needed. Main thread; costs one disk flush.
  std::string Report(std::string eventName, nlohmann::json fields = nlohmann::json::object());

  /// Reports queued and not yet acknowledged by the server.
  std::size_t pendingCount() const;
  /// Sends now (skipping any retry wait once) and waits up to `timeoutSeconds` for the queue to
  /// empty; true when it did. Without an endpoint returns at once. For tests and quitting.
  bool Flush(float timeoutSeconds);

  /// Input stage: writes the sender thread's log lines (the log is main-thread only).
  void RunStage(World& world, FrameStage stage) override;

 private:
  // Where the sender is between batches (the worker thread's, or the page's between frames).
  struct SendState {
    float delay = 0.0f;
    std::chrono::steady_clock::time_point nextAttempt;
    bool failing = false;
    // Sent and acknowledged, but not yet deleted from the queue: never sent again.
    std::set<std::string> acknowledged;
  };
  struct PageSender;

  void WorkerLoop();
  /// After a batch was sent (or could not be read): the bookkeeping, with _mutex held.
  void Settle(SendState& state, const std::vector<detail::QueuedReport>& batch, bool delivered,
              const std::string& reason, std::vector<LogLine>& lines);
  /// Without threads: sends the next batch when one is due and none is on its way.
  void PumpPage();
  void WriteWorkerLines();
  void DeleteAcknowledged();

  AnalyticsOptions _options;
  std::unique_ptr<detail::AnalyticsQueue> _queue;
  std::unique_ptr<detail::RemoteHttpRequest> _http;
  std::thread _worker;
  // In place of the worker where there are no threads; its answers hold it weakly.
  std::shared_ptr<PageSender> _page;

  // Shared with the worker.
  mutable std::mutex _mutex;
  std::condition_variable _wake;         // the worker waits on it for reports, flushes and the end
  std::condition_variable _sent;         // Flush waits on it for the queue to drain
  std::size_t _pending = 0;              // queued and not acknowledged
  std::size_t _awaitingDelete = 0;       // acknowledged, not yet deleted from the queue
  std::vector<std::string> _toDelete;    // those ids, for the main thread to delete
  std::vector<std::string> _deletedIds;  // deleted by the main thread; the sender may forget them
  bool _stopping = false;
  bool _sendNow = false;
  std::vector<LogLine> _workerLines;  // written on the main thread (the log is main-thread only)

  // Main thread only.
  bool _dropWarned = false;
  bool _deleteFailing = false;
  std::size_t _droppedSinceWarning = 0;
};

}  // namespace engine
