// The POSTs in a page, over the browser's fetch: PostJsonLater for a page without threads (the
// answer comes back to the main thread between frames), and RemoteHttpRequest::PostJson waited
// for on a worker thread of a page with them. Either outcome reads as the desktop's does, so
// callers handle both alike.
#ifdef __EMSCRIPTEN__
#include <emscripten/fetch.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

#include "engine/services/RemoteHttp.h"

namespace engine::detail {
namespace {

using Clock = std::chrono::steady_clock;

// A fetch has no outcome of its own but its status: 0 is no response at all (refused, blocked by
// the browser's cross-origin rules, or out of time).
HttpOutcome OutcomeOf(const emscripten_fetch_t& fetch, double seconds, float timeoutSeconds,
                      std::size_t maxResponseBytes) {
  HttpOutcome out;
  out.status = fetch.status;
  if (out.status != 0) {
    if (fetch.numBytes > maxResponseBytes) {
      out.tooLarge = true;
      out.error = "the answer is larger than " + std::to_string(maxResponseBytes) + " bytes";
    } else if (fetch.data != nullptr) {
      out.body.assign(fetch.data, static_cast<std::size_t>(fetch.numBytes));
    }
  } else if (seconds + 0.02 >= timeoutSeconds) {
    out.timedOut = true;
    out.error = "timed out";
  } else {
    out.error = "cannot connect";
  }
  return out;
}

const char* const kHeaders[] = {"Accept", "application/json", "Content-Type", "application/json",
                                nullptr};

void InitPost(emscripten_fetch_attr_t& attributes, const std::string& body, float timeoutSeconds) {
  emscripten_fetch_attr_init(&attributes);
  std::strcpy(attributes.requestMethod, "POST");
  attributes.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attributes.requestHeaders = kHeaders;
  attributes.requestData = body.data();
  attributes.requestDataSize = body.size();
  attributes.timeoutMSecs = static_cast<unsigned long>(std::max(1.0f, timeoutSeconds * 1000.0f));
}

}  // namespace

#if ENGINE_NO_THREADS
namespace {

struct LaterPost {
  std::string body;  // the request's bytes, alive until the answer
  float timeoutSeconds = 0.0f;
  std::size_t maxResponseBytes = 0;
  Clock::time_point begin;
  std::function<void(HttpOutcome)> done;
};

void OnAnswer(emscripten_fetch_t* fetch) {
  std::unique_ptr<LaterPost> post(static_cast<LaterPost*>(fetch->userData));
  const double seconds = std::chrono::duration<double>(Clock::now() - post->begin).count();
  HttpOutcome outcome = OutcomeOf(*fetch, seconds, post->timeoutSeconds, post->maxResponseBytes);
  emscripten_fetch_close(fetch);
  post->done(std::move(outcome));
}

}  // namespace

void PostJsonLater(const RemoteUrl& url, const std::string& target, std::string body,
                   float timeoutSeconds, std::size_t maxResponseBytes,
                   std::function<void(HttpOutcome)> done) {
  auto post = std::make_unique<LaterPost>();
  post->body = std::move(body);
  post->timeoutSeconds = timeoutSeconds;
  post->maxResponseBytes = maxResponseBytes;
  post->done = std::move(done);
  emscripten_fetch_attr_t attributes;
  InitPost(attributes, post->body, timeoutSeconds);
  // Every HTTP status is an answer here, as on the desktop: the caller judges it.
  attributes.onsuccess = &OnAnswer;
  attributes.onerror = &OnAnswer;
  attributes.userData = post.get();
  post->begin = Clock::now();
  const std::string address = url.origin + target;
  LaterPost* owned = post.release();  // OnAnswer's from here on
  if (emscripten_fetch(&attributes, address.c_str()) == nullptr) {
    // Never started, so never answered: the caller still hears of it in a later frame.
    std::unique_ptr<LaterPost> failed(owned);
    emscripten_async_call(
        [](void* data) {
          std::unique_ptr<LaterPost> p(static_cast<LaterPost*>(data));
          HttpOutcome outcome;
          outcome.error = "cannot connect";
          p->done(std::move(outcome));
        },
        failed.release(), 0);
  }
}
#endif

HttpOutcome RemoteHttpRequest::PostJson(const RemoteUrl& url, const std::string& target,
                                        const std::string& body, float timeoutSeconds,
                                        std::size_t maxResponseBytes) {
  HttpOutcome out;
  if (_cancelled) {
    out.error = "cancelled";
    return out;
  }
  if (emscripten_is_main_browser_thread()) {
    out.error = "the page's main thread cannot wait for an answer";
    return out;
  }
  emscripten_fetch_attr_t attributes;
  InitPost(attributes, body, timeoutSeconds);
  // The browser bounds the whole exchange; Cancel cannot cut a waiting fetch short, so this is
  // also how long a cancelled one may still take.
  attributes.attributes |= EMSCRIPTEN_FETCH_SYNCHRONOUS;
  const std::string address = url.origin + target;
  const Clock::time_point begin = Clock::now();
  emscripten_fetch_t* fetch = emscripten_fetch(&attributes, address.c_str());
  if (fetch == nullptr) {
    out.error = "cannot connect";
    return out;
  }
  out = OutcomeOf(*fetch, std::chrono::duration<double>(Clock::now() - begin).count(),
                  timeoutSeconds, maxResponseBytes);
  emscripten_fetch_close(fetch);
  if (out.status == 0 && !out.timedOut && _cancelled) out.error = "cancelled";
  return out;
}

void RemoteHttpRequest::Cancel() {
  // Later posts refuse at once; one waiting on the browser ends within its timeout.
  _cancelled = true;
}

}  // namespace engine::detail
#endif  // __EMSCRIPTEN__
