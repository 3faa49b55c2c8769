#pragma once
// The type registry: every component, data asset and record type that files may name registers
// its name and its designer-set fields (name, type, initial value). Scenes, templates and assets
// are read and written through it.
//
// Registration is explicit (a module lists its types in one function) rather than by static
// initialisers, which a static library would silently drop.
//
//   struct Balloon : engine::Component {
//     int health = 10;
//     static void RegisterFields(engine::TypeBuilder<Balloon>& t) { t.Field("health",
//     &Balloon::health); }
//   };
//   registry.AddComponent<Balloon>("Balloon");
//
// Components may also list methods that files name (a response's calls, see ResponseCodec.h),
// each with the kind of argument it takes:
//   registry.AddComponent<Door>("Door").Method("Open", &Door::Open).Method("SetSpeed",
//   &Door::SetSpeed);
// The built-in type "SceneObject" stands for the target object itself (SetActive, Destroy).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/FieldCodec.h"
#include "engine/scene/Component.h"

namespace engine {

class Asset;

/// Object: the built-in "SceneObject", which only lists methods that act on an object itself.
enum class TypeKind { Component, Asset, Record, Object };

struct FieldInfo {
  std::string name;
  /// The value type as files see it: "int", "float", "vec3", "ref<Transform>", "list<int>", ...
  std::string typeName;
  /// The field's value on a freshly made instance.
  nlohmann::json initial;
  /// Reads `value` into the field of `instance`; false (with ctx's error set) when it does not fit.
  std::function<bool(void* instance, const nlohmann::json& value, ReadContext& ctx)> read;
  std::function<nlohmann::json(const void* instance)> write;
};

/// What a method that files may name takes.
enum class ArgumentKind { None, Int, Float, Bool, String, Object };
/// "none", "int", "float", "bool", "string", "object".
const char* ArgumentKindName(ArgumentKind kind);

/// A method's argument, by kind (the alternatives in ArgumentKind's order).
using Argument = std::variant<std::monostate, int, float, bool, std::string_view, SceneObject*>;

/// The kind a C++ parameter type stands for (void: none).
template <class T>
constexpr ArgumentKind ArgumentKindOf() {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_void_v<U>) {
    return ArgumentKind::None;
  } else if constexpr (std::is_same_v<U, bool>) {
    return ArgumentKind::Bool;
  } else if constexpr (std::is_same_v<U, int>) {
    return ArgumentKind::Int;
  } else if constexpr (std::is_same_v<U, float>) {
    return ArgumentKind::Float;
  } else if constexpr (std::is_same_v<U, std::string>) {
    return ArgumentKind::String;
  } else {
    static_assert(std::is_same_v<T, SceneObject&>,
                  "methods files call take nothing, int, float, bool, std::string or SceneObject&");
    return ArgumentKind::Object;
  }
}

namespace detail {
/// `argument` as the parameter type T (it holds T's kind: the binder checked).
template <class T>
decltype(auto) ArgumentAs(const Argument& argument) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, std::string>) {
    return std::string(std::get<std::string_view>(argument));
  } else if constexpr (std::is_same_v<U, SceneObject>) {
    return static_cast<SceneObject&>(*std::get<SceneObject*>(argument));
  } else {
    return std::get<U>(argument);
  }
}
}  // namespace detail

/// A method that files may name (a response's calls): one argument of a kind, or none; no result.
struct MethodInfo {
  std::string name;
  ArgumentKind argument = ArgumentKind::None;
  /// Calls the method on `target` (a component, or the object for "SceneObject") with
  /// `argument`, which holds the method's kind; nothing when `target` is not of the method's type.
  std::function<void(Object& target, const Argument& argument)> invoke;
};

struct TypeInfo {
  std::string name;
  TypeKind kind = TypeKind::Component;
  std::type_index cppType = typeid(void);
  std::vector<FieldInfo> fields;
  /// A fresh instance (not attached to anything); Component or Asset or record by kind.
  std::function<void*()> create;
  std::function<void(void*)> destroy;
  /// Runs after a file's fields have been read into an instance (see TypeBuilder::AfterRead).
  std::function<void(void* instance)> afterRead;
  /// Runs after afterRead; a message refuses the read (see TypeBuilder::Check).
  std::function<std::string(const void* instance)> check;
  /// Component and Object types only: the methods files may call, in registration order.
  std::vector<MethodInfo> methods;
  /// Component types: the first component of this type (or derived) on `object`, enabled or
  /// not; the Object type: `object` itself. nullptr when there is none.
  std::function<Object*(SceneObject& object)> findOn;

  const FieldInfo* FindField(std::string_view field) const;
  const MethodInfo* FindMethod(std::string_view method) const;
};

