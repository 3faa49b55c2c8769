#include "engine/services/RemoteSettings.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/core/detail/FileChores.h"
#include "engine/services/RemoteDocument.h"
#include "engine/services/RemoteHttp.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

// Past its deadline a fetch gets this long to notice by itself before the main thread cuts its
// socket (a server trickling its headers is bounded by nothing else).
constexpr auto kWatchdogGrace = std::chrono::milliseconds(250);

std::string Dump(const nlohmann::ordered_json& value) {
  // Replace rather than throw: a string from the game may hold bytes that are not UTF-8.
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

struct Outcome {
  ConfigOrigin origin = ConfigOrigin::Default;
  nlohmann::ordered_json config = nlohmann::ordered_json::object();
  std::vector<LogLine> lines;  // written on the main thread at delivery, in order
};

void AddError(Outcome& outcome, std::string text) {
  outcome.lines.push_back({LogLevel::Error, std::move(text)});
}

// `payload` (from the server or the cache) laid over the shipped defaults: a key the payload
// lacks keeps its shipped value. The payload's keys come first, in its order.
nlohmann::ordered_json WithDefaults(std::optional<nlohmann::ordered_json> payload,
                                    const RemoteSettingsOptions& options, Outcome& out) {
  using Status = detail::FileRead::Status;
  nlohmann::ordered_json config = payload ? std::move(*payload) : nlohmann::ordered_json::object();
  const std::string name = "Remote settings defaults " + options.defaultsFile.string();
  const char* without =
      payload ? "; keys the payload lacks have no value" : "; starting with an empty configuration";
  if (options.defaultsFile.empty()) {
    AddError(out, std::string("Remote settings has no defaults file") + without);
    return config;
  }
  const detail::FileRead read = detail::ReadFileBounded(options.defaultsFile, options.maxBodyBytes);
  if (read.status == Status::TooLarge) {
    AddError(out,
             name + " is larger than " + std::to_string(options.maxBodyBytes) + " bytes" + without);
    return config;
  }
  if (read.status != Status::Ok) {
    AddError(out, name + " cannot be read (" + read.error + ")" + without);
    return config;
  }
  std::string error;
  std::optional<nlohmann::ordered_json> defaults = detail::ParseRemoteDocument(read.bytes, error);
  if (!defaults) {
    AddError(out, name + " " + error + without);
    return config;
  }
  for (auto it = defaults->begin(); it != defaults->end(); ++it) {
    if (!config.contains(it.key())) config[it.key()] = std::move(it.value());
  }
  return config;
}

// The configuration without the server: the cache over the shipped defaults, else the defaults
// alone, else nothing.
Outcome LoadFallback(const RemoteSettingsOptions& options) {
  using Status = detail::FileRead::Status;
  Outcome out;
  std::optional<nlohmann::ordered_json> cached;
  const std::string limit = std::to_string(options.maxBodyBytes) + " bytes";
  if (!options.cacheFile.empty()) {
    const std::string name = "Remote settings cache " + options.cacheFile.string();
    const detail::FileRead read = detail::ReadFileBounded(options.cacheFile, options.maxBodyBytes);
    std::string damage;
    if (read.status == Status::Ok) {
      std::string error;
      cached = detail::ParseRemoteDocument(read.bytes, error);
      if (!cached) damage = error;
    } else if (read.status == Status::TooLarge) {
      damage = "is larger than " + limit;
    } else if (read.status == Status::Unreadable) {
      // Out of reach is not damage: the file stays where it is for a later run.
      AddError(out, name + " cannot be read (" + read.error + "); using the defaults");
    }
    if (!damage.empty()) {
      // A damaged cache is never reused: set it aside so the next good fetch starts clean.
      const detail::SetAsideResult aside = detail::SetFileAside(options.cacheFile);
      if (aside.target.empty()) {
        AddError(out, name + " " + damage + " and could not be moved aside (" + aside.error +
                          "); using the defaults");
      } else {
        AddError(out, name + " " + damage + "; moved it to " + aside.target.string() +
                          " and using the defaults");
      }
    }
  }
  if (cached) out.origin = ConfigOrigin::Cached;
  out.config = WithDefaults(std::move(cached), options, out);
  return out;
}

}  // namespace

// What a fetch shares with its worker thread. The worker owns everything but `done` and the
// outcome until it sets `done`; from then on the main thread does.
struct RemoteSettings::Job {
  RemoteSettingsOptions options;
  std::string environmentId;
  std::string body;
  Clock::time_point deadline;
  detail::RemoteHttpRequest http;
  Outcome outcome;
  std::atomic<bool> done = false;
  bool cutOff = false;  // main thread: the watchdog has cancelled the request

  void Run() { Complete(Fetch()); }

