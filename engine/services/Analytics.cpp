#include "engine/services/Analytics.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <utility>

#include "engine/core/NumberText.h"
#include "engine/core/detail/Threads.h"
#include "engine/services/AnalyticsQueue.h"
#include "engine/services/RemoteHttp.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

// The server's answer is not read; a longer one is cut off (its status still counts).
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

// 128 random bits from the system: unique across processes, installs and forks without any
// state of ours to keep in step.
std::string NewReportId() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device device;
  std::string id;
  id.reserve(32);
  for (int word = 0; word < 4; ++word) {
    std::uint32_t bits = device();
    for (int nibble = 0; nibble < 8; ++nibble, bits >>= 4)
      id += kHex[bits & 0xf];
  }
  return id;
}

std::int64_t NowUnixMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string BatchBody(const std::vector<detail::QueuedReport>& reports,
                      std::vector<LogLine>& lines) {
  nlohmann::json batch = nlohmann::json::array();
  for (const detail::QueuedReport& report : reports) {
    nlohmann::json fields = nlohmann::json::parse(report.fields, nullptr, false);
    if (fields.is_discarded() || !fields.is_object()) {
      // Only a file edited behind our back gets here; the report still goes, without fields.
      lines.push_back({LogLevel::Error, "Analytics report " + report.id +
                                            " has unreadable fields in the queue; sending it "
                                            "without them"});
      fields = nlohmann::json::object();
    }
    batch.push_back({{"id", report.id},
                     {"name", report.name},
                     {"time", report.timeMs},
                     {"fields", std::move(fields)}});
  }
  return batch.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The status line is the acknowledgement: the server has the batch whatever follows. Anything
// else, a 4xx included, is retried: a report is never dropped on the server's word, and a server
// that is wrong about a batch today can be fixed tomorrow.
bool IsDelivered(const detail::HttpOutcome& answer, float timeout, std::string& reason) {
  if (answer.status >= 200 && answer.status < 300) return true;
  reason = answer.status != 0 ? "HTTP status " + std::to_string(answer.status)
           : answer.timedOut  ? "timed out after " + NumberText(timeout) + " s"
                              : answer.error;
  return false;
}

}  // namespace

struct Analytics::PageSender {
  detail::RemoteUrl url;
  SendState state;
  bool inFlight = false;
};

Analytics::Analytics(World& /*world*/) {}

Analytics::~Analytics() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _wake.notify_all();
  if (_http) _http->Cancel();
  if (_worker.joinable()) _worker.join();
  DeleteAcknowledged();
  if (_droppedSinceWarning > 0) {
    Log::Warning("Analytics dropped " + std::to_string(_droppedSinceWarning) +
                 " more of its oldest queued reports this run to stay within its bounds");
  }
}

void Analytics::Configure(AnalyticsOptions options) {
  if (isInitialized()) {
    Log::Error("Analytics is already running; Configure must come before Initialize");
    return;
  }
  const AnalyticsOptions defaults;
  if (options.batchSize < 1) {
    Log::Error("Analytics batch size " + std::to_string(options.batchSize) + " is below 1; using " +
               std::to_string(defaults.batchSize));
    options.batchSize = defaults.batchSize;
  }
  const auto positive = [](float& value, float fallback, const char* what) {
    if (std::isfinite(value) && value > 0.0f) return;
    Log::Error(std::string("Analytics ") + what + " " + NumberText(value) +
               " is not a positive number of seconds; using " + NumberText(fallback));
    value = fallback;
  };
  positive(options.retryDelay, defaults.retryDelay, "retry delay");
  positive(options.maxRetryDelay, defaults.maxRetryDelay, "maximum retry delay");
  positive(options.timeout, defaults.timeout, "timeout");
  options.maxRetryDelay = std::max(options.maxRetryDelay, options.retryDelay);
  const auto atLeastOne = [](std::size_t& value, std::size_t fallback, const char* what) {
    if (value >= 1) return;
    Log::Error(std::string("Analytics ") + what + " is 0; using " + std::to_string(fallback));
    value = fallback;
  };
  atLeastOne(options.maxQueuedReports, defaults.maxQueuedReports, "queue bound in reports");
  atLeastOne(options.maxQueuedBytes, defaults.maxQueuedBytes, "queue bound in bytes");
  if (!options.endpointUrl.empty()) {
    std::string error;
    if (!detail::ParseRemoteUrl(options.endpointUrl, error)) {
      // Queued reports are kept: a later run with a good URL sends them.
      Log::Error("Analytics endpoint \"" + options.endpointUrl + "\" is unusable (" + error +
                 "); keeping reports queued");
      options.endpointUrl.clear();
    }
  }
  _options = std::move(options);
}

