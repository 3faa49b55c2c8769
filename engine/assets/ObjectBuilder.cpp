/*
 * Builds world objects from JSON nodes in two passes. The first walks the nodes and the templates
 * they name, adds up the objects they would make, and refuses the build if the sum or the nesting
 * is too large. The second creates inactive roots and fills them recursively, a template's content
 * going into the same object before the node's own keys. Faults gather in a shared read context
 * while reading goes on. References are resolved once the tree exists; then the roots are either
 * destroyed or given their wanted active state.
 */
#include "engine/assets/ObjectBuilder.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <typeindex>
#include <unordered_map>

#include "engine/assets/AssetStore.h"
#include "engine/assets/NameHint.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/fx/ModelLibrary.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// Views: every key of every node is checked, and a view compares its length first.
constexpr std::string_view kObjectKeys[] = {"template", "name",       "tag",      "layer",
                                            "active",   "position",   "rotation", "scale",
                                            "model",    "components", "children", "override"};

// Keep the list in step with the keys Fill reads: a key handled there but absent from the list
// would be reported as unknown and fail the build.
bool IsObjectKey(std::string_view key) {
  return std::find(std::begin(kObjectKeys), std::end(kObjectKeys), key) != std::end(kObjectKeys);
}

std::vector<std::string> ComponentTypeNames() {
  std::vector<std::string> names;
  for (const auto& type : Registry::Get().types()) {
    if (type->kind == TypeKind::Component) names.push_back(type->name);
  }
  return names;
}

// Compares the exact runtime type, so a component of a class derived from the wanted one does not
// match. Of two components of the same type the first in the object's list is returned, so an
// override cannot reach the second.
Component* FirstOfType(SceneObject& object, const TypeInfo& type) {
  for (const auto& c : object.components()) {
    const Component& component = *c;
    if (std::type_index(typeid(component)) == type.cppType) return c.get();
  }
  return nullptr;
}

// Compares a with the room left above b before adding, because an unsigned sum would wrap round to
// a small number and pass the limit check.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace

// The count of one build. Counts saturate: ten templates nesting each other ten times over would
// overflow any integer.
struct ObjectBuilder::Expansion {
  struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view path) const {
      return std::hash<std::string_view>{}(path);
    }
  };
  // objects each template makes
  std::unordered_map<std::string, std::uint64_t, PathHash, std::equal_to<>> templates;
  std::vector<std::string> open;  // templates being counted: a cycle counts once, Fill names it
  std::uint64_t total = 0;        // objects of the file being built so far
  std::string where;              // the file's object at which the total passed the limit
  std::string tooDeep;            // the first template past the nesting limit
  std::string tooDeepWhere;       // the file's object whose templates nest too deep
};

// An object's path while counting, spelled out only for a fault: counting a big level would
// otherwise make a string per object.
struct ObjectBuilder::CountPath {
  // Both members are borrowed: a parent lives in a caller's stack frame, and the name points into
  // the JSON or a string that outlives the count. Do not keep a CountPath after the counting call
  // returns.
  const CountPath* parent = nullptr;
  std::string_view name;

  std::string Text() const {
    std::string text = parent != nullptr ? parent->Text() + "/" : std::string();
    text += name;
    return text;
  }
};

