#pragma once
// A real HTTP server on 127.0.0.1 for the services' tests: a port of its own, a thread of its
// own, stopped and joined when it goes out of scope. Nothing leaves the machine.
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace engine::test {

/// A loopback port that nothing listens on right now.
inline int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  if (port == 0) throw std::runtime_error("no free loopback port");
  return port;
}

class LoopbackServer {
 public:
  /// Binds 127.0.0.1 on `port` (0: any free port). Add handlers through server(), then Start.
  explicit LoopbackServer(int port = 0) {
    _server.set_keep_alive_timeout(1);
    if (port == 0) {
      _port = _server.bind_to_any_port("127.0.0.1");
    } else if (_server.bind_to_port("127.0.0.1", port)) {
      _port = port;
    }
    if (_port <= 0) throw std::runtime_error("cannot bind a loopback server");
  }
  ~LoopbackServer() { Stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& server() { return _server; }
  int port() const { return _port; }
  std::string Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(_port) + std::string(path);
  }

  /// Serves on its own thread; returns once the server accepts requests.
  void Start() {
    _thread = std::thread([this] { _server.listen_after_bind(); });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!_server.is_running() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  /// Releases held handlers, stops serving and joins the thread.
  void Stop() {
    Release();
    if (!_thread.joinable()) return;
    _server.stop();
    _thread.join();
  }

  /// For a handler that plays a slow server: waits until Release (or Stop) or `limit`.
  void HoldUntilReleased(std::chrono::milliseconds limit) {
    std::unique_lock lock(_mutex);
    _released.wait_for(lock, limit, [this] { return _isReleased; });
  }
  void Release() {
    {
      std::lock_guard lock(_mutex);
      _isReleased = true;
    }
    _released.notify_all();
  }

 private:
  httplib::Server _server;
  int _port = 0;
  std::thread _thread;
  std::mutex _mutex;
  std::condition_variable _released;
  bool _isReleased = false;
};

}  // namespace engine::test
