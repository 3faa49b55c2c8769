#pragma once
// How each field type is read from and written to the JSON of scenes, templates and assets.
//
//   bool: true/false               int: a whole number in range     float: any finite number
//   string: "text"                 vec2/vec3/vec4: [x, y, ...]
//   colour (vec4): [r, g, b(, a)] or "#RRGGBB(AA)"
//   quat: Euler degrees [x, y, z] (or [x, y, z, w])
//   enum: a value name, or its number                list<T>: [ ... ]
//   record: { "field": value, ... }                  asset / template: "content/path.json"
//   Ref<T>: "path/of/object" relative to the file's root ("." is the root itself), null for none
//   response: [ { "target": ".", "component": "Type", "method": "Name", "argument": 1 }, ... ]
//     (ResponseCodec.h)
//
// References to objects are resolved after the whole file has been built, so a field may name an
// object that comes later in the file.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/Asset.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Rotation.h"
#include "engine/scene/SceneObject.h"

namespace engine {

class AssetStore;
class Component;

/// Finds objects by path while a file is being built.
class ObjectResolver {
 public:
  virtual ~ObjectResolver() = default;
  /// The object at `path` below `scope` (or among the scene's roots when scope is null).
  virtual SceneObject* Find(SceneObject* scope, std::string_view path) const = 0;
};

/// One fault of a file: where it is ("file: object/path: Type.field") and what is wrong.
struct LoadFault {
  std::string where;
  std::string message;
  /// "where: message", the form error lines take.
  std::string Text() const { return where.empty() ? message : where + ": " + message; }
};

/// What a read of one file needs and finds. Every fault is kept, in the order found, so that a
/// designer sees them all at once; the first is the one the game reports.
class ReadContext {
 public:
  /// Records a fault at `location`; always returns false so codecs can `return Fail(..)`.
  bool Fail(std::string message) {
    LoadFault fault{location, std::move(message)};
    std::string text = fault.Text();
    // A fault inside a template that the file copies many times is one fault.
    if (!_seen.insert(text).second) return false;
    if (_faults.empty()) _error = std::move(text);
    _faults.push_back(std::move(fault));
    return false;
  }
  bool failed() const { return !_faults.empty(); }
  /// The first fault as a line ("" while there is none).
  const std::string& error() const { return _error; }
  const std::vector<LoadFault>& faults() const { return _faults; }

  /// Runs `fixup` once every object of the file exists (reference fields use it).
  void Defer(std::function<bool(ReadContext&)> fixup) {
    _deferred.push_back({location, scope, std::move(fixup)});
  }
  /// Runs every deferred fixup in order, each fault recorded; false when any failed.
  bool RunDeferred() {
    const std::size_t before = _faults.size();
    for (std::size_t i = 0; i < _deferred.size(); ++i) {
      location = _deferred[i].location;
      scope = _deferred[i].scope;
      const std::size_t faults = _faults.size();
      if (!_deferred[i].fixup(*this) && _faults.size() == faults) Fail("cannot be resolved");
    }
    _deferred.clear();
    return _faults.size() == before;
  }

  /// "file: object/path: Type.field" of what is being read (for error lines).
  std::string location;
  /// The object that paths are relative to (the root of the file or template being built).
  SceneObject* scope = nullptr;
  /// The object whose component is being read (responses' targets start there); null while
  /// reading anything else (an asset).
  SceneObject* object = nullptr;
  const ObjectResolver* objects = nullptr;
  AssetStore* assets = nullptr;