  // Ends the job: the remote configuration is in `outcome`, or after `failure` the fallback is.
  void Complete(const std::string& failure) {
    if (!failure.empty()) {
      outcome = LoadFallback(options);
      const char* fallback =
          outcome.origin == ConfigOrigin::Cached ? "using cached values" : "using the defaults";
      outcome.lines.insert(outcome.lines.begin(),
                           {LogLevel::Error, "Remote settings fetch from " + options.url +
                                                 " failed (" + failure + "); " + fallback});
    }
    done = true;
  }

  // Where the POST goes; else the reason it cannot go anywhere.
  std::string Address(std::optional<detail::RemoteUrl>& url, std::string& target) const {
    std::string error;
    url = detail::ParseRemoteUrl(options.url, error);
    if (!url) return error;
    target = environmentId.empty()
                 ? url->target
                 : detail::AppendQueryParameter(url->target, "environmentId", environmentId);
    return {};
  }

  // The remote configuration into `outcome`; else the reason it could not be had.
  std::string Fetch() {
    std::optional<detail::RemoteUrl> url;
    std::string target;
    if (std::string error = Address(url, target); !error.empty()) return error;
    return Take(http.PostJson(*url, target, body, options.timeout, options.maxBodyBytes));
  }

#if ENGINE_NO_THREADS
  // Fetch without a thread: the answer completes the job in a later frame. The answer's handler
  // holds its own share of the job, as the worker thread does.
  static void Start(const std::shared_ptr<Job>& job) {
    std::optional<detail::RemoteUrl> url;
    std::string target;
    if (std::string error = job->Address(url, target); !error.empty()) {
      job->Complete(error);
      return;
    }
    detail::PostJsonLater(*url, target, job->body, job->options.timeout, job->options.maxBodyBytes,
                          [job](detail::HttpOutcome answer) { job->Complete(job->Take(answer)); });
  }
#endif

  // The server's answer as the remote configuration into `outcome`; else why it is refused.
  std::string Take(const detail::HttpOutcome& answer) {
    std::string error;
    if (answer.status != 0 && answer.status != 200) {
      return "HTTP status " + std::to_string(answer.status);
    }
    if (answer.tooLarge) {
      return "the payload is larger than " + std::to_string(options.maxBodyBytes) + " bytes";
    }
    if (answer.timedOut) return "timed out after " + NumberText(options.timeout) + " s";
    if (!answer.error.empty()) return answer.error;

    std::optional<nlohmann::ordered_json> document =
        detail::ParseRemoteDocument(answer.body, error);
    if (!document) return "the payload " + error;
    outcome.origin = ConfigOrigin::Remote;
    outcome.config = WithDefaults(std::move(document), options, outcome);
    if (!options.cacheFile.empty()) {
      // The bytes as they came (not laid over the defaults, so that a later change of the shipped
      // defaults still shows through): they passed every check, and parse back the same.
      const std::string written = detail::WriteFileAtomically(options.cacheFile, answer.body);
      if (!written.empty()) {
        AddError(outcome, "Remote settings could not write the cache " +
                              options.cacheFile.string() + " (" + written +
                              "); the fresh values serve this run only");
      }
    }
    return {};
  }
};

RemoteSettings::RemoteSettings(World& /*world*/) {}

RemoteSettings::~RemoteSettings() {
  if (_job) _job->http.Cancel();
  if (_worker.joinable()) _worker.join();
}

void RemoteSettings::Configure(RemoteSettingsOptions options) {
  const RemoteSettingsOptions defaults;
  if (!std::isfinite(options.timeout) || options.timeout <= 0.0f) {
    Log::Error("Remote settings timeout " + NumberText(options.timeout) +
               " is not a positive number of seconds; using " + NumberText(defaults.timeout));
    options.timeout = defaults.timeout;
  }
  if (options.maxBodyBytes == 0) {
    Log::Error("Remote settings maximum body size 0 refuses everything; using " +
               std::to_string(defaults.maxBodyBytes) + " bytes");
    options.maxBodyBytes = defaults.maxBodyBytes;
  }
  if (!options.url.empty()) {
    std::string error;
    if (!detail::ParseRemoteUrl(options.url, error)) {
      Log::Error("Remote settings URL \"" + options.url + "\" is unusable (" + error +
                 "); working offline");
      options.url.clear();
    }
  }
  _options = std::move(options);
}

void RemoteSettings::FetchConfigs(const nlohmann::json& userAttributes,
                                  const nlohmann::json& appAttributes) {
  if (_fetching) {
    Log::Warning("Remote settings fetch is already running; this request is answered by it");
    return;
  }
  const auto attributes = [](const nlohmann::json& value, const char* what) {
    if (value.is_object()) return value;
    if (!value.is_null()) {
      Log::Error(std::string("Remote settings ") + what + " are not a JSON object; sending {}");
    }
    return nlohmann::json::object();
  };
  auto job = std::make_shared<Job>();
  job->options = _options;
  job->environmentId = _environmentId;
  job->body = nlohmann::json{{"userAttributes", attributes(userAttributes, "user attributes")},
                             {"appAttributes", attributes(appAttributes, "app attributes")}}
                  .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  job->deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(_options.timeout));
  _job = job;
  _fetching = true;
  if (_options.url.empty()) {
    // Offline: the files are small and local; the completion still waits for the next frame.
    job->outcome = LoadFallback(job->options);
    job->done = true;
    return;
  }