// Returns how many objects one instance of the template makes, its root included. Results are
// cached by canonical path, so a template used a thousand times is walked once. A cycle, a chain
// that is too deep or an unreadable file counts as 1 and is not cached.
std::uint64_t ObjectBuilder::CountTemplate(const std::string& path, Expansion& expansion) {
  if (const auto it = expansion.templates.find(path); it != expansion.templates.end())
    return it->second;
  if (std::find(expansion.open.begin(), expansion.open.end(), path) != expansion.open.end())
    return 1;
  // With the limit at 32, 32 open templates are accepted and the 33rd is the one recorded.
  if (expansion.open.size() >= kMaxTemplateNesting) {
    // Counting and building both recurse through the chain: it is refused before either runs.
    if (expansion.tooDeep.empty()) expansion.tooDeep = path;
    return 1;
  }
  std::string error;
  const nlohmann::json* node = _assets.ReadJson(path, error);
  if (node == nullptr) return 1;  // the build names the fault
  expansion.open.push_back(path);
  Expansion inner;  // a template's own count; only the built file's objects are named
  // The cache and the open stack are lent to the inner count and swapped back afterwards, so both
  // stay shared through the recursion without copying, while the total and the fault places start
  // fresh.
  inner.templates.swap(expansion.templates);
  inner.open.swap(expansion.open);
  const std::uint64_t count = CountObjects(*node, path, CountPath{}, inner);
  expansion.templates.swap(inner.templates);
  expansion.open.swap(inner.open);
  expansion.open.pop_back();
  // Only the template's name is passed outwards. CountObjects sets the place at each level, so the
  // one finally reported is an object of the file being built.
  if (expansion.tooDeep.empty()) expansion.tooDeep = inner.tooDeep;
  expansion.templates.emplace(path, count);
  return count;
}

// Adds the node and everything below it to the running total and also returns that sum, which
// CountTemplate caches. A node whose template makes 5 objects, with two plain children, adds 5, 1
// and 1 and returns 7. A child that Fill will merge into a model node is counted all the same.
std::uint64_t ObjectBuilder::CountObjects(const nlohmann::json& node, const std::string& file,
                                          const CountPath& objectPath, Expansion& expansion) {
  if (!node.is_object()) return 1;
  std::uint64_t count = 1;
  if (const auto it = node.find("template"); it != node.end() && it->is_string()) {
    const std::string& written = it->get_ref<const std::string&>();
    if (const auto known = expansion.templates.find(written); known != expansion.templates.end()) {
      count = known->second;  // a stored path is canonical already
    } else {
      std::string error;
      const std::string path = AssetStore::NormalizePath(written, error);
      if (!path.empty()) count = CountTemplate(path, expansion);  // its root is this object
    }
    if (!expansion.tooDeep.empty() && expansion.tooDeepWhere.empty())
      expansion.tooDeepWhere = file + ": " + objectPath.Text();
  }
  if (const auto it = node.find("model"); it != node.end() && it->is_string()) {
    std::string error;  // Fill names the fault
    if (const ImportedModel* model =
            _world.Service<ModelLibrary>().Load(it->get<std::string>(), error))
      count = SaturatingAdd(count, model->nodes.size());
  }
  // Notes the side of the limit before adding, so that only the crossing sets where. With 49,990
  // counted, a node worth 20 brings 50,010 and is named; later nodes are not.
  const bool passedBefore = expansion.total > kMaxObjects;
  expansion.total = SaturatingAdd(expansion.total, count);
  if (!passedBefore && expansion.total > kMaxObjects)
    expansion.where = file + ": " + objectPath.Text();
  if (const auto it = node.find("children"); it != node.end() && it->is_array()) {
    for (const nlohmann::json& child : *it) {
      const auto name = child.is_object() ? child.find("name") : child.end();
      const CountPath childPath{&objectPath,
                                child.is_object() && name != child.end() && name->is_string()
                                    ? std::string_view(name->get_ref<const std::string&>())
                                    : std::string_view("Object")};
      // The recursive call has already added the child to expansion.total; count is raised only
      // for the return value.
      count = SaturatingAdd(count, CountObjects(child, file, childPath, expansion));
    }
  }
  return count;
}

