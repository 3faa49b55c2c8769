#pragma once
// Responses in files. A ResponseEvent field is a list of calls:
//   "call": [ { "target": "../Door", "component": "Door", "method": "Open" },
//             { "target": "/Canvas/Hint", "component": "SceneObject", "method": "SetActive",
//               "argument": false } ]
// target: "." (the object carrying the component whose field this is; also when left out), a
//   path below it ("a/b"), ".." to go up a level ("../Door"), or a path from the scene root
//   ("/Canvas/Hint": a root of the object's own scene first, then of the other loaded scenes).
// component: a registered component type (the target's first component of that type), or
//   "SceneObject" for the target object itself.
// method: one the type registered (TypeBuilder::Method), with the kind of argument it takes.
// argument: left out, a method taking nothing is called without one and a method taking the kind
//   the response carries (int, float, bool, string, the other object) gets the response's value;
//   given, that constant is passed (a whole number for int, any number for float, true or false,
//   a string, an object's path for object, found as targets are). Any other mix is an error.
//
// The calls are checked and bound once every object of the file exists; a fault fails the whole
// file (naming file, object path and field), so nothing is ever half-bound. A bound call whose
// target (or object argument) has been destroyed since is skipped.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/FieldCodec.h"
#include "engine/assets/Registry.h"
#include "engine/core/ResponseEvent.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace detail {

/// A checked call, ready to run.
struct BoundCall {
  enum class Pass { Nothing, Carried, Constant };

  Ref<Object> target;
  std::function<void(Object&, const Argument&)> invoke;
  Pass pass = Pass::Nothing;
  // The constant, for Pass::Constant, by the method's kind.
  ArgumentKind kind = ArgumentKind::None;
  int intValue = 0;
  float floatValue = 0.0f;
  bool boolValue = false;
  std::string text;
  Ref<SceneObject> object;

  /// Runs the call with the response's value `carried`; nothing once the target has gone.
  void Call(const Argument& carried) const;
};

/// Reads the list of calls of a response field (the shape only; Bind checks the names).
bool ReadResponseCalls(const nlohmann::json& j, std::vector<ResponseCall>& out, ReadContext& ctx);
nlohmann::json WriteResponseCalls(const std::vector<ResponseCall>& calls);
/// Checks every call for a response carrying `carried` and fired on `self`; false at the first
/// fault (ctx failed at the call's location), with `out` then incomplete and to be dropped.
bool BindResponseCalls(const std::vector<ResponseCall>& calls, ArgumentKind carried,
                       SceneObject& self, ReadContext& ctx, std::vector<BoundCall>& out);
/// The object a target path names from `self` (see the top of this file); nullptr with `error`.
SceneObject* ResolveTarget(SceneObject& self, std::string_view path, std::string& error);

inline Argument Carried() {
  return std::monostate{};
}
inline Argument Carried(int v) {
  return v;
}
inline Argument Carried(float v) {
  return v;
}
inline Argument Carried(bool v) {
  return v;
}
inline Argument Carried(const std::string& v) {
  return std::string_view(v);
}
inline Argument Carried(SceneObject& v) {
  return &v;
}

template <class... Args>
constexpr ArgumentKind ResponseKind() {
  if constexpr (sizeof...(Args) == 0) {
    return ArgumentKind::None;
  } else {
    return ArgumentKindOf<Args...>();
  }
}

}  // namespace detail

template <class... Args>
struct FieldCodec<ResponseEvent<Args...>> {
  static constexpr ArgumentKind kCarried = detail::ResponseKind<Args...>();

  static std::string TypeName() {
    return kCarried == ArgumentKind::None
               ? std::string("response")
               : std::string("response<") + ArgumentKindName(kCarried) + ">";
  }

  static bool Read(const nlohmann::json& j, ResponseEvent<Args...>& out, ReadContext& ctx) {
    std::vector<ResponseCall> calls;
    if (!detail::ReadResponseCalls(j, calls, ctx)) return false;
    const bool none = calls.empty();
    std::weak_ptr<ResponseEvent<Args...>*> pending = out.SetCalls(calls);
    if (none) {
      out.BindCalls({});
      return true;
    }
    SceneObject* self = ctx.object;
    if (self == nullptr) return ctx.Fail("calls can be bound only on a component of an object");
    ctx.Defer([pending, calls = std::move(calls), self](ReadContext& c) {
      // Read again since (a template's field overridden) or gone: the later read binds.
      const auto slot = pending.lock();
      if (!slot) return true;
      std::vector<detail::BoundCall> bound;
      if (!detail::BindResponseCalls(calls, kCarried, *self, c, bound)) return false;
      std::vector<typename ResponseEvent<Args...>::Function> functions;
      functions.reserve(bound.size());
      for (detail::BoundCall& call : bound) {
        functions.emplace_back(
            [call = std::move(call)](Args... args) { call.Call(detail::Carried(args...)); });
      }
      (*slot)->BindCalls(std::move(functions));
      return true;
    });
    return true;
  }

  static nlohmann::json Write(const ResponseEvent<Args...>& v) {
    return detail::WriteResponseCalls(v.calls());
  }
};

}  // namespace engine
