/*
 * Keeps the descriptions of the types that files may name and uses them to move values between
 * JSON and live instances. One list owns the descriptions in registration order, and two maps find
 * them by name or by C++ type. Reading matches each JSON key to a field and lets that field's own
 * reader fill the instance; writing walks the same fields the other way.
 */
#include "engine/assets/Registry.h"

#include "engine/assets/NameHint.h"
#include "engine/scene/World.h"

namespace engine {

const char* ArgumentKindName(ArgumentKind kind) {
  switch (kind) {
    case ArgumentKind::None:
      return "none";
    case ArgumentKind::Int:
      return "int";
    case ArgumentKind::Float:
      return "float";
    case ArgumentKind::Bool:
      return "bool";
    case ArgumentKind::String:
      return "string";
    case ArgumentKind::Object:
      return "object";
  }
  return "none";
}

// The result points into `fields`, so registering another field may leave it dangling.
const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  for (const FieldInfo& f : fields) {
    if (f.name == field) return &f;
  }
  return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view method) const {
  for (const MethodInfo& m : methods) {
    if (m.name == method) return &m;
  }
  return nullptr;
}

Registry& Registry::Get() {
  static Registry registry;
  return registry;
}

Registry::Registry() {
  // Files call these on the target object itself: "component": "SceneObject".
  auto info = std::make_unique<TypeInfo>();
  info->name = "SceneObject";
  info->kind = TypeKind::Object;
  info->cppType = typeid(SceneObject);
  info->findOn = [](SceneObject& object) -> Object* { return &object; };
  // Built on the stored entry directly: going through Get() here would re-enter the static's
  // initialisation while this constructor is still running.
  TypeBuilder<SceneObject>(Insert(std::move(info)))
      .Method("SetActive", &SceneObject::SetActive)
      .Method("Destroy", [](SceneObject& object) { object.world().Destroy(object); });
}

// The maps hold raw pointers to heap objects owned by _types, so they stay valid when the vector
// grows. emplace does not overwrite: a name already taken keeps finding its first type.
TypeInfo& Registry::Insert(std::unique_ptr<TypeInfo> info) {
  TypeInfo& stored = *info;
  _byName.emplace(stored.name, &stored);
  _byType.emplace(stored.cppType, &stored);
  _types.push_back(std::move(info));
  return stored;
}

const TypeInfo* Registry::Find(std::string_view name) const {
  const auto it = _byName.find(name);
  return it == _byName.end() ? nullptr : it->second;
}

const TypeInfo* Registry::Find(std::type_index type) const {
  const auto it = _byType.find(type);
  return it == _byType.end() ? nullptr : it->second;
}

// Nothing is rolled back: on false, the fields that fitted are already in the instance. Fields
// that `value` does not name keep what they held, which lets an override list only its changes.
bool ReadFields(const TypeInfo& type, void* instance, const nlohmann::json& value, ReadContext& ctx,
                std::string_view skipKey) {
  if (!value.is_object()) return ctx.Fail("expected an object with the fields of " + type.name);
  const std::string base = ctx.location;
  bool ok = true;
  for (const auto& [key, fieldValue] : value.items()) {
    if (!skipKey.empty() && key == skipKey) continue;
    const FieldInfo* field = type.FindField(key);
    // Assigned in place: a level reads thousands of fields, and the name is only for faults.
    ctx.location.assign(base.empty() ? std::string_view(type.name) : std::string_view(base))
        .append(".")
        .append(key);
    if (field == nullptr) {
      std::vector<std::string> names;
      for (const FieldInfo& f : type.fields)
        names.push_back(f.name);
      ok = ctx.Fail("no such field" + DidYouMean(key, names));
    } else if (!field->read(instance, fieldValue, ctx)) {
      ok = false;  // the next fields are still read: every fault of the file is named
    }
  }
  ctx.location = base;
  // Derived values and checks would only restate values that were refused.
  if (!ok) return false;
  if (type.afterRead) type.afterRead(instance);
  if (type.check) {
    // The location is back at the base here, so the fault names the whole instance and not the
    // last field read.
    if (std::string fault = type.check(instance); !fault.empty()) return ctx.Fail(std::move(fault));
  }
  return true;
}

nlohmann::json WriteFields(const TypeInfo& type, const void* instance) {
  // Starts as an object so that a type without fields writes {} and not null.
  nlohmann::json out = nlohmann::json::object();
  for (const FieldInfo& field : type.fields)
    out[field.name] = field.write(instance);
  return out;
}

std::string DescribeMethods(const Registry& registry) {
  std::string text;
  for (const auto& type : registry.types()) {
    if (type->methods.empty()) continue;
    text += type->name + "\n";
    for (const MethodInfo& method : type->methods) {
      text += "  " + method.name + "(";
      if (method.argument != ArgumentKind::None) text += ArgumentKindName(method.argument);
      text += ")\n";
    }
  }
  return text;
}

}  // namespace engine