 private:
  struct Deferred {
    std::string location;
    SceneObject* scope;
    std::function<bool(ReadContext&)> fixup;
  };
  std::vector<Deferred> _deferred;
  std::vector<LoadFault> _faults;
  std::unordered_set<std::string> _seen;
  std::string _error;
};

/// Enumeration names, filled by Registry::AddEnum.
template <class E>
struct EnumNames {
  static inline std::string typeName = "enum";
  static inline std::vector<std::string> names;
};

std::string JsonKind(const nlohmann::json& value);

namespace detail {
/// "; valid values: A, B, C", appended to an enumeration's fault.
std::string ValueList(const std::vector<std::string>& names);
}  // namespace detail

/// Primary template: registered records (defined in Registry.h).
template <class T, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
  static std::string TypeName() { return "bool"; }
  static bool Read(const nlohmann::json& j, bool& out, ReadContext& ctx) {
    if (!j.is_boolean()) return ctx.Fail("expected true or false, got " + JsonKind(j));
    out = j.get<bool>();
    return true;
  }
  static nlohmann::json Write(bool v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static std::string TypeName() { return "int"; }
  static bool Read(const nlohmann::json& j, T& out, ReadContext& ctx) {
    if (j.is_number_integer() || j.is_number_unsigned()) {
      if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
          return ctx.Fail("number " + j.dump() + " is out of range");
        }
        out = static_cast<T>(v);
        return true;
      }
      const auto v = j.get<std::int64_t>();
      if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          (v > 0 && static_cast<std::uint64_t>(v) >
                        static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
        return ctx.Fail("number " + j.dump() + " is out of range");
      }
      out = static_cast<T>(v);
      return true;
    }
    return ctx.Fail("expected a whole number, got " + JsonKind(j));
  }
  static nlohmann::json Write(T v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static std::string TypeName() { return "float"; }
  static bool Read(const nlohmann::json& j, T& out, ReadContext& ctx) {
    if (!j.is_number()) return ctx.Fail("expected a number, got " + JsonKind(j));
    const double v = j.get<double>();
    if (!std::isfinite(v) || std::abs(v) > static_cast<double>(std::numeric_limits<T>::max())) {
      return ctx.Fail("number " + j.dump() + " is out of range");
    }
    out = static_cast<T>(v);
    return true;
  }
  static nlohmann::json Write(T v) {
    return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json();
  }
};

template <>
struct FieldCodec<std::string> {
  static std::string TypeName() { return "string"; }
  static bool Read(const nlohmann::json& j, std::string& out, ReadContext& ctx) {
    if (!j.is_string()) return ctx.Fail("expected a string, got " + JsonKind(j));
    out = j.get<std::string>();
    return true;
  }
  static nlohmann::json Write(const std::string& v) { return v; }
};

namespace detail {
bool ReadFloats(const nlohmann::json& j, float* out, int minCount, int maxCount, ReadContext& ctx);
bool ReadColour(const nlohmann::json& j, glm::vec4& out, ReadContext& ctx);
}  // namespace detail

template <glm::length_t N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
  using V = glm::vec<N, float, glm::defaultp>;
  static std::string TypeName() { return "vec" + std::to_string(N); }
  static bool Read(const nlohmann::json& j, V& out, ReadContext& ctx) {
    if constexpr (N == 4) {
      if (j.is_string() || (j.is_array() && j.size() == 3)) return detail::ReadColour(j, out, ctx);
    }
    V v{};
    if (!detail::ReadFloats(j, &v[0], N, N, ctx)) return false;
    out = v;
    return true;
  }
  static nlohmann::json Write(const V& v) {
    nlohmann::json a = nlohmann::json::array();
    for (glm::length_t i = 0; i < N; ++i)
      a.push_back(v[i]);
    return a;
  }
};

template <glm::length_t N>
struct FieldCodec<glm::vec<N, int, glm::defaultp>> {
  using V = glm::vec<N, int, glm::defaultp>;
  static std::string TypeName() { return "ivec" + std::to_string(N); }
  static bool Read(const nlohmann::json& j, V& out, ReadContext& ctx) {
    if (!j.is_array() || j.size() != N) {
      return ctx.Fail("expected a list of " + std::to_string(N) + " whole numbers, got " +
                      JsonKind(j));
    }
    V v{};
    for (glm::length_t i = 0; i < N; ++i) {
      if (!FieldCodec<int>::Read(j[static_cast<std::size_t>(i)], v[i], ctx)) return false;
    }
    out = v;
    return true;
  }
  static nlohmann::json Write(const V& v) {
    nlohmann::json a = nlohmann::json::array();
    for (glm::length_t i = 0; i < N; ++i)
      a.push_back(v[i]);
    return a;
  }
};

