#pragma once
// ResponseEvent<Args...>: a designer-bound response (a list of bound callables of no or one
// argument) that a trigger fires. Unlike Event it has no identity-based removal: designers bind,
// the game invokes.
#include <deque>
#include <functional>
#include <utility>

namespace engine {

template <class... Args>
class ResponseEvent {
  static_assert(sizeof...(Args) <= 1, "a response takes no argument or one");

 public:
  using Function = std::function<void(Args...)>;

  void AddListener(Function fn) { _listeners.push_back(std::move(fn)); }
  void RemoveAllListeners() { _listeners.clear(); }
  std::size_t listenerCount() const { return _listeners.size(); }

  /// Calls every listener in the order bound. A listener may bind more; those run next time.
  /// A listener that unbinds them all ends the call.
  void Invoke(Args... args) {
    const std::size_t count = _listeners.size();
    for (std::size_t i = 0; i < count && i < _listeners.size(); ++i)
      _listeners[i](args...);
  }

 private:
  // A deque keeps a listener in place while another listener binds more.
  std::deque<Function> _listeners;
};

}  // namespace engine
