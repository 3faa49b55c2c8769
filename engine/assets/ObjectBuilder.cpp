#include "engine/assets/ObjectBuilder.h"

#include <algorithm>
#include <typeindex>

#include "engine/assets/AssetStore.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

constexpr const char* kObjectKeys[] = {"template",   "name",     "tag",      "layer",
                                       "active",     "position", "rotation", "scale",
                                       "components", "children", "override"};

bool IsObjectKey(const std::string& key) {
  return std::find_if(std::begin(kObjectKeys), std::end(kObjectKeys),
                      [&](const char* k) { return key == k; }) != std::end(kObjectKeys);
}

Component* FirstOfType(SceneObject& object, const TypeInfo& type) {
  for (const auto& c : object.components()) {
    const Component& component = *c;
    if (std::type_index(typeid(component)) == type.cppType) return c.get();
  }
  return nullptr;
}

}  // namespace

bool ObjectBuilder::Fail(ReadContext& ctx, const std::string& where, const std::string& message) {
  const std::string saved = ctx.location;
  ctx.location = where;
  ctx.Fail(message);
  ctx.location = saved;
  return false;
}

SceneObject* ObjectBuilder::Find(SceneObject* scope, std::string_view path) const {
  if (scope != nullptr) {
    if (path.empty() || path == ".") return scope;
    Transform* found = scope->transform().Find(path);
    return found != nullptr ? &found->sceneObject() : nullptr;
  }
  if (_scene == nullptr) return nullptr;
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (SceneObject* root : _scene->roots()) {
    if (root->name() != first) continue;
    if (slash == std::string_view::npos) return root;
    Transform* found = root->transform().Find(path.substr(slash + 1));
    if (found != nullptr) return &found->sceneObject();
  }
  return nullptr;
}

SceneObject* ObjectBuilder::Build(const nlohmann::json& node, std::string_view file,
                                  Transform* parent, const Placement& placement) {
  _error.clear();
  ReadContext ctx;
  ctx.objects = this;
  ctx.assets = &_assets;
  const std::string fileName(file);
  const std::string name = node.is_object() && node.contains("name") && node["name"].is_string()
                               ? node["name"].get<std::string>()
                               : "Object";
  SceneObject& root =
      parent != nullptr ? _world.CreateObject(name, parent) : _world.CreateObject(name);
  root.SetActive(false);  // nothing wakes before the whole tree is read
  ctx.scope = &root;
  bool active = true;
  bool ok = Fill(root, node, fileName, name, active, ctx) && ctx.RunDeferred();
  if (!ok) {
    _error = ctx.error();
    Log::Error(_error);
    _world.DestroyNow(root);
    return nullptr;
  }
  if (placement.localPosition) root.transform().SetLocalPosition(*placement.localPosition);
  if (placement.localRotation) root.transform().SetLocalRotation(*placement.localRotation);
  root.SetActive(active);
  return &root;
}