template <>
struct FieldCodec<glm::quat> {
  static std::string TypeName() { return "rotation"; }
  static bool Read(const nlohmann::json& j, glm::quat& out, ReadContext& ctx) {
    float v[4] = {0, 0, 0, 1};
    if (!detail::ReadFloats(j, v, 3, 4, ctx)) return false;
    out = j.size() == 3 ? Euler({v[0], v[1], v[2]})
                        : glm::normalize(glm::quat(v[3], v[0], v[1], v[2]));
    return true;
  }
  static nlohmann::json Write(const glm::quat& q) {
    return FieldCodec<glm::vec3>::Write(EulerAngles(q));
  }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static std::string TypeName() { return EnumNames<E>::typeName; }
  static bool Read(const nlohmann::json& j, E& out, ReadContext& ctx) {
    const auto& names = EnumNames<E>::names;
    if (j.is_string()) {
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == j.get<std::string>()) {
          out = static_cast<E>(i);
          return true;
        }
      }
      return ctx.Fail("'" + j.get<std::string>() + "' is not a value of " + TypeName() +
                      detail::ValueList(names));
    }
    if (j.is_number_integer()) {
      const auto v = j.get<std::int64_t>();
      if (v >= 0 && static_cast<std::size_t>(v) < names.size()) {
        out = static_cast<E>(v);
        return true;
      }
      return ctx.Fail(std::to_string(v) + " is not a value of " + TypeName() +
                      detail::ValueList(names));
    }
    return ctx.Fail("expected a value name of " + TypeName() + ", got " + JsonKind(j) +
                    detail::ValueList(names));
  }
  static nlohmann::json Write(E v) {
    const auto i = static_cast<std::size_t>(v);
    const auto& names = EnumNames<E>::names;
    return i < names.size() ? nlohmann::json(names[i])
                            : nlohmann::json(static_cast<std::int64_t>(v));
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static std::string TypeName() { return "list<" + FieldCodec<T>::TypeName() + ">"; }
  static bool Read(const nlohmann::json& j, std::vector<T>& out, ReadContext& ctx) {
    if (!j.is_array()) return ctx.Fail("expected a list, got " + JsonKind(j));
    // Sized once: reference fixups keep the addresses of the elements.
    out.clear();
    out.resize(j.size());
    const std::string location = ctx.location;
    bool ok = true;
    for (std::size_t i = 0; i < j.size(); ++i) {
      ctx.location = location + "[" + std::to_string(i) + "]";
      ok = FieldCodec<T>::Read(j[i], out[i], ctx) && ok;  // every element's faults count
    }
    ctx.location = location;
    return ok;
  }
  static nlohmann::json Write(const std::vector<T>& v) {
    nlohmann::json a = nlohmann::json::array();
    for (const T& item : v)
      a.push_back(FieldCodec<T>::Write(item));
    return a;
  }
};

namespace detail {
std::string PathOf(const SceneObject& object);
SceneObject* ResolveObject(ReadContext& ctx, const std::string& path);
}  // namespace detail

/// References to objects (Ref<SceneObject>) and to components (Ref<SomeComponent>).
template <class T>
struct FieldCodec<Ref<T>> {
  static std::string TypeName() {
    if constexpr (std::is_same_v<T, SceneObject>) {
      return "ref<object>";
    } else {
      return "ref<component>";
    }
  }
  static bool Read(const nlohmann::json& j, Ref<T>& out, ReadContext& ctx) {
    out = nullptr;
    if (j.is_null()) return true;
    if (!j.is_string()) return ctx.Fail("expected the path of an object, got " + JsonKind(j));
    std::string path = j.get<std::string>();
    if (path.empty()) return true;
    Ref<T>* field = &out;
    ctx.Defer([field, path](ReadContext& c) {
      SceneObject* object = detail::ResolveObject(c, path);
      if (object == nullptr) return false;
      if constexpr (std::is_same_v<T, SceneObject>) {
        *field = object;
      } else {
        T* component = object->GetComponent<T>();
        if (component == nullptr) return c.Fail("object '" + path + "' has no such component");
        *field = component;
      }
      return true;
    });
    return true;
  }
  static nlohmann::json Write(const Ref<T>& v) {
    T* target = v.Get();
    if (target == nullptr) return nullptr;
    if constexpr (std::is_same_v<T, SceneObject>) {
      return detail::PathOf(*target);
    } else {
      return detail::PathOf(target->sceneObject());
    }
  }
};

namespace detail {
const Asset* LoadAsset(ReadContext& ctx, const std::string& path, const std::type_info& type);
}  // namespace detail

/// Shared assets (data assets, object templates), named by their content path.
template <class T>
struct FieldCodec<const T*, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
  static std::string TypeName() { return "asset"; }
  static bool Read(const nlohmann::json& j, const T*& out, ReadContext& ctx) {
    out = nullptr;
    if (j.is_null()) return true;
    if (!j.is_string()) return ctx.Fail("expected the path of an asset, got " + JsonKind(j));
    if (j.get<std::string>().empty()) return true;
    const Asset* asset = LoadAsset(ctx, j.get<std::string>(), typeid(T));
    if (asset == nullptr) return false;
    out = static_cast<const T*>(asset);
    return true;
  }
  static nlohmann::json Write(const T* v) {
    return v != nullptr ? nlohmann::json(v->path()) : nlohmann::json();
  }

 private:
  static const Asset* LoadAsset(ReadContext& ctx, const std::string& path,
                                const std::type_info& t) {
    return detail::LoadAsset(ctx, path, t);
  }
};

}  // namespace engine