bool ObjectBuilder::RefuseOversized(const Expansion& expansion) {
  // Checked before the total, because a chain cut off at the limit was counted as 1 and the total
  // may then be too low.
  if (!expansion.tooDeep.empty()) {
    _faults = {{expansion.tooDeepWhere, "templates nest more than " +
                                            std::to_string(kMaxTemplateNesting) + " deep (" +
                                            expansion.tooDeep + " is one too many)"}};
    _error = _faults.front().Text();
    Log::Error(_error);
    return true;
  }
  if (expansion.total <= kMaxObjects) return false;
  const bool saturated = expansion.total == std::numeric_limits<std::uint64_t>::max();
  _faults = {{expansion.where, "expands to " + std::string(saturated ? "more than " : "") +
                                   std::to_string(expansion.total) + " objects; at most " +
                                   std::to_string(kMaxObjects) + " are allowed"}};
  _error = _faults.front().Text();
  Log::Error(_error);
  return true;
}

// Reports a message at a given place without disturbing the context's current location. The result
// is always false, so a caller can write ok = Fail(...) and carry on to gather further faults.
bool ObjectBuilder::Fail(ReadContext& ctx, const std::string& where, const std::string& message) {
  const std::string saved = ctx.location;
  ctx.location = where;
  ctx.Fail(message);
  ctx.location = saved;
  return false;
}

// With a scope, an empty path or "." is the scope itself and other paths are looked up below it.
// Without one, the first part must name a root of the scene being loaded: Level/Door/Handle looks
// for Door/Handle below Level. Outside a scene load an unscoped path gives nullptr.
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
    // Roots may share a name, so a miss under one lets the next be tried.
    if (found != nullptr) return &found->sceneObject();
  }
  return nullptr;
}

// Records a model's whole subtree, and the parent of each object in it, so that Fill can tell
// model nodes from other children. The top node's parent is included, so the object must already
// hang under its holder.
void ObjectBuilder::MarkModelMade(SceneObject& object) {
  _modelMade.insert(&object);
  if (Transform* parent = object.transform().parent()) _modelParents.insert(&parent->sceneObject());
  for (Transform* child : object.transform().children())
    MarkModelMade(child->sceneObject());
}

// Counts, creates an inactive root, fills it, resolves the deferred references, then either
// destroys the root or places and activates it. Success is judged by ctx.failed() and not by
// Fill's result, so that faults from the deferred work count too.
SceneObject* ObjectBuilder::Build(const nlohmann::json& node, std::string_view file,
                                  Transform* parent, const Placement& placement) {
  _modelMade.clear();
  _modelParents.clear();
  _error.clear();
  _faults.clear();
  ReadContext ctx;
  ctx.objects = this;
  ctx.assets = &_assets;
  const std::string fileName(file);
  const std::string name = node.is_object() && node.contains("name") && node["name"].is_string()
                               ? node["name"].get<std::string>()
                               : "Object";
  Expansion expansion;
  CountObjects(node, fileName, CountPath{nullptr, name}, expansion);
  // Comes before CreateObject, so a refusal leaves nothing to undo in the world.
  if (RefuseOversized(expansion)) return nullptr;
  SceneObject& root =
      parent != nullptr ? _world.CreateObject(name, parent) : _world.CreateObject(name);
  root.SetActive(false);  // nothing wakes before the whole tree is read
  ctx.scope = &root;
  bool active = true;
  Fill(root, node, fileName, name, active, ctx);
  // Waits until the tree is complete, as a field may refer to an object that comes later in the
  // file.
  ctx.RunDeferred();
  _modelMade.clear();
  _modelParents.clear();
  if (ctx.failed()) {
    _error = ctx.error();
    _faults = ctx.faults();
    Log::Error(_error);
    _world.DestroyNow(root);
    return nullptr;
  }
  // The caller's placement is applied last and so wins over a position or rotation from the node
  // or its template.
  if (placement.localPosition) root.transform().SetLocalPosition(*placement.localPosition);
  if (placement.localRotation) root.transform().SetLocalRotation(*placement.localRotation);
  root.SetActive(active);
  return &root;
}

