/*
 * Turns the calls listed in a JSON response into bound calls that run on live objects. Reading
 * checks only the shape of each call and stores its names and constant; binding then finds the
 * object, type, method and receiver and settles which argument is passed, so running a call needs
 * no lookup by name. Reading and binding both report a faulty call under its index, go on to the
 * next, and put the context's location back at the end. Binding needs the types registered and the
 * objects named by the paths already in their scenes.
 */
#include "engine/assets/ResponseCodec.h"

#include <cmath>
#include <limits>

#include "engine/assets/NameHint.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace engine::detail {
namespace {

constexpr const char* kCallKeys = "target, component, method and argument";

nlohmann::json ConstantJson(const ResponseConstant& constant) {
  if (const auto* v = std::get_if<std::int64_t>(&constant)) return *v;
  if (const auto* v = std::get_if<double>(&constant)) return *v;
  if (const auto* v = std::get_if<bool>(&constant)) return *v;
  if (const auto* v = std::get_if<std::string>(&constant)) return *v;
  return nullptr;
}

/// "an int", "a float", ... for error lines.
std::string KindWithArticle(ArgumentKind kind) {
  switch (kind) {
    case ArgumentKind::None:
      return "nothing";
    case ArgumentKind::Int:
      return "an int";
    case ArgumentKind::Object:
      return "an object";
    default:
      return std::string("a ") + ArgumentKindName(kind);
  }
}

// A missing optional key succeeds and leaves `out` untouched, so an absent target stays empty and
// binding takes it as ".". A key that is present must hold a non-empty string, optional or not.
bool ReadName(const nlohmann::json& call, const char* key, bool required, std::string& out,
              ReadContext& ctx) {
  const auto it = call.find(key);
  if (it == call.end()) {
    if (!required) return true;
    return ctx.Fail(std::string("a call needs a \"") + key + "\"");
  }
  if (!it->is_string() || it->get<std::string>().empty()) {
    const std::string saved = ctx.location;
    // The key joins the location for this one fault only, as in "[2].method"; the caller builds
    // later locations from its own.
    ctx.location += std::string(".") + key;
    ctx.Fail("expected a non-empty string, got " + JsonKind(*it));
    ctx.location = saved;
    return false;
  }
  out = it->get<std::string>();
  return true;
}

bool ReadConstant(const nlohmann::json& value, ResponseConstant& out, ReadContext& ctx) {
  if (value.is_number_integer()) {
    out = value.get<std::int64_t>();
  } else if (value.is_number_unsigned()) {
    // Beyond every int: kept as a number so the binder names it out of range.
    out = value.get<double>();
  } else if (value.is_number_float()) {
    out = value.get<double>();
  } else if (value.is_boolean()) {
    out = value.get<bool>();
  } else if (value.is_string()) {
    out = value.get<std::string>();
  } else {
    const std::string saved = ctx.location;
    ctx.location += ".argument";
    ctx.Fail("expected a number, true or false, or a string, got " + JsonKind(value));
    ctx.location = saved;
    return false;
  }
  return true;
}

// Empty segments come from an empty path, a doubled slash ("a//b") or a slash at the end ("a/").
// ".." is refused here too; ResolveTarget lets it through for relative paths.
bool IsSegmentName(std::string_view segment) {
  return !segment.empty() && segment != "." && segment != "..";
}

// The object's own scene is searched first, so a root name used in several scenes means the one
// beside `self`. Within a scene the first match in root order wins, and roots being destroyed are
// passed over.
SceneObject* FindRoot(SceneObject& self, std::string_view name) {
  const auto match = [&](const Scene& scene) -> SceneObject* {
    for (SceneObject* root : scene.roots()) {
      if (root->name() == name && !root->isDestroying()) return root;
    }
    return nullptr;
  };
  if (SceneObject* root = match(self.scene())) return root;
  for (const auto& scene : self.world().scenes()) {
    // Other scenes count only once loaded; the own scene was searched above without that
    // condition.
    if (scene.get() == &self.scene() || !scene->isLoaded()) continue;
    if (SceneObject* root = match(*scene)) return root;
  }
  return nullptr;
}

/// Fills `call`'s constant from `constant` for a method taking `kind`; an error line otherwise.
bool TakeConstant(const ResponseConstant& constant, ArgumentKind kind, SceneObject& self,
                  const std::string& methodName, BoundCall& call, std::string& error) {
  const auto refuse = [&] {
    error = methodName + " takes " + KindWithArticle(kind) + ", got " +
            JsonKind(ConstantJson(constant));
    return false;
  };
  // Set before the constant is checked, so a refused call is left half filled. BindResponseCalls
  // drops it because `error` is set.
  call.pass = BoundCall::Pass::Constant;
  call.kind = kind;
  switch (kind) {
    case ArgumentKind::None:
      error = methodName + " takes no argument, got " + JsonKind(ConstantJson(constant));
      return false;
    case ArgumentKind::Int: {
      // Only whole JSON numbers are stored as int64: 5 is taken, while 5.0 is held as a double and
      // refused.
      const auto* v = std::get_if<std::int64_t>(&constant);
      if (v == nullptr) return refuse();
      // Compared in 64 bits, before the cast could change the value: with a 32-bit int, 3000000000
      // is refused.
      if (*v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) {
        error = "argument: number " + std::to_string(*v) + " is out of range";
        return false;
      }
      call.intValue = static_cast<int>(*v);
      return true;
    }
    case ArgumentKind::Float: {
      // Both number forms fit a float, so a file may write 2 or 2.5.
      double v = 0.0;
      if (const auto* i = std::get_if<std::int64_t>(&constant)) {
        v = static_cast<double>(*i);
      } else if (const auto* d = std::get_if<double>(&constant)) {
        v = *d;
      } else {
        return refuse();
      }
      // Tested as a double because converting a value beyond float's range is undefined: 1e39 is
      // refused, the limit being about 3.4e38.
      if (!std::isfinite(v) || std::abs(v) > std::numeric_limits<float>::max()) {
        error = "argument: number " + ConstantJson(constant).dump() + " is out of range";
        return false;
      }
      call.floatValue = static_cast<float>(v);
      return true;
    }
    case ArgumentKind::Bool: {
      const auto* v = std::get_if<bool>(&constant);
      if (v == nullptr) return refuse();
      call.boolValue = *v;
      return true;
    }
    case ArgumentKind::String: {
      const auto* v = std::get_if<std::string>(&constant);
      if (v == nullptr) return refuse();
      call.text = *v;
      return true;
    }
    case ArgumentKind::Object: {
      const auto* v = std::get_if<std::string>(&constant);
      if (v == nullptr) return refuse();
      std::string pathError;
      // The path starts from `self`, not from the call's target: with target "../Door" and
      // argument ".", the door's method receives `self`.
      SceneObject* object = ResolveTarget(self, *v, pathError);
      if (object == nullptr) {
        error = "argument: " + pathError;
        return false;
      }
      call.object = object;
      return true;
    }
  }
  // Each kind above returns, so this is reached only by a value outside the enumeration.
  return refuse();
}

}  // namespace