template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : _info(info) {}

  /// A designer-set field: a public member of C or of one of its bases.
  template <class M, class Owner>
  TypeBuilder& Field(std::string name, M Owner::*member) {
    static_assert(std::is_base_of_v<Owner, C>, "the field must belong to the type or a base");
    FieldInfo field;
    field.name = std::move(name);
    field.typeName = FieldCodec<M>::TypeName();
    field.read = [member](void* instance, const nlohmann::json& value, ReadContext& ctx) {
      Owner& owner = *static_cast<C*>(instance);
      return FieldCodec<M>::Read(value, owner.*member, ctx);
    };
    field.write = [member](const void* instance) {
      const Owner& owner = *static_cast<const C*>(instance);
      return FieldCodec<M>::Write(owner.*member);
    };
    Push(std::move(field));
    return *this;
  }

  /// A field read and written through accessors (for values that need work when set).
  template <class M>
  TypeBuilder& Property(std::string name, M (C::*getter)() const, void (C::*setter)(M)) {
    FieldInfo field;
    field.name = std::move(name);
    field.typeName = FieldCodec<std::decay_t<M>>::TypeName();
    field.read = [setter](void* instance, const nlohmann::json& value, ReadContext& ctx) {
      std::decay_t<M> v{};
      if (!FieldCodec<std::decay_t<M>>::Read(value, v, ctx)) return false;
      (static_cast<C*>(instance)->*setter)(std::move(v));
      return true;
    };
    field.write = [getter](const void* instance) {
      return FieldCodec<std::decay_t<M>>::Write((static_cast<const C*>(instance)->*getter)());
    };
    Push(std::move(field));
    return *this;
  }

  /// A method that files may name (see the top of this file), taking nothing, an int, a float, a
  /// bool, a string or a SceneObject&. A name listed twice keeps the first.
  template <class Owner>
  TypeBuilder& Method(std::string name, void (Owner::*method)()) {
    return AddMember<void>(std::move(name), method);
  }
  template <class Owner>
  TypeBuilder& Method(std::string name, void (Owner::*method)(int)) {
    return AddMember<int>(std::move(name), method);
  }
  template <class Owner>
  TypeBuilder& Method(std::string name, void (Owner::*method)(float)) {
    return AddMember<float>(std::move(name), method);
  }
  template <class Owner>
  TypeBuilder& Method(std::string name, void (Owner::*method)(bool)) {
    return AddMember<bool>(std::move(name), method);
  }
  template <class Owner>
  TypeBuilder& Method(std::string name, void (Owner::*method)(std::string)) {
    return AddMember<std::string>(std::move(name), method);
  }
  template <class Owner>
  TypeBuilder& Method(std::string name, void (Owner::*method)(const std::string&)) {
    return AddMember<const std::string&>(std::move(name), method);
  }
  template <class Owner>
  TypeBuilder& Method(std::string name, void (Owner::*method)(SceneObject&)) {
    return AddMember<SceneObject&>(std::move(name), method);
  }
  /// A method whose C++ form differs (a result to drop, a default to fill): `fn(C&)` takes
  /// nothing, `fn(C&, Arg)` takes Arg's kind, e.g.
  ///   t.Method<float>("SpendMoney", [](CoreManager& c, float amount) { c.SpendMoney(amount); });
  template <class Arg = void, class F>
  requires(!std::is_member_function_pointer_v<F>) TypeBuilder& Method(std::string name, F fn) {
    static_assert(std::is_base_of_v<Object, C>, "only components and objects have methods");
    if constexpr (std::is_void_v<Arg>) {
      static_assert(std::is_invocable_v<F&, C&>, "a method taking nothing is fn(C&)");
      return PushMethod(std::move(name), ArgumentKind::None,
                        [fn](C& target, const Argument&) { fn(target); });
    } else {
      static_assert(std::is_invocable_v<F&, C&, Arg>, "a method taking Arg is fn(C&, Arg)");
      return PushMethod(std::move(name), ArgumentKindOf<Arg>(), [fn](C& target, const Argument& a) {
        fn(target, detail::ArgumentAs<Arg>(a));
      });
    }
  }

  /// A step run after every read of fields from a file into an instance (a component's entry,
  /// an override of it, a record), to fill values derived from the ones just read. A later call
  /// replaces the step, so the module that knows how to derive can set it on a registered type.
  TypeBuilder& AfterRead(std::function<void(C&)> step) {
    _info.afterRead = [step = std::move(step)](void* instance) {
      step(*static_cast<C*>(instance));
    };
    return *this;
  }

  /// A check run after every read (after AfterRead) of values that only make sense together: a
  /// message refuses the read, as a bad field would (with the file, object and field). A later
  /// call replaces it.
  TypeBuilder& Check(std::function<std::string(const C&)> check) {
    _info.check = [check = std::move(check)](const void* instance) {
      return check(*static_cast<const C*>(instance));
    };
    return *this;
  }

 private:
  template <class Arg, class M>
  TypeBuilder& AddMember(std::string name, M method) {
    static_assert(std::is_base_of_v<Object, C>, "only components and objects have methods");
    if constexpr (std::is_void_v<Arg>) {
      return PushMethod(std::move(name), ArgumentKind::None,
                        [method](C& target, const Argument&) { (target.*method)(); });
    } else {
      return PushMethod(
          std::move(name), ArgumentKindOf<Arg>(),
          [method](C& target, const Argument& a) { (target.*method)(detail::ArgumentAs<Arg>(a)); });
    }
  }

  TypeBuilder& PushMethod(std::string name, ArgumentKind kind,
                          std::function<void(C&, const Argument&)> call) {
    if (_info.FindMethod(name) == nullptr) {
      _info.methods.push_back(
          {std::move(name), kind, [call = std::move(call)](Object& target, const Argument& a) {
             if (auto* typed = dynamic_cast<C*>(&target)) call(*typed, a);
           }});
    }
    return *this;
  }

  void Push(FieldInfo field) {
    // Initial values come from a fresh instance, so files and tools see the real defaults.
    if (!_fresh) _fresh = std::make_shared<C>();
    field.initial = field.write(_fresh.get());
    if (_info.FindField(field.name) == nullptr) _info.fields.push_back(std::move(field));
  }

  TypeInfo& _info;
  std::shared_ptr<C> _fresh;
};

