/*
 * Splits and checks http(s) URLs, extends their query and, outside a browser build, runs one
 * blocking POST with limits on time and size. A caller parses the URL first, may pass its target
 * through AppendQueryParameter, then hands both to PostJson, which reports failures in the
 * returned HttpOutcome. PostJson and Cancel may run on different threads: they share the client
 * pointer under _mutex and an atomic flag. Nothing here clears that flag, so a cancelled request
 * object refuses later posts.
 */
#include "engine/services/RemoteHttp.h"

// The POST goes over cpp-httplib on the desktop and over the browser's fetch in a page
// (RemoteHttpFetch.cpp); the URL handling is the same for both.
#ifndef __EMSCRIPTEN__
#include <httplib.h>
#endif

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdint>

namespace engine::detail {
namespace {

using Clock = std::chrono::steady_clock;

#ifndef __EMSCRIPTEN__
// Poll timeouts round to milliseconds: a read that timed out may report a hair under the limit.
constexpr auto kTimerSlack = std::chrono::milliseconds(20);
#endif

bool IsControlOrSpace(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would pass the <= 0x20 test, so
  // UTF-8 text would be refused without the cast.
  const auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u == 0x7f;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::optional<RemoteUrl> ParseRemoteUrl(std::string_view url, std::string& error) {
  if (std::any_of(url.begin(), url.end(), IsControlOrSpace)) {
    error = "the URL holds spaces or control characters";
    return std::nullopt;
  }
  const std::size_t schemeEnd = url.find("://");
  // Without "://" the scheme stays empty and is refused below, so schemeEnd + 3 is never computed
  // from npos.
  const std::string scheme =
      schemeEnd == std::string_view::npos ? "" : Lower(url.substr(0, schemeEnd));
  if (scheme != "http" && scheme != "https") {
    error = "not an http:// or https:// URL";
    return std::nullopt;
  }
  std::string_view rest = url.substr(schemeEnd + 3);
  const std::size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
  const std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view target = rest.substr(authorityEnd);
  // A fragment is meant for the client alone and is not sent to a server.
  target = target.substr(0, std::min(target.find('#'), target.size()));

  // Credentials in a URL would end up in logs; nothing of ours needs them.
  if (authority.find('@') != std::string_view::npos) {
    error = "user names in URLs are not supported";
    return std::nullopt;
  }
  std::string_view host = authority;
  std::string_view port;
  // An IPv6 address has colons of its own, so a port counts only after the bracket: "[::1]:8080"
  // splits into "[::1]" and "8080".
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) {
      error = "the URL's IPv6 host lacks its ']'";
      return std::nullopt;
    }
    host = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') {
        error = "the URL's host is malformed";
        return std::nullopt;
      }
      port = after.substr(1);
    }
  } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty() || host == "[]") {
    error = "the URL has no host";
    return std::nullopt;
  }
  // The second test catches "host:", whose empty port then fails to parse and is refused.
  if (!port.empty() || authority.ends_with(':')) {
    unsigned number = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    // Comparing `end` refuses trailing text such as "80x", which from_chars would accept as 80.
    if (ec != std::errc() || end != port.data() + port.size() || number == 0 || number > 65535) {
      error = "the URL's port is not a number from 1 to 65535";
      return std::nullopt;
    }
  }
  RemoteUrl parsed;
  parsed.origin.append(scheme).append("://").append(authority);
  parsed.target.reserve(target.size() + 1);
  if (target.empty() || target.front() != '/') parsed.target.push_back('/');
  parsed.target.append(target);
  return parsed;
}

// Only the value is encoded, so `name` must already be fit for a query. "/a" with id and "x y"
// becomes "/a?id=x%20y"; "/a?b=1" would get "&id=x%20y" instead.
std::string AppendQueryParameter(std::string target, std::string_view name,
                                 std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::size_t query = target.find('?');
  if (query == std::string::npos) {
    target += '?';
  } else if (target.back() != '?' && target.back() != '&') {
    target += '&';
  }
  target += name;
  target += '=';
  for (const char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
      target += c;
    } else {
      target += '%';
      target += kHex[u >> 4];
      target += kHex[u & 0xf];
    }
  }
  return target;
}