// Both handles are asked at the time of the call, and a null from either skips the call without an
// error.
void BoundCall::Call(const Argument& carried) const {
  Object* at = target.Get();
  if (at == nullptr) return;
  switch (pass) {
    case Pass::Nothing:
      invoke(*at, std::monostate{});
      return;
    case Pass::Carried:
      // Passed on unchecked: `carried` must hold the kind that BindResponseCalls was given, since
      // std::get in ArgumentAs throws on another alternative.
      invoke(*at, carried);
      return;
    case Pass::Constant:
      break;
  }
  switch (kind) {
    case ArgumentKind::None:
      invoke(*at, std::monostate{});
      return;
    case ArgumentKind::Int:
      invoke(*at, intValue);
      return;
    case ArgumentKind::Float:
      invoke(*at, floatValue);
      return;
    case ArgumentKind::Bool:
      invoke(*at, boolValue);
      return;
    case ArgumentKind::String:
      invoke(*at, std::string_view(text));
      return;
    case ArgumentKind::Object:
      // ArgumentAs dereferences this pointer to make a SceneObject&, so a null must not get
      // through.
      if (SceneObject* o = object.Get()) invoke(*at, o);
      return;
  }
}

// Checks the form of the whole path first, then walks it one segment at a time. "/Root/a" finds
// the root "Root" and then its child "a"; "../b" goes to the parent and then to "b". `error` is
// set exactly when the result is nullptr, which BindResponseCalls relies on.
SceneObject* ResolveTarget(SceneObject& self, std::string_view path, std::string& error) {
  if (path == ".") return &self;
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string_view> segments;
  // Pushes at least one segment, even for "" or "/", so segments.front() below is valid; those
  // empty segments are then refused. "a/b" gives "a", then "b".
  for (std::string_view rest = absolute ? path.substr(1) : path;;) {
    const auto slash = rest.find('/');
    segments.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  for (std::string_view segment : segments) {
    // ".." may stand anywhere in a relative path but nowhere in an absolute one. "." is accepted
    // only as the whole path, handled above.
    if (IsSegmentName(segment) || (!absolute && segment == "..")) continue;
    error = "'" + std::string(path) +
            "' is not a target: use '.', a path below this object ('a/b'), '..' to go up a "
            "level, or a path from the scene root ('/Root/a')";
    return nullptr;
  }
  SceneObject* at = absolute ? FindRoot(self, segments.front()) : &self;
  // An absolute path starts at 1 because FindRoot has used up segment 0. The walk ends at the
  // first null, whether from a missing child or from ".." at a root.
  for (std::size_t i = absolute ? 1 : 0; i < segments.size() && at != nullptr; ++i) {
    if (segments[i] == "..") {
      Transform* parent = at->transform().parent();
      at = parent != nullptr ? &parent->sceneObject() : nullptr;
    } else {
      Transform* child = at->transform().Find(segments[i]);
      at = child != nullptr ? &child->sceneObject() : nullptr;
    }
  }
  if (at == nullptr) error = "no object at '" + std::string(path) + "'";
  return at;
}

// `out` is left alone when `j` is not a list. Otherwise it is replaced, and on false it holds only
// the calls that read well, so its positions may no longer match the file's.
bool ReadResponseCalls(const nlohmann::json& j, std::vector<ResponseCall>& out, ReadContext& ctx) {
  if (!j.is_array()) return ctx.Fail("expected a list of calls, got " + JsonKind(j));
  out.clear();
  out.reserve(j.size());
  const std::string location = ctx.location;
  bool allOk = true;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const nlohmann::json& item = j[i];
    ctx.location = location + "[" + std::to_string(i) + "]";
    if (!item.is_object()) {
      allOk =
          ctx.Fail("expected a call with " + std::string(kCallKeys) + ", got " + JsonKind(item));
      continue;
    }
    ResponseCall call;
    bool ok = true;
    // Keys are checked before values are read, so a misspelt "metod" is reported as an unknown key
    // and not as a missing method.
    for (const auto& [key, value] : item.items()) {
      if (key != "target" && key != "component" && key != "method" && key != "argument") {
        ok = ctx.Fail("unknown key '" + key + "' (a call has " + kCallKeys + ")");
        break;
      }
    }
    // The chain stops at the first fault, so a call reports at most one.
    ok = ok && ReadName(item, "target", false, call.target, ctx) &&
         ReadName(item, "component", true, call.component, ctx) &&
         ReadName(item, "method", true, call.method, ctx);
    if (ok && item.contains("argument")) ok = ReadConstant(item["argument"], call.argument, ctx);
    if (!ok) {
      allOk = false;  // the next calls are still read: every fault of the file is named
      continue;
    }
    out.push_back(std::move(call));
  }
  ctx.location = location;
  return allOk;
}