#if ENGINE_NO_THREADS
  Job::Start(job);
#else
  // The worker holds its own share of the job, so nothing it touches dies under it.
  _worker = std::thread([job] { job->Run(); });
#endif
}

void RemoteSettings::RunStage(World& /*world*/, FrameStage stage) {
  if (stage != FrameStage::Input || !_job) return;
  if (_job->done) {
    Deliver();
  } else if (!_job->cutOff && Clock::now() > _job->deadline + kWatchdogGrace) {
    _job->cutOff = true;
    _job->http.Cancel();
  }
}

void RemoteSettings::Deliver() {
  if (_worker.joinable()) _worker.join();
  std::shared_ptr<Job> job = std::move(_job);
  for (const LogLine& line : job->outcome.lines)
    Log::Write(line.level, line.text);
  _config = std::move(job->outcome.config);
  _origin = job->outcome.origin;
  _fetching = false;
  // Last: a handler may read the values, or start the next fetch.
  OnFetchCompleted.Raise(_origin);
}

const nlohmann::ordered_json* RemoteSettings::Find(std::string_view key) const {
  // The document keeps its keys in a list; a linear walk is what a lookup costs anyway.
  for (auto it = _config.begin(); it != _config.end(); ++it) {
    if (it.key() == key) return &it.value();
  }
  return nullptr;
}

bool RemoteSettings::HasKey(std::string_view key) const {
  return Find(key) != nullptr;
}

namespace {

// A number past the type's range is a fault in the payload, not a value: it gets the caller's
// default and says so (0 would pass for a deliberate value).
void WarnOutOfRange(std::string_view key, const nlohmann::ordered_json& value, const char* type,
                    const std::string& defaultText) {
  Log::Warning("Remote value " + std::string(key) + " = " + Dump(value) + " is out of the " + type +
               " range; using the default " + defaultText);
}

}  // namespace

int RemoteSettings::GetInt(std::string_view key, int defaultValue) const {
  const nlohmann::ordered_json* value = Find(key);
  if (value == nullptr) return defaultValue;
  if (!value->is_number()) return 0;
  constexpr auto kMin = std::numeric_limits<int>::min();
  constexpr auto kMax = std::numeric_limits<int>::max();
  bool inRange = false;
  int result = 0;
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    inRange = number <= static_cast<std::uint64_t>(kMax);
    if (inRange) result = static_cast<int>(number);
  } else if (value->is_number_integer()) {
    const auto number = value->get<std::int64_t>();
    inRange = number >= kMin && number <= kMax;
    if (inRange) result = static_cast<int>(number);
  } else {
    // Some writers emit every number as a float: 5.0 still means 5; 2.5 is no integer at all.
    const double number = value->get<double>();
    inRange = number >= kMin && number <= kMax;
    if (inRange && number != std::trunc(number)) return 0;
    if (inRange) result = static_cast<int>(number);
  }
  if (!inRange) {
    WarnOutOfRange(key, *value, "integer", std::to_string(defaultValue));
    return defaultValue;
  }
  return result;
}

float RemoteSettings::GetFloat(std::string_view key, float defaultValue) const {
  const nlohmann::ordered_json* value = Find(key);
  if (value == nullptr || !value->is_number()) return defaultValue;
  const double number = value->get<double>();
  if (std::abs(number) > std::numeric_limits<float>::max()) {
    WarnOutOfRange(key, *value, "float", NumberText(defaultValue));
    return defaultValue;
  }
  return static_cast<float>(number);
}

std::string RemoteSettings::GetString(std::string_view key, std::string_view defaultValue) const {
  const nlohmann::ordered_json* value = Find(key);
  if (value == nullptr) return std::string(defaultValue);
  return value->is_string() ? value->get<std::string>() : std::string();
}

bool RemoteSettings::GetBool(std::string_view key, bool defaultValue) const {
  const nlohmann::ordered_json* value = Find(key);
  if (value == nullptr) return defaultValue;
  return value->is_boolean() && value->get<bool>();
}

std::string RemoteSettings::GetJson(std::string_view key, std::string_view defaultValue) const {
  const nlohmann::ordered_json* value = Find(key);
  if (value == nullptr) return std::string(defaultValue);
  return value->is_string() ? value->get<std::string>() : Dump(*value);
}

std::vector<std::string> RemoteSettings::GetKeys() const {
  std::vector<std::string> keys;
  keys.reserve(_config.size());
  for (auto it = _config.begin(); it != _config.end(); ++it)
    keys.push_back(it.key());
  return keys;
}

std::string RemoteSettings::GetValueText(std::string_view key) const {
  return GetJson(key, "");
}

}  // namespace engine
