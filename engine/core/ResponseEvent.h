#pragma once
// ResponseEvent<Args...>: a designer-bound response that a trigger fires. Two kinds of callable
// hang on it: the calls a file bound (records naming a target object, a component type, a
// method and maybe a constant; the loader checks and binds them, see engine/assets/ResponseCodec.h)
// and listeners added by code. Invoke runs the file's calls first, then the code's listeners.
// Unlike Event it has no identity-based removal: designers bind, the game invokes.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

/// The constant a call passes, as the file wrote it: nothing, a whole number, a number, true or
/// false, or a string (text, or the path of an object for methods that take one).
using ResponseConstant = std::variant<std::monostate, std::int64_t, double, bool, std::string>;

/// One call a file bound to a response, as written.
struct ResponseCall {
  /// "." (the object carrying the response), a path below it, or "/Root/child"; empty: not
  /// written, which means ".".
  std::string target;
  /// A registered component type, or "SceneObject" for the target object itself.
  std::string component;
  /// A method registered on that type.
  std::string method;
  ResponseConstant argument;

  bool operator==(const ResponseCall&) const = default;
};

template <class... Args>
class ResponseEvent {
  static_assert(sizeof...(Args) <= 1, "a response takes no argument or one");

 public:
  using Function = std::function<void(Args...)>;

  ResponseEvent() = default;
  // A copy carries the calls and callables; a binding still pending stays with the original.
  ResponseEvent(const ResponseEvent& other)
      : _calls(other._calls), _bound(other._bound), _listeners(other._listeners) {}
  ResponseEvent& operator=(const ResponseEvent& other) {
    if (this != &other) {
      _calls = other._calls;
      _bound = other._bound;
      _listeners = other._listeners;
      _pending.reset();
    }
    return *this;
  }
  ResponseEvent(ResponseEvent&& other) noexcept
      : _calls(std::move(other._calls)),
        _bound(std::move(other._bound)),
        _listeners(std::move(other._listeners)),
        _pending(std::move(other._pending)) {
    if (_pending) *_pending = this;
  }
  ResponseEvent& operator=(ResponseEvent&& other) noexcept {
    if (this != &other) {
      _calls = std::move(other._calls);
      _bound = std::move(other._bound);
      _listeners = std::move(other._listeners);
      _pending = std::move(other._pending);
      if (_pending) *_pending = this;
    }
    return *this;
  }
  ~ResponseEvent() { *_alive = false; }

  /// Adds a listener after those already there.
  void AddListener(Function fn) { _listeners.push_back(std::move(fn)); }
  /// Removes the listeners added by code; the file's calls stay.
  void RemoveAllListeners() { _listeners.clear(); }
  /// Callables Invoke runs: the file's bound calls and the code's listeners.
  std::size_t listenerCount() const { return (_bound ? _bound->size() : 0) + _listeners.size(); }

  /// Calls the file's bound calls, then the code's listeners, in the order bound. A listener may
  /// add more; those run next time. A listener that removes them all ends the call.
  /// A call may destroy the component holding this response (a level reloaded from inside
  /// it): the call ends there.
  void Invoke(Args... args) {
    // Held for the call: a call that destroys this response must not free what is running.
    const std::shared_ptr<const std::vector<Function>> bound = _bound;
    const std::shared_ptr<bool> alive = _alive;
    if (bound) {
      for (const Function& call : *bound) {
        call(args...);
        if (!*alive) return;
      }
    }
    const std::size_t count = _listeners.size();
    for (std::size_t i = 0; i < count && i < _listeners.size(); ++i) {
      _listeners[i](args...);
      if (!*alive) return;
    }
  }

  /// The calls read from the file, as written.
  const std::vector<ResponseCall>& calls() const { return _calls; }

  /// Loader side: the calls just read, not bound yet. The result names this response (wherever
  /// it is moved) until the calls are read again or the response is destroyed; the loader binds
  /// through it once every object of the file exists.
  std::weak_ptr<ResponseEvent*> SetCalls(std::vector<ResponseCall> calls) {
    _calls = std::move(calls);
    _bound.reset();
    _pending = std::make_shared<ResponseEvent*>(this);
    return _pending;
  }
  /// Loader side: the callables of calls(), in order, replacing any bound before.
  void BindCalls(std::vector<Function> bound) {
    _bound =
        bound.empty() ? nullptr : std::make_shared<const std::vector<Function>>(std::move(bound));
    _pending.reset();
  }

 private:
  std::vector<ResponseCall> _calls;
  std::shared_ptr<const std::vector<Function>> _bound;
  // A deque keeps a listener in place while another listener adds more.
  std::deque<Function> _listeners;
  std::shared_ptr<ResponseEvent*> _pending;
  // Each response its own: false once it is destroyed (see Invoke).
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace engine