void Analytics::Initialize() {
  if (isInitialized()) return;
  _queue = detail::AnalyticsQueue::Open(_options.queueFile,
                                        {_options.maxQueuedReports, _options.maxQueuedBytes});
  {
    std::lock_guard lock(_mutex);
    _pending = _queue->size();  // what earlier runs left
  }
  if (_options.endpointUrl.empty()) return;
  const std::string failed = _queue->StartReading();
  if (!failed.empty()) {
    Log::Warning("Analytics sender shares the queue's connection (" + failed +
                 "); a report may wait for it");
  }
#if ENGINE_NO_THREADS
  std::string error;
  _page = std::make_shared<PageSender>();
  _page->url = *detail::ParseRemoteUrl(_options.endpointUrl, error);
  _page->state.delay = _options.retryDelay;
  _page->state.nextAttempt = Clock::now();
#else
  _http = std::make_unique<detail::RemoteHttpRequest>();
  _worker = std::thread([this] { WorkerLoop(); });
#endif
}

std::string Analytics::Report(std::string eventName, nlohmann::json fields) {
  if (eventName.empty()) {
    Log::Error("Analytics refused a report without a name");
    return {};
  }
  if (fields.is_null()) fields = nlohmann::json::object();
  if (!fields.is_object()) {
    Log::Error("Analytics refused report \"" + eventName + "\": its fields are not a JSON object");
    return {};
  }
  // Reports made before the game's own Initialize are kept, not refused.
  if (!isInitialized()) Initialize();
  detail::QueuedReport report{
      NewReportId(), std::move(eventName), NowUnixMs(),
      fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
  std::size_t dropped = 0;
  const std::string failed = _queue->Append(report, dropped);
  if (!failed.empty()) {
    Log::Error("Analytics could not queue report \"" + report.name + "\" (" + failed + ")");
    return {};
  }
  if (dropped > 0 && !_dropWarned) {
    // Once a run: a phone offline for weeks drops a report at every new one.
    _dropWarned = true;
    Log::Warning("Analytics queue is full (" + std::to_string(_options.maxQueuedReports) +
                 " reports or " + std::to_string(_options.maxQueuedBytes) +
                 " bytes); dropped the oldest " + std::to_string(dropped) +
                 (dropped == 1 ? " report" : " reports") + " to make room");
  } else {
    _droppedSinceWarning += dropped;
  }
  {
    // From the queue, not counted up: the room made for this report took reports with it.
    std::lock_guard lock(_mutex);
    const std::size_t queued = _queue->size();
    _pending = queued - std::min(queued, _awaitingDelete);
  }
  _wake.notify_one();
  return report.id;
}

std::size_t Analytics::pendingCount() const {
  std::lock_guard lock(_mutex);
  return _queue ? _pending : 0;
}

bool Analytics::Flush(float timeoutSeconds) {
  if (!isInitialized()) Initialize();
  bool empty = false;
  if (_worker.joinable()) {
    std::unique_lock lock(_mutex);
    _sendNow = true;
    _wake.notify_all();
    const auto wait = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(std::isfinite(timeoutSeconds) ? timeoutSeconds : 0.0f));
    empty = _sent.wait_for(lock, std::max(wait, Clock::duration::zero()),
                           [this] { return _pending == 0; });
    lock.unlock();
    DeleteAcknowledged();
  } else {
    if (_page) {
      // A page cannot wait for the answer: the batch goes now and lands in a later frame.
      {
        std::lock_guard lock(_mutex);
        _sendNow = true;
      }
      PumpPage();
    }
    std::lock_guard lock(_mutex);
    empty = _pending == 0;
  }
  WriteWorkerLines();
  return empty;
}

void Analytics::RunStage(World& /*world*/, FrameStage stage) {
  if (stage != FrameStage::Input) return;
  DeleteAcknowledged();
  PumpPage();
  WriteWorkerLines();
}

void Analytics::DeleteAcknowledged() {
  std::vector<std::string> ids;
  {
    std::lock_guard lock(_mutex);
    ids.swap(_toDelete);
  }
  if (ids.empty() || !_queue) return;
  const std::string failed = _queue->Delete(std::set<std::string>(ids.begin(), ids.end()));
  std::lock_guard lock(_mutex);
  if (!failed.empty()) {
    // Kept for the next frame; the sender skips them meanwhile.
    if (!_deleteFailing) {
      Log::Error("Analytics could not remove " + std::to_string(ids.size()) +
                 " delivered reports from its queue (" + failed + "); trying again");
    }
    _deleteFailing = true;
    _toDelete.insert(_toDelete.end(), ids.begin(), ids.end());
    return;
  }
  _deleteFailing = false;
  _awaitingDelete -= std::min(_awaitingDelete, ids.size());
  const std::size_t queued = _queue->size();
  _pending = queued - std::min(queued, _awaitingDelete);
  _deletedIds.insert(_deletedIds.end(), ids.begin(), ids.end());
}

void Analytics::WriteWorkerLines() {
  std::vector<LogLine> lines;
  {
    std::lock_guard lock(_mutex);
    lines.swap(_workerLines);
  }
  for (const LogLine& line : lines)
    Log::Write(line.level, line.text);
}