// Applies a node to an existing object in a fixed order: template, plain keys, model, components,
// children, overrides. Own keys thus replace the template's values, children can extend model
// nodes, and overrides reach whatever was made before them. The wanted active state goes out
// through active, since setting it on a root here would wake the tree too early. A fault makes the
// result false but the remaining keys are still read.
bool ObjectBuilder::Fill(SceneObject& object, const nlohmann::json& node, const std::string& file,
                         const std::string& objectPath, bool& active, ReadContext& ctx) {
  const std::string where = file + ": " + objectPath;
  if (!node.is_object()) return Fail(ctx, where, "expected an object, got " + JsonKind(node));
  bool ok = true;
  for (const auto& [key, value] : node.items()) {
    if (!IsObjectKey(key)) {
      const std::vector<std::string> known(std::begin(kObjectKeys), std::end(kObjectKeys));
      ok = Fail(ctx, where, "unknown key '" + key + "'" + DidYouMean(key, known));
    }
  }
  // The overrides name objects and components inside the template: without it they would only
  // add faults that are not the file's.
  bool templateRead = true;

  // A template instance: the template's root fills this object, then this node's keys apply.
  if (const auto it = node.find("template"); it != node.end()) {
    templateRead = false;
    std::string error;
    const std::string path =
        it->is_string() ? AssetStore::NormalizePath(it->get_ref<const std::string&>(), error) : "";
    const nlohmann::json* templateNode = nullptr;
    if (!it->is_string()) {
      ok = Fail(ctx, where + ": template", "expected a path, got " + JsonKind(*it));
    } else if (path.empty()) {
      ok = Fail(ctx, where + ": template", error);
    } else if (std::find(_templateStack.begin(), _templateStack.end(), path) !=
               _templateStack.end()) {
      std::string cycle;
      for (const std::string& t : _templateStack)
        cycle += t + " -> ";
      ok = Fail(ctx, where + ": template", "templates include each other: " + cycle + path);
    } else if ((templateNode = _assets.ReadJson(path, error)) == nullptr) {
      ok = Fail(ctx, where + ": template", error);
    }
    if (templateNode != nullptr) {
      templateRead = true;
      _templateStack.push_back(path);
      SceneObject* outerScope = ctx.scope;
      ctx.scope = &object;  // paths inside the template start at its root
      // Faults inside the template are reported under its own file and root name; an unnamed
      // template falls back on the object's current name.
      std::string templateRoot = object.name();
      if (templateNode->is_object() && templateNode->contains("name") &&
          (*templateNode)["name"].is_string()) {
        templateRoot = (*templateNode)["name"].get<std::string>();
      }
      // Fill stands left of && so that it runs even when ok is already false. The same active is
      // passed on, so a template's value holds unless this node has its own key.
      ok = Fill(object, *templateNode, path, templateRoot, active, ctx) && ok;
      ctx.scope = outerScope;
      _templateStack.pop_back();
    }
  }

  if (const auto it = node.find("name"); it != node.end()) {
    if (it->is_string()) {
      // Needed even though the object was created with this name, because a template may have
      // renamed it in the meantime.
      object.SetName(it->get<std::string>());
    } else {
      ok = Fail(ctx, where + ": name", "expected a string, got " + JsonKind(*it));
    }
  }
  if (const auto it = node.find("tag"); it != node.end()) {
    if (it->is_string()) {
      object.SetTag(it->get<std::string>());
    } else {
      ok = Fail(ctx, where + ": tag", "expected a string, got " + JsonKind(*it));
    }
  }
  if (const auto it = node.find("layer"); it != node.end()) {
    // Read as 64 bits for the range check, so a huge number cannot be cut down to a valid layer by
    // the conversion to int. 3.0 is refused, being a floating-point number.
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0 && it->get<std::int64_t>() <= 31) {
      object.SetLayer(it->get<int>());
    } else {
      ok = Fail(ctx, where + ": layer", "expected a layer number 0 to 31, got " + JsonKind(*it));
    }
  }
  if (const auto it = node.find("active"); it != node.end()) {
    ctx.location.assign(where).append(": active");
    ok = FieldCodec<bool>::Read(*it, active, ctx) && ok;
  }
  Transform& t = object.transform();
  if (const auto it = node.find("position"); it != node.end()) {
    // Starts from the value the transform has now, perhaps a template's, and is written back only
    // after a successful read.
    glm::vec3 v = t.localPosition();
    ctx.location.assign(where).append(": position");
    if (FieldCodec<glm::vec3>::Read(*it, v, ctx)) {
      t.SetLocalPosition(v);
    } else {
      ok = false;
    }
  }
  if (const auto it = node.find("rotation"); it != node.end()) {
    glm::quat q = t.localRotation();
    ctx.location.assign(where).append(": rotation");
    if (FieldCodec<glm::quat>::Read(*it, q, ctx)) {
      t.SetLocalRotation(q);
    } else {
      ok = false;
    }
  }
  if (const auto it = node.find("scale"); it != node.end()) {
    glm::vec3 v = t.localScale();
    ctx.location.assign(where).append(": scale");
    if (FieldCodec<glm::vec3>::Read(*it, v, ctx)) {
      t.SetLocalScale(v);
    } else {
      ok = false;
    }
  }
  ctx.location.clear();

  if (const auto it = node.find("model"); it != node.end()) {
    std::string error;
    const ImportedModel* model =
        it->is_string() ? _world.Service<ModelLibrary>().Load(it->get<std::string>(), error)
                        : nullptr;
    if (!it->is_string()) {
      ok = Fail(ctx, where + ": model", "expected the path of a .glb file, got " + JsonKind(*it));
    } else if (model == nullptr) {
      ok = Fail(ctx, where + ": model", error);
    } else {
      // The marks must be set before the children loop below, which uses them to find the nodes to
      // merge into.
      for (SceneObject* root :
           _world.Service<ModelLibrary>().Instantiate(*model, object.transform()))
        MarkModelMade(*root);
    }
  }
  if (const auto it = node.find("components"); it != node.end()) {
    ok = AddComponents(object, *it, where, ctx) && ok;
  }
  if (const auto it = node.find("children"); it != node.end()) {
    if (!it->is_array()) {
      ok = Fail(ctx, where + ": children", "expected a list, got " + JsonKind(*it));
    } else {
      for (const nlohmann::json& childNode : *it) {
        std::string childName = "Object";
        if (childNode.is_object() && childNode.contains("name") && childNode["name"].is_string()) {
          childName = childNode["name"].get<std::string>();
        }
        // A child named as a node of the object's model adds to that node. Only objects holding
        // model nodes are searched: a level root's thousands of children would make it quadratic.
        SceneObject* modelNode = nullptr;
        if (_modelParents.count(&object) != 0) {
          // The search has no break, so of several model nodes with the same name the last one is
          // used. A child made by a template's own list is not matched, and a further object is
          // made beside it.
          for (Transform* existing : object.transform().children()) {
            if (existing->sceneObject().name() == childName &&
                _modelMade.count(&existing->sceneObject()) != 0)
              modelNode = &existing->sceneObject();
          }
        }
        SceneObject& child =
            modelNode != nullptr ? *modelNode : _world.CreateObject(childName, &object.transform());
        bool childActive = true;
        ok = Fill(child, childNode, file, objectPath + "/" + childName, childActive, ctx) && ok;
        child.SetActive(childActive);  // the tree is inactive: nothing wakes yet
      }
    }
  }
  if (const auto it = node.find("override"); it != node.end() && templateRead) {
    ok = ApplyOverrides(object, *it, where, ctx) && ok;
  }
  return ok;
}

