#pragma once
// The HTTP end shared by the remote settings client and the analytics sink: URL parsing and one
// bounded, cancellable POST. Internal to engine/services; the game never includes it.
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/detail/Threads.h"

namespace httplib {
class Client;
}

namespace engine::detail {

/// An http or https URL split the way the HTTP client wants it.
struct RemoteUrl {
  std::string origin;  // "scheme://host[:port]"
  std::string target;  // path and query, at least "/"
};

/// Splits `url`; nullopt when it is not a plain http(s) URL (`error` then says why).
std::optional<RemoteUrl> ParseRemoteUrl(std::string_view url, std::string& error);

/// `target` with `name=value` added to its query; the value is percent-encoded.
std::string AppendQueryParameter(std::string target, std::string_view name, std::string_view value);

struct HttpOutcome {
  /// The response status; 0 when no response arrived.
  int status = 0;
  std::string body;
  /// Why the exchange failed; empty when a whole response arrived (whatever its status).
  std::string error;
  bool timedOut = false;
  bool tooLarge = false;
};

#if ENGINE_NO_THREADS
/// Without threads (a page): starts the POST of `body` as JSON and returns at once; `done` gets
/// the outcome on the main thread once the browser has it (never from inside this call), as
/// RemoteHttpRequest::PostJson would have returned it.
void PostJsonLater(const RemoteUrl& url, const std::string& target, std::string body,
                   float timeoutSeconds, std::size_t maxResponseBytes,
                   std::function<void(HttpOutcome)> done);
#endif

/// One POST at a time, which another thread may cut short.
class RemoteHttpRequest {
 public:
  /// Sends `body` as JSON and reads the answer; blocks for at most about `timeoutSeconds` from
  /// connecting to the last byte. A body above `maxResponseBytes` is cut off (tooLarge).
  HttpOutcome PostJson(const RemoteUrl& url, const std::string& target, const std::string& body,
                       float timeoutSeconds, std::size_t maxResponseBytes);

  /// From any thread: a running PostJson gives up soon, and every later one at once.
  void Cancel();

 private:
  std::mutex _mutex;
#ifndef __EMSCRIPTEN__
  httplib::Client* _client = nullptr;  // while a POST runs; guarded by _mutex
#endif
  std::atomic<bool> _cancelled = false;
};

}  // namespace engine::detail
