#pragma once
// ComponentTypes: a small integer per component type, and which types are which.
//
// A type gets its id the first time it is named (ComponentTypes::Of<T>) or the first time a
// component of it is attached. Whether components of type D count as a Q (D is Q, derives from
// it or implements it) is learned once per pair from a live D with the same dynamic_cast the
// lookups used to make on every component, and then read from a table: the answer never
// changes for a pair, so lookups by type cost a table read instead of a cast.
//
// Main thread only, like the rest of the engine.
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

class Component;

using ComponentTypeId = std::uint32_t;

class ComponentTypes {
 public:
  /// The id of T: a component type, or any class components may also derive from.
  template <class T>
  static ComponentTypeId Of() {
    using Plain = std::remove_cv_t<T>;
    static const ComponentTypeId id = Register(typeid(Plain), &IsInstance<Plain>);
    return id;
  }
  /// The id of the most derived type of `component` (a lookup by its type_info).
  static ComponentTypeId OfInstance(const Component& component);

  /// True when components whose most derived type is `type` count as `query`s. `sample` is one
  /// such component (the first answer for a pair is learned from it).
  static bool Is(ComponentTypeId type, ComponentTypeId query, const Component& sample) {
    if (type == query) return true;
    const std::vector<std::uint8_t>& row = _answers[type];
    if (query < row.size() && row[query] != kUnknown) return row[query] == kYes;
    return Learn(type, query, sample);
  }

  /// `component` as a T, once Is() has said it is one.
  template <class T>
  static T* Cast(Component* component) {
    if constexpr (requires { static_cast<T*>(component); }) {
      return static_cast<T*>(component);
    } else {
      return dynamic_cast<T*>(component);  // a class beside Component, or a virtual base
    }
  }

  /// Number of ids given so far.
  static std::size_t count() { return _answers.size(); }

 private:
  using Test = bool (*)(const Component&);
  enum Answer : std::uint8_t { kUnknown, kNo, kYes };

  template <class T>
  static bool IsInstance(const Component& component) {
    return dynamic_cast<const T*>(&component) != nullptr;
  }
  static ComponentTypeId Register(const std::type_info& type, Test test);
  static bool Learn(ComponentTypeId type, ComponentTypeId query, const Component& sample);

  // [type][query]: what components of the type are known to be.
  static inline std::vector<std::vector<std::uint8_t>> _answers;
};

}  // namespace engine