// Creates and reads one component per entry. A bad entry is reported and skipped, so the rest of
// the list is still checked.
bool ObjectBuilder::AddComponents(SceneObject& object, const nlohmann::json& list,
                                  const std::string& where, ReadContext& ctx) {
  if (!list.is_array())
    return Fail(ctx, where + ": components", "expected a list, got " + JsonKind(list));
  bool ok = true;
  for (const nlohmann::json& entry : list) {
    if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
      ok = Fail(ctx, where + ": components", "each component needs a \"type\" name");
      continue;
    }
    const std::string& typeName = entry["type"].get_ref<const std::string&>();
    const TypeInfo* type = Registry::Get().Find(typeName);
    // This test also guards the static_cast below, which does not itself check that create() made
    // a component.
    if (type == nullptr || type->kind != TypeKind::Component) {
      ok = Fail(
          ctx, where + ": " + typeName,
          "unknown component type '" + typeName + "'" + DidYouMean(typeName, ComponentTypeNames()));
      continue;
    }
    std::unique_ptr<Component> component(static_cast<Component*>(type->create()));
    const std::string saved = ctx.location;
    ctx.location.assign(where).append(": ").append(typeName);
    ctx.object = &object;
    ok = ReadFields(*type, component.get(), entry, ctx, "type") && ok;
    ctx.object = nullptr;
    ctx.location = saved;
    // Attached even when refused: its deferred references point into it until the build ends.
    object.Attach(std::move(component));  // inactive tree: no Awake yet
  }
  return ok;
}

