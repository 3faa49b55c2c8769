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
// Components may also list methods that files name (a button's click calls one):
//   registry.AddComponent<Door>("Door").Method("Open", &Door::Open);
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/FieldCodec.h"
#include "engine/scene/Component.h"

namespace engine {

class Asset;

enum class TypeKind { Component, Asset, Record };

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

/// A component method that files may name: no arguments, no result.
struct MethodInfo {
  std::string name;
  /// Calls the method on `component`; nothing when it is not of the method's type.
  std::function<void(Component& component)> invoke;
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
  /// Component types only: the methods files may call, in registration order.
  std::vector<MethodInfo> methods;
  /// Component types only: the first component of this type (or derived) on `object`, enabled
  /// or not; nullptr when there is none.
  std::function<Component*(const SceneObject& object)> findOn;

  const FieldInfo* FindField(std::string_view field) const;
  const MethodInfo* FindMethod(std::string_view method) const;
};

template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : _info(info), _fresh(std::make_shared<C>()) {}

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

  /// A method that files may name (see the top of this file). A name listed twice keeps the first.
  template <class Owner>
  TypeBuilder& Method(std::string name, void (Owner::*method)()) {
    static_assert(std::is_base_of_v<Component, C>, "only components have methods files call");
    static_assert(std::is_base_of_v<Owner, C>, "the method must belong to the type or a base");
    if (_info.FindMethod(name) == nullptr) {
      _info.methods.push_back({std::move(name), [method](Component& component) {
                                 if (auto* target = dynamic_cast<C*>(&component)) {
                                   (target->*method)();
                                 }
                               }});
    }
    return *this;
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

 private:
  void Push(FieldInfo field) {
    // Initial values come from a fresh instance, so files and tools see the real defaults.
    field.initial = field.write(_fresh.get());
    if (_info.FindField(field.name) == nullptr) _info.fields.push_back(std::move(field));
  }

  TypeInfo& _info;
  std::shared_ptr<C> _fresh;
};

class Registry {
 public:
  /// The registry of the program (main thread only).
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
  std::unordered_map<std::string, TypeInfo*> _byName;
  std::unordered_map<std::type_index, TypeInfo*> _byType;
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
    info->findOn = [](const SceneObject& object) -> Component* { return object.GetComponent<C>(); };
  }
  TypeInfo& stored = Insert(std::move(info));
  TypeBuilder<C> builder(stored);
  if constexpr (requires(TypeBuilder<C> & b) { C::RegisterFields(b); }) C::RegisterFields(builder);
  return builder;
}

/// Reads the fields named in `value` (an object) into `instance`; unknown names are refused.
bool ReadFields(const TypeInfo& type, void* instance, const nlohmann::json& value,
                ReadContext& ctx);
/// Every field of `instance` as an object.
nlohmann::json WriteFields(const TypeInfo& type, const void* instance);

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