void Analytics::WorkerLoop() {
  std::string error;
  const detail::RemoteUrl url = *detail::ParseRemoteUrl(_options.endpointUrl, error);
  const auto batchSize = static_cast<std::size_t>(_options.batchSize);
  SendState state;
  state.delay = _options.retryDelay;
  state.nextAttempt = Clock::now();

  std::unique_lock lock(_mutex);
  while (!_stopping) {
    if (_pending == 0) {
      _sendNow = false;
      _sent.notify_all();
      _wake.wait(lock, [this] { return _stopping || _pending > 0; });
      continue;
    }
    if (!_sendNow && Clock::now() < state.nextAttempt) {
      _wake.wait_until(lock, state.nextAttempt, [this] { return _stopping || _sendNow; });
      continue;
    }
    _sendNow = false;
    lock.unlock();

    std::vector<LogLine> lines;
    std::vector<detail::QueuedReport> batch = _queue->Oldest(batchSize, state.acknowledged, error);
    bool delivered = false;
    std::string reason;
    if (!error.empty()) {
      reason = "cannot read the queue: " + error;
      error.clear();
    } else if (!batch.empty()) {
      const detail::HttpOutcome answer = _http->PostJson(url, url.target, BatchBody(batch, lines),
                                                         _options.timeout, kMaxAnswerBytes);
      delivered = IsDelivered(answer, _options.timeout, reason);
    }
    // Here, not in an append: the journal must not grow while the server is away either.
    _queue->Checkpoint();

    lock.lock();
    Settle(state, batch, delivered, reason, lines);
  }
}

void Analytics::Settle(SendState& state, const std::vector<detail::QueuedReport>& batch,
                       bool delivered, const std::string& reason, std::vector<LogLine>& lines) {
  // The main thread deletes what was acknowledged: the sender never writes the queue, so an
  // append never waits for it.
  for (const std::string& id : _deletedIds)
    state.acknowledged.erase(id);
  _deletedIds.clear();
  if (delivered) {
    for (const detail::QueuedReport& report : batch) {
      state.acknowledged.insert(report.id);
      _toDelete.push_back(report.id);
    }
    _awaitingDelete += batch.size();
    const std::size_t queued = _queue->size();
    _pending = queued - std::min(queued, _awaitingDelete);
    if (state.failing) {
      lines.push_back({LogLevel::Info, "Analytics is delivering reports again"});
    }
    state.failing = false;
    state.delay = _options.retryDelay;
    state.nextAttempt = Clock::now();
  } else if (!reason.empty()) {
    // One line per run of failures: a phone offline for an hour must not fill the log.
    if (!state.failing) {
      lines.push_back({LogLevel::Warning, "Analytics could not send reports to " +
                                              _options.endpointUrl + " (" + reason +
                                              "); keeping them and retrying"});
    }
    state.failing = true;
    state.nextAttempt = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(state.delay));
    state.delay = std::min(state.delay * 2.0f, _options.maxRetryDelay);
  } else {
    // Nothing unacknowledged was found: the count was off (rows awaiting their delete, or a
    // report appended as we looked). Take it from the queue again, and pause before retrying.
    const std::size_t queued = _queue->size();
    _pending = queued - std::min(queued, _awaitingDelete);
    state.nextAttempt = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(state.delay));
  }
  _workerLines.insert(_workerLines.end(), lines.begin(), lines.end());
  _sent.notify_all();
}

void Analytics::PumpPage() {
#if ENGINE_NO_THREADS
  if (!_page || _page->inFlight) return;
  SendState& state = _page->state;
  {
    std::lock_guard lock(_mutex);
    if (_pending == 0) {
      _sendNow = false;
      return;
    }
    if (!_sendNow && Clock::now() < state.nextAttempt) return;
    _sendNow = false;
  }
  std::string error;
  std::vector<LogLine> lines;
  std::vector<detail::QueuedReport> batch =
      _queue->Oldest(static_cast<std::size_t>(_options.batchSize), state.acknowledged, error);
  if (error.empty() && !batch.empty()) {
    _page->inFlight = true;
    std::string body = BatchBody(batch, lines);
    {
      std::lock_guard lock(_mutex);
      _workerLines.insert(_workerLines.end(), lines.begin(), lines.end());
    }
    // Gone with the sink, its answer is dropped: the batch stays queued for the next run.
    std::weak_ptr<PageSender> page = _page;
    detail::PostJsonLater(_page->url, _page->url.target, std::move(body), _options.timeout,
                          kMaxAnswerBytes,
                          [this, page, batch = std::move(batch)](detail::HttpOutcome answer) {
                            const std::shared_ptr<PageSender> sender = page.lock();
                            if (!sender) return;
                            sender->inFlight = false;
                            std::string reason;
                            const bool delivered = IsDelivered(answer, _options.timeout, reason);
                            _queue->Checkpoint();
                            std::vector<LogLine> answerLines;
                            std::lock_guard lock(_mutex);
                            Settle(sender->state, batch, delivered, reason, answerLines);
                          });
    return;
  }
  const std::string reason = error.empty() ? "" : "cannot read the queue: " + error;
  _queue->Checkpoint();
  std::lock_guard lock(_mutex);
  Settle(state, batch, false, reason, lines);
#endif
}

}  // namespace engine