// A key is an object path and a component type, split at the last slash: Label/TextLabel gives
// Label and TextLabel, A/B/TextLabel gives A/B and TextLabel. A key without a slash has an empty
// path, which Find resolves to the object itself.
bool ObjectBuilder::ApplyOverrides(SceneObject& object, const nlohmann::json& overrides,
                                   const std::string& where, ReadContext& ctx) {
  if (!overrides.is_object()) {
    return Fail(ctx, where + ": override", "expected an object, got " + JsonKind(overrides));
  }
  bool ok = true;
  for (const auto& [key, fields] : overrides.items()) {
    const auto slash = key.rfind('/');
    const std::string path = slash == std::string::npos ? "" : key.substr(0, slash);
    const std::string typeName = slash == std::string::npos ? key : key.substr(slash + 1);
    SceneObject* target = Find(&object, path);
    if (target == nullptr) {
      ok = Fail(ctx, where + ": override " + key, "no object at '" + path + "'");
      continue;
    }
    const TypeInfo* type = Registry::Get().Find(typeName);
    Component* component = type != nullptr ? FirstOfType(*target, *type) : nullptr;
    if (component == nullptr) {
      // The hint is drawn from what the target holds, as a registered type that is absent there
      // would be no help.
      std::vector<std::string> present;  // the components the target has
      for (const auto& c : target->components()) {
        const Component& existing = *c;
        if (const TypeInfo* info = Registry::Get().Find(std::type_index(typeid(existing))))
          present.push_back(info->name);
      }
      ok = Fail(ctx, where + ": override " + key,
                "no " + typeName + " component to override" + DidYouMean(typeName, present));
      continue;
    }
    if (!fields.is_object()) {
      ok = Fail(ctx, where + ": override " + key,
                "expected an object of fields, got " + JsonKind(fields));
      continue;
    }
    const std::string saved = ctx.location;
    ctx.location = where + ": override " + key;
    ctx.object = target;
    ok = ReadFields(*type, component, fields, ctx) && ok;
    ctx.object = nullptr;
    ctx.location = saved;
  }
  return ok;
}

// Resolves and reads the file, then hands the document to the other overload. A bad path and an
// unreadable file share one exit, with error set by whichever step failed.
Scene* ObjectBuilder::LoadScene(std::string_view path) {
  _error.clear();
  _faults.clear();
  std::string error;
  const std::string file = AssetStore::NormalizePath(path, error);
  const nlohmann::json* doc = file.empty() ? nullptr : _assets.ReadJson(file, error);
  if (doc == nullptr) {
    _error = error;
    _faults = {{"", error}};
    Log::Error(_error);
    return nullptr;
  }
  return LoadScene(*doc, file);
}