bool ObjectBuilder::Fill(SceneObject& object, const nlohmann::json& node, const std::string& file,
                         const std::string& objectPath, bool& active, ReadContext& ctx) {
  const std::string where = file + ": " + objectPath;
  if (!node.is_object()) return Fail(ctx, where, "expected an object, got " + JsonKind(node));
  for (const auto& [key, value] : node.items()) {
    if (!IsObjectKey(key)) return Fail(ctx, where, "unknown key '" + key + "'");
  }

  // A template instance: the template's root fills this object, then this node's keys apply.
  if (const auto it = node.find("template"); it != node.end()) {
    if (!it->is_string())
      return Fail(ctx, where + ": template", "expected a path, got " + JsonKind(*it));
    std::string error;
    const std::string path = AssetStore::NormalizePath(it->get<std::string>(), error);
    if (path.empty()) return Fail(ctx, where + ": template", error);
    if (std::find(_templateStack.begin(), _templateStack.end(), path) != _templateStack.end()) {
      std::string cycle;
      for (const std::string& t : _templateStack)
        cycle += t + " -> ";
      return Fail(ctx, where + ": template", "templates include each other: " + cycle + path);
    }
    const nlohmann::json* templateNode = _assets.ReadJson(path, error);
    if (templateNode == nullptr) return Fail(ctx, where + ": template", error);
    _templateStack.push_back(path);
    SceneObject* outerScope = ctx.scope;
    ctx.scope = &object;  // paths inside the template start at its root
    std::string templateRoot = object.name();
    if (templateNode->is_object() && templateNode->contains("name") &&
        (*templateNode)["name"].is_string()) {
      templateRoot = (*templateNode)["name"].get<std::string>();
    }
    const bool ok = Fill(object, *templateNode, path, templateRoot, active, ctx);
    ctx.scope = outerScope;
    _templateStack.pop_back();
    if (!ok) return false;
  }

  if (const auto it = node.find("name"); it != node.end()) {
    if (!it->is_string())
      return Fail(ctx, where + ": name", "expected a string, got " + JsonKind(*it));
    object.SetName(it->get<std::string>());
  }
  if (const auto it = node.find("tag"); it != node.end()) {
    if (!it->is_string())
      return Fail(ctx, where + ": tag", "expected a string, got " + JsonKind(*it));
    object.SetTag(it->get<std::string>());
  }
  if (const auto it = node.find("layer"); it != node.end()) {
    if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 31) {
      return Fail(ctx, where + ": layer", "expected a layer number 0 to 31, got " + JsonKind(*it));
    }
    object.SetLayer(it->get<int>());
  }
  if (const auto it = node.find("active"); it != node.end()) {
    ctx.location = where + ": active";
    if (!FieldCodec<bool>::Read(*it, active, ctx)) return false;
  }
  Transform& t = object.transform();
  if (const auto it = node.find("position"); it != node.end()) {
    glm::vec3 v = t.localPosition();
    ctx.location = where + ": position";
    if (!FieldCodec<glm::vec3>::Read(*it, v, ctx)) return false;
    t.SetLocalPosition(v);
  }
  if (const auto it = node.find("rotation"); it != node.end()) {
    glm::quat q = t.localRotation();
    ctx.location = where + ": rotation";
    if (!FieldCodec<glm::quat>::Read(*it, q, ctx)) return false;
    t.SetLocalRotation(q);
  }
  if (const auto it = node.find("scale"); it != node.end()) {
    glm::vec3 v = t.localScale();
    ctx.location = where + ": scale";
    if (!FieldCodec<glm::vec3>::Read(*it, v, ctx)) return false;
    t.SetLocalScale(v);
  }
  ctx.location.clear();

  if (const auto it = node.find("components"); it != node.end()) {
    if (!AddComponents(object, *it, where, ctx)) return false;
  }
  if (const auto it = node.find("children"); it != node.end()) {
    if (!it->is_array())
      return Fail(ctx, where + ": children", "expected a list, got " + JsonKind(*it));
    for (const nlohmann::json& childNode : *it) {
      std::string childName = "Object";
      if (childNode.is_object() && childNode.contains("name") && childNode["name"].is_string()) {
        childName = childNode["name"].get<std::string>();
      }
      SceneObject& child = _world.CreateObject(childName, &object.transform());
      bool childActive = true;
      if (!Fill(child, childNode, file, objectPath + "/" + childName, childActive, ctx))
        return false;
      child.SetActive(childActive);  // the tree is inactive: nothing wakes yet
    }
  }
  if (const auto it = node.find("override"); it != node.end()) {
    if (!ApplyOverrides(object, *it, where, ctx)) return false;
  }
  return true;
}

bool ObjectBuilder::AddComponents(SceneObject& object, const nlohmann::json& list,
                                  const std::string& where, ReadContext& ctx) {
  if (!list.is_array())
    return Fail(ctx, where + ": components", "expected a list, got " + JsonKind(list));
  for (const nlohmann::json& entry : list) {
    if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
      return Fail(ctx, where + ": components", "each component needs a \"type\" name");
    }
    const std::string typeName = entry["type"].get<std::string>();
    const TypeInfo* type = Registry::Get().Find(typeName);
    if (type == nullptr || type->kind != TypeKind::Component) {
      return Fail(ctx, where + ": " + typeName, "unknown component type '" + typeName + "'");
    }
    std::unique_ptr<Component> component(static_cast<Component*>(type->create()));
    nlohmann::json fields = entry;
    fields.erase("type");
    const std::string saved = ctx.location;
    ctx.location = where + ": " + typeName;
    ctx.object = &object;
    const bool ok = ReadFields(*type, component.get(), fields, ctx);
    ctx.object = nullptr;
    ctx.location = saved;
    if (!ok) return false;
    object.Attach(std::move(component));  // inactive tree: no Awake yet
  }
  return true;
}

