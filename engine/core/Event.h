#pragma once
// Event<Args...>: the multicast list the game's events are made of.
//
// Add appends; Remove takes out the last handler with the same target and operation; Raise calls,
// in order and synchronously, the handlers that were on the list when the raise began (a snapshot:
// handlers added during the raise wait for the next one, handlers removed during it are still
// called by it). A handler bound to an engine object (a component) is skipped and dropped once
// that object is deleted: calling into it would be a crash.
//
// The snapshot costs nothing: entries are stamped with the clock of their add and remove, and the
// list is compacted only when no raise is running. Raise never allocates.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

namespace detail {
// One address per bound member function: the "operation" half of a handler's identity.
template <auto Method>
inline constexpr char kMethodKey = 0;
}  // namespace detail

template <class... Args>
class Event {
 public:
  using Function = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  /// Adds `target->*Method` as a handler. When `target` is an engine object the handler is dropped
  /// once the object is deleted.
  template <auto Method, class C>
  void Add(C* target) {
    Push([target](Args... args) { (target->*Method)(args...); }, target,
         &detail::kMethodKey<Method>, OwnerOf(target));
  }

  /// Removes the last handler added with the same target and method; nothing when there is none.
  template <auto Method, class C>
  void Remove(C* target) {
    RemoveLast(target, &detail::kMethodKey<Method>);
  }

  /// Adds a free callable. `owner` (optional) ties its life to an engine object; `target` and `key`
  /// (optional) give it an identity for Remove(target, key).
  void Add(Function fn, const Object* owner = nullptr, const void* target = nullptr,
           const void* key = nullptr) {
    Push(std::move(fn), target, key, owner != nullptr ? owner->handle() : ObjectHandle{});
  }

  /// Removes the last live handler with this identity.
  void Remove(const void* target, const void* key) { RemoveLast(target, key); }

  /// Calls the handlers of the snapshot in order. With no handlers it does nothing.
  void Raise(Args... args) {
    if (_handlers.empty()) return;
    const std::uint64_t stamp = ++_clock;
    const std::size_t count = _handlers.size();
    ++_raiseDepth;
    for (std::size_t i = 0; i < count; ++i) {
      Handler* h = _handlers[i].get();
      if (h->removedAt != 0 && h->removedAt < stamp) continue;
      if (h->owner.slot != 0 && !Object::IsLive(h->owner)) {
        if (h->removedAt == 0) Drop(*h);
        continue;
      }
      h->fn(args...);
    }
    if (--_raiseDepth == 0 && _needsCompact) Compact();
  }
  void operator()(Args... args) { Raise(args...); }

  /// Handlers that later raises would call (ignoring deleted owners not yet dropped).
  std::size_t count() const {
    std::size_t n = 0;
    for (const auto& h : _handlers)
      n += h->removedAt == 0 ? 1 : 0;
    return n;
  }
  bool empty() const { return count() == 0; }

  /// Removes every handler.
  void Clear() {
    for (auto& h : _handlers) {
      if (h->removedAt == 0) Drop(*h);
    }
    if (_raiseDepth == 0) Compact();
  }

 private:
  struct Handler {
    Function fn;
    const void* target = nullptr;
    const void* key = nullptr;
    ObjectHandle owner;
    std::uint64_t removedAt = 0;  // 0 while on the list
  };

  template <class C>
  static ObjectHandle OwnerOf(C* target) {
    if constexpr (std::is_base_of_v<Object, C>) {
      return target->handle();
    } else {
      return ObjectHandle{};
    }
  }

  void Push(Function fn, const void* target, const void* key, ObjectHandle owner) {
    auto h = std::make_unique<Handler>();
    h->fn = std::move(fn);
    h->target = target;
    h->key = key;
    h->owner = owner;
    ++_clock;  // a raise that is running now must not see this handler
    _handlers.push_back(std::move(h));
  }

  void RemoveLast(const void* target, const void* key) {
    for (std::size_t i = _handlers.size(); i-- > 0;) {
      Handler& h = *_handlers[i];
      if (h.removedAt == 0 && h.target == target && h.key == key) {
        Drop(h);
        if (_raiseDepth == 0) Compact();
        return;
      }
    }
  }

  void Drop(Handler& h) {
    h.removedAt = ++_clock;
    _needsCompact = true;
  }

  void Compact() {
    std::size_t out = 0;
    for (std::size_t i = 0; i < _handlers.size(); ++i) {
      if (_handlers[i]->removedAt == 0) _handlers[out++] = std::move(_handlers[i]);
    }
    _handlers.resize(out);
    _needsCompact = false;
  }

  // Handlers live behind pointers so that a handler being called stays put while another
  // handler adds to the list (and the vector grows).
  std::vector<std::unique_ptr<Handler>> _handlers;
  std::uint64_t _clock = 0;
  int _raiseDepth = 0;
  bool _needsCompact = false;
};

}  // namespace engine