class Registry {
 public:
  /// The registry of the program (main thread only). It starts with the built-in "SceneObject".
  static Registry& Get();

  template <class C>
  TypeBuilder<C> AddComponent(std::string name) {
    static_assert(std::is_base_of_v<Component, C>, "AddComponent registers Component types");
    return Add<C>(std::move(name), TypeKind::Component);
  }
  template <class C>
  TypeBuilder<C> AddAsset(std::string name) {
    static_assert(std::is_base_of_v<Asset, C>, "AddAsset registers Asset types");
    return Add<C>(std::move(name), TypeKind::Asset);
  }
  template <class C>
  TypeBuilder<C> AddRecord(std::string name) {
    return Add<C>(std::move(name), TypeKind::Record);
  }
  /// Names of an enumeration's values, in value order starting at 0 (files may use either).
  template <class E>
  void AddEnum(std::string name, std::vector<std::string> valueNames) {
    EnumNames<E>::typeName = std::move(name);
    EnumNames<E>::names = std::move(valueNames);
  }

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;
  template <class C>
  const TypeInfo* Find() const {
    return Find(std::type_index(typeid(C)));
  }
  /// Every registered type, in registration order.
  const std::vector<std::unique_ptr<TypeInfo>>& types() const { return _types; }

 private:
  template <class C>
  TypeBuilder<C> Add(std::string name, TypeKind kind);
  TypeInfo& Insert(std::unique_ptr<TypeInfo> info);

  std::vector<std::unique_ptr<TypeInfo>> _types;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };
  std::unordered_map<std::string, TypeInfo*, NameHash, std::equal_to<>> _byName;
  std::unordered_map<std::type_index, TypeInfo*> _byType;

  Registry();
};

template <class C>
TypeBuilder<C> Registry::Add(std::string name, TypeKind kind) {
  if (const TypeInfo* existing = Find(std::type_index(typeid(C)))) {
    // Registering twice (two modules listing one type) keeps the first.
    return TypeBuilder<C>(const_cast<TypeInfo&>(*existing));
  }
  auto info = std::make_unique<TypeInfo>();
  info->name = std::move(name);
  info->kind = kind;
  info->cppType = typeid(C);
  info->create = []() -> void* { return new C(); };
  info->destroy = [](void* p) { delete static_cast<C*>(p); };
  if constexpr (std::is_base_of_v<Component, C>) {
    info->findOn = [](SceneObject& object) -> Object* { return object.GetComponent<C>(); };
  }
  TypeInfo& stored = Insert(std::move(info));
  TypeBuilder<C> builder(stored);
  if constexpr (requires(TypeBuilder<C> & b) { C::RegisterFields(b); }) C::RegisterFields(builder);
  return builder;
}

/// Reads the fields named in `value` (an object) into `instance`; unknown names are refused.
/// A key equal to `skipKey` (a component entry's "type") is not a field and is passed over.
bool ReadFields(const TypeInfo& type, void* instance, const nlohmann::json& value, ReadContext& ctx,
                std::string_view skipKey = {});
/// Every field of `instance` as an object.
nlohmann::json WriteFields(const TypeInfo& type, const void* instance);

/// The methods files may call, per type that has any, one line per method with its argument
/// kind ("  SetTimeScale(float)"), types in registration order.
std::string DescribeMethods(const Registry& registry);

/// Registered records: plain structs with fields, written as objects.
template <class T, class Enable>
struct FieldCodec {
  static std::string TypeName() {
    const TypeInfo* info = Registry::Get().Find<T>();
    return info != nullptr ? info->name : "record";
  }
  static bool Read(const nlohmann::json& j, T& out, ReadContext& ctx) {
    const TypeInfo* info = Registry::Get().Find<T>();
    if (info == nullptr) return ctx.Fail("the record type is not registered");
    if (!j.is_object()) return ctx.Fail("expected an object with the fields of " + info->name);
    return ReadFields(*info, &out, j, ctx);
  }
  static nlohmann::json Write(const T& v) {
    const TypeInfo* info = Registry::Get().Find<T>();
    return info != nullptr ? WriteFields(*info, &v) : nlohmann::json::object();
  }
};

}  // namespace engine

// Responses are fields like any other: their codec needs the registry's methods.
#include "engine/assets/ResponseCodec.h"