bool ObjectBuilder::ApplyOverrides(SceneObject& object, const nlohmann::json& overrides,
                                   const std::string& where, ReadContext& ctx) {
  if (!overrides.is_object()) {
    return Fail(ctx, where + ": override", "expected an object, got " + JsonKind(overrides));
  }
  for (const auto& [key, fields] : overrides.items()) {
    const auto slash = key.rfind('/');
    const std::string path = slash == std::string::npos ? "" : key.substr(0, slash);
    const std::string typeName = slash == std::string::npos ? key : key.substr(slash + 1);
    SceneObject* target = Find(&object, path);
    if (target == nullptr)
      return Fail(ctx, where + ": override " + key, "no object at '" + path + "'");
    const TypeInfo* type = Registry::Get().Find(typeName);
    Component* component = type != nullptr ? FirstOfType(*target, *type) : nullptr;
    if (component == nullptr) {
      return Fail(ctx, where + ": override " + key, "no " + typeName + " component to override");
    }
    if (!fields.is_object()) {
      return Fail(ctx, where + ": override " + key,
                  "expected an object of fields, got " + JsonKind(fields));
    }
    const std::string saved = ctx.location;
    ctx.location = where + ": override " + key;
    ctx.object = target;
    const bool ok = ReadFields(*type, component, fields, ctx);
    ctx.object = nullptr;
    ctx.location = saved;
    if (!ok) return false;
  }
  return true;
}

Scene* ObjectBuilder::LoadScene(std::string_view path) {
  _error.clear();
  std::string error;
  const std::string file = AssetStore::NormalizePath(path, error);
  const nlohmann::json* doc = file.empty() ? nullptr : _assets.ReadJson(file, error);
  if (doc == nullptr) {
    _error = error;
    Log::Error(_error);
    return nullptr;
  }
  return LoadScene(*doc, file);
}

Scene* ObjectBuilder::LoadScene(const nlohmann::json& document, const std::string& file) {
  _error.clear();
  const nlohmann::json* doc = &document;
  auto refuse = [&](const std::string& message) -> Scene* {
    _error = message;
    Log::Error(_error);
    return nullptr;
  };
  if (!doc->is_object()) return refuse(file + ": expected an object with \"name\" and \"objects\"");
  for (const auto& [key, value] : doc->items()) {
    if (key != "name" && key != "buildIndex" && key != "objects") {
      return refuse(file + ": unknown key '" + key + "'");
    }
  }
  const auto name = doc->find("name");
  const auto buildIndex = doc->find("buildIndex");
  const auto objects = doc->find("objects");
  if (name == doc->end() || !name->is_string()) return refuse(file + ": name: expected a string");
  if (buildIndex != doc->end() && !buildIndex->is_number_integer()) {
    return refuse(file + ": buildIndex: expected a whole number");
  }
  if (objects == doc->end() || !objects->is_array())
    return refuse(file + ": objects: expected a list");

  Scene& scene = _world.CreateScene(name->get<std::string>(),
                                    buildIndex != doc->end() ? buildIndex->get<int>() : -1);
  _scene = &scene;
  ReadContext ctx;
  ctx.objects = this;
  ctx.assets = &_assets;
  ctx.scope = nullptr;  // paths start at the scene's roots
  std::vector<std::pair<SceneObject*, bool>> roots;
  bool ok = true;
  for (const nlohmann::json& node : *objects) {
    std::string rootName = "Object";
    if (node.is_object() && node.contains("name") && node["name"].is_string()) {
      rootName = node["name"].get<std::string>();
    }
    SceneObject& root = _world.CreateObject(rootName, scene);
    root.SetActive(false);
    bool active = true;
    roots.emplace_back(&root, true);
    SceneObject* savedScope = ctx.scope;
    if (!Fill(root, node, file, rootName, active, ctx)) {
      ok = false;
      break;
    }
    ctx.scope = savedScope;
    roots.back().second = active;
  }
  ok = ok && ctx.RunDeferred();
  _scene = nullptr;  // after the references: unscoped paths look among its roots
  if (!ok) {
    for (auto& [root, active] : roots)
      _world.DestroyNow(*root);
    _world.UnloadScene(scene);
    return refuse(ctx.error());
  }
  for (auto& [root, active] : roots)
    root->SetActive(active);
  return &scene;
}

}  // namespace engine