#ifndef __EMSCRIPTEN__
HttpOutcome RemoteHttpRequest::PostJson(const RemoteUrl& url, const std::string& target,
                                        const std::string& body, float timeoutSeconds,
                                        std::size_t maxResponseBytes) {
  HttpOutcome out;
  const auto timeout = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::duration<double>(timeoutSeconds));
  // Taken before connecting, because the client's timeouts below each bound a single wait, not
  // their sum.
  const Clock::time_point deadline = Clock::now() + timeout;

  httplib::Client client(url.origin);
  if (!client.is_valid()) {
    out.error = "no HTTP client for " + url.origin;
    return out;
  }
  client.set_connection_timeout(timeout);
  client.set_read_timeout(timeout);
  client.set_write_timeout(timeout);
  client.set_keep_alive(false);
  client.set_follow_location(false);
  client.set_url_encode(false);  // AppendQueryParameter has encoded what it added
  {
    // Checking the flag and publishing the client under one lock leaves Cancel no gap: either the
    // flag is seen here, or Cancel finds the client.
    std::lock_guard lock(_mutex);
    if (_cancelled) {
      out.error = "cancelled";
      return out;
    }
    _client = &client;
  }

  httplib::Request request;
  request.method = "POST";
  request.path = target;
  request.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
  request.body = body;
  request.response_handler = [&](const httplib::Response& response) {
    out.status = response.status;
    // Refuse a declared oversize body before reading any of it.
    const std::string length = response.get_header_value("Content-Length");
    std::uint64_t declared = 0;
    // A missing or unreadable length is let through; the receiver below counts the real bytes.
    const auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), declared);
    if (!length.empty() && ec == std::errc() && end == length.data() + length.size() &&
        declared > maxResponseBytes) {
      out.tooLarge = true;
      return false;
    }
    return !_cancelled.load();
  };
  request.content_receiver = [&](const char* data, std::size_t size, std::uint64_t, std::uint64_t) {
    // The socket timeouts bound each read; this bounds a server that trickles bytes.
    if (Clock::now() > deadline) {
      out.timedOut = true;
      return false;
    }
    // The body never exceeds the limit, so this subtraction cannot wrap, whereas adding the sizes
    // might. With a limit of 100 and 90 held, 10 more bytes fit and 11 are refused.
    if (size > maxResponseBytes - out.body.size()) {
      out.tooLarge = true;
      return false;
    }
    out.body.append(data, size);
    return !_cancelled.load();
  };

  httplib::Response response;
  httplib::Error error = httplib::Error::Success;
  const bool answered = client.send(request, response, error);
  {
    // The client is a local: the pointer must be cleared before it is destroyed, or Cancel could
    // stop a dead object.
    std::lock_guard lock(_mutex);
    _client = nullptr;
  }
  if (answered && !out.tooLarge && !out.timedOut) {
    out.status = response.status;
    return out;
  }
  // A handler that returns false also makes send fail, so our own reasons come before the
  // library's error. After a failure `status` and a partial `body` may still be set.
  if (out.tooLarge) {
    out.error = "the answer is larger than " + std::to_string(maxResponseBytes) + " bytes";
  } else if (out.timedOut || error == httplib::Error::ConnectionTimeout ||
             Clock::now() + kTimerSlack >= deadline) {
    // Tested before cancellation, so a request cancelled after its deadline still reads as timed
    // out.
    out.timedOut = true;
    out.error = "timed out";
  } else if (_cancelled) {
    out.error = "cancelled";
  } else if (error == httplib::Error::Connection) {
    out.error = "cannot connect";
  } else {
    out.error = httplib::to_string(error);
  }
  return out;
}

void RemoteHttpRequest::Cancel() {
  // Set before taking the lock, so a PostJson that has not yet published its client sees it.
  _cancelled = true;
  std::lock_guard lock(_mutex);
  // The client's stop() is made for this: it shuts the socket under the running request.
  if (_client != nullptr) _client->stop();
}

#endif  // __EMSCRIPTEN__

}  // namespace engine::detail