// Checks the top-level keys, counts, then creates. All roots are filled before any is activated,
// so a reference may cross from one root to another, and a fault in the last root still undoes the
// first.
Scene* ObjectBuilder::LoadScene(const nlohmann::json& document, const std::string& file) {
  _modelMade.clear();
  _modelParents.clear();
  _error.clear();
  _faults.clear();
  const nlohmann::json* doc = &document;
  // Takes the first fault as the error line, so _faults must hold at least one before this is
  // called.
  auto refuse = [&]() -> Scene* {
    _error = _faults.front().Text();
    Log::Error(_error);
    return nullptr;
  };
  if (!doc->is_object()) {
    _faults.push_back({file, "expected an object with \"name\" and \"objects\""});
    return refuse();
  }
  for (const auto& [key, value] : doc->items()) {
    if (key != "name" && key != "buildIndex" && key != "objects") {
      _faults.push_back(
          {file, "unknown key '" + key + "'" + DidYouMean(key, {"name", "buildIndex", "objects"})});
    }
  }
  const auto name = doc->find("name");
  const auto buildIndex = doc->find("buildIndex");
  const auto objects = doc->find("objects");
  if (name == doc->end() || !name->is_string())
    _faults.push_back({file, "name: expected a string"});
  if (buildIndex != doc->end() && !buildIndex->is_number_integer()) {
    _faults.push_back({file, "buildIndex: expected a whole number"});
  }
  if (objects == doc->end() || !objects->is_array()) {
    _faults.push_back({file, "objects: expected a list"});
  }
  // Past this point name is a string and objects a list, which the code below takes for granted.
  if (!_faults.empty()) return refuse();
  // One Expansion serves all roots, so the limit holds for the whole file and a template shared
  // between roots is counted once.
  Expansion expansion;
  for (const nlohmann::json& node : *objects) {
    const auto rootName = node.is_object() ? node.find("name") : node.end();
    CountObjects(
        node, file,
        CountPath{nullptr, node.is_object() && rootName != node.end() && rootName->is_string()
                               ? std::string_view(rootName->get_ref<const std::string&>())
                               : std::string_view("Object")},
        expansion);
  }
  if (RefuseOversized(expansion)) return nullptr;

  Scene& scene = _world.CreateScene(name->get<std::string>(),
                                    buildIndex != doc->end() ? buildIndex->get<int>() : -1);
  _scene = &scene;
  ReadContext ctx;
  ctx.objects = this;
  ctx.assets = &_assets;
  ctx.scope = nullptr;  // paths start at the scene's roots
  std::vector<std::pair<SceneObject*, bool>> roots;
  for (const nlohmann::json& node : *objects) {
    std::string rootName = "Object";
    if (node.is_object() && node.contains("name") && node["name"].is_string()) {
      rootName = node["name"].get<std::string>();
    }
    SceneObject& root = _world.CreateObject(rootName, scene);
    root.SetActive(false);
    bool active = true;
    // The root is remembered with its wanted state, which Fill reports and the last loop applies.
    roots.emplace_back(&root, true);
    SceneObject* savedScope = ctx.scope;
    Fill(root, node, file, rootName, active, ctx);
    ctx.scope = savedScope;
    roots.back().second = active;
  }
  ctx.RunDeferred();
  _modelMade.clear();
  _modelParents.clear();
  _scene = nullptr;  // after the references: unscoped paths look among its roots
  if (ctx.failed()) {
    // The roots are destroyed before their scene is unloaded, and the faults are copied before
    // refuse() reads the first of them.
    for (auto& [root, active] : roots)
      _world.DestroyNow(*root);
    _world.UnloadScene(scene);
    _faults = ctx.faults();
    return refuse();
  }
  // Roots are activated one by one in file order; when the first wakes, the later ones are filled
  // but still inactive.
  for (auto& [root, active] : roots)
    root->SetActive(active);
  return &scene;
}

}  // namespace engine