nlohmann::json WriteResponseCalls(const std::vector<ResponseCall>& calls) {
  nlohmann::json list = nlohmann::json::array();
  for (const ResponseCall& call : calls) {
    nlohmann::json record = nlohmann::json::object();
    if (!call.target.empty()) record["target"] = call.target;
    record["component"] = call.component;
    record["method"] = call.method;
    // ReadConstant refuses null, so an unset argument has to be left out for the list to read
    // back.
    if (!std::holds_alternative<std::monostate>(call.argument))
      record["argument"] = ConstantJson(call.argument);
    list.push_back(std::move(record));
  }
  return list;
}

// Each call that binds is added to `out`, even when others fail; the result is true only if all of
// them bound. Locations use positions in `calls`.
bool BindResponseCalls(const std::vector<ResponseCall>& calls, ArgumentKind carried,
                       SceneObject& self, ReadContext& ctx, std::vector<BoundCall>& out) {
  out.clear();
  out.reserve(calls.size());
  const std::string location = ctx.location;
  bool allOk = true;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const ResponseCall& call = calls[i];
    std::string error;
    BoundCall bound;
    const std::string path = call.target.empty() ? "." : call.target;
    const TypeInfo* type = Registry::Get().Find(call.component);
    const MethodInfo* method = nullptr;
    SceneObject* target = ResolveTarget(self, path, error);
    Object* receiver = nullptr;
    // The order of these tests matters: each branch uses what the earlier ones proved, the type
    // before its methods and the method before its receiver and argument. Only the first fault of
    // a call is reported.
    if (target == nullptr) {
      // error set
    } else if (type == nullptr ||
               (type->kind != TypeKind::Component && type->kind != TypeKind::Object)) {
      std::vector<std::string> types;
      for (const auto& known : Registry::Get().types()) {
        if (known->kind == TypeKind::Component || known->kind == TypeKind::Object)
          types.push_back(known->name);
      }
      error = "no component type '" + call.component + "'" + DidYouMean(call.component, types);
    } else if ((method = type->FindMethod(call.method)) == nullptr) {
      std::vector<std::string> methods;
      for (const MethodInfo& known : type->methods)
        methods.push_back(known.name);
      error = call.component + " has no method '" + call.method + "' that files may call" +
              DidYouMean(call.method, methods);
    } else if ((receiver = type->findOn(*target)) == nullptr) {
      error = "object '" + PathOf(*target) + "' has no " + call.component;
    } else if (!std::holds_alternative<std::monostate>(call.argument)) {
      // A constant in the file wins over the carried value, even when the carried kind would fit.
      // The result is not needed, as each refusal sets `error`.
      TakeConstant(call.argument, method->argument, self, call.component + "." + call.method, bound,
                   error);
    } else if (method->argument == ArgumentKind::None) {
      // A method that takes nothing fits any response; the carried value is dropped.
      bound.pass = BoundCall::Pass::Nothing;
    } else if (method->argument == carried) {
      // Kinds must be equal here: a carried int does not feed a float method, though a constant 2
      // would.
      bound.pass = BoundCall::Pass::Carried;
    } else {
      error = call.component + "." + call.method + " takes " + KindWithArticle(method->argument) +
              " and this response carries " + KindWithArticle(carried) +
              ": give it an \"argument\"";
    }
    if (!error.empty()) {
      ctx.location = location + "[" + std::to_string(i) + "]";
      ctx.Fail(error);
      ctx.location = location;
      allOk = false;  // the next calls are still checked: every fault of the file is named
      continue;
    }
    // The receiver is what findOn gave, a component or the object itself, because invoke casts it
    // to the method's type and does nothing if that fails.
    bound.target = receiver;
    bound.invoke = method->invoke;
    out.push_back(std::move(bound));
  }
  return allOk;
}

}  // namespace engine::detail
