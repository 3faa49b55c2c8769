/*
 * Turns content-relative paths into parsed JSON and finished assets, keeping both in maps keyed by
 * canonical path. A load cleans the path, reads the file under a size cap, checks its nesting,
 * parses it and then builds either a template or a registered asset. Reading an asset's fields can
 * call back into Load for the assets they name, and _loading stops that recursion from going round
 * in a circle. Read-ahead fills the same JSON cache early, so a later build finds its templates
 * already parsed. Failures are not cached, so the next request tries the file again.
 */
#include "engine/assets/AssetStore.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Registry.h"
#include "engine/core/CappedRead.h"

namespace engine {
namespace {

// Content files are small; anything bigger is a mistake or an attack.
// nlohmann's parser is fine with depth, but deep values cost stack when copied and destroyed.
constexpr int kMaxDepth = 128;

// Measures depth on the raw text, before any JSON value exists that would be costly to destroy.
// Brackets inside strings don't count: {"a":["[["]} gives 2. Unbalanced brackets are not reported
// here but left to the parser.
int NestingDepth(const std::string& text) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

AssetStore::AssetStore(World& world) : _world(world), _root("content") {}

AssetStore::~AssetStore() = default;

// Emptying the caches destroys every document and asset handed out so far, so pointers from
// earlier ReadJson or Load calls must not be used afterwards.
void AssetStore::SetRoot(std::filesystem::path root) {
  _root = std::move(root);
  _json.clear();
  _assets.clear();
  _readAhead.clear();
}

// Rebuilds the path part by part, dropping empty and "." parts, so "a//b/" becomes "a/b" and one
// file gets one cache key. Any ".." is refused, even in "a/../b" where the result would stay
// inside the folder.
std::string AssetStore::NormalizePath(std::string_view path, std::string& error) {
  if (path.empty()) {
    error = "an empty content path";
    return {};
  }
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\\') {
      error = "content path '" + std::string(path) + "' has a forbidden character";
      return {};
    }
  }
  if (path.front() == '/') {
    error = "content path '" + std::string(path) + "' must be relative to the content folder";
    return {};
  }
  std::string out;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      error = "content path '" + std::string(path) + "' leaves the content folder";
      return {};
    }
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    // For the last part, end is the path's size, so this steps past it and ends the loop.
    start = end + 1;
  }
  if (out.empty()) error = "content path '" + std::string(path) + "' names no file";
  return out;
}

// Size is tested first, which also bounds the character scan for depth.
bool AssetStore::CheckJsonLimits(const std::string& text, const std::string& path,
                                 std::string& error) {
  if (text.size() > kMaxFileBytes) {
    error = path + ": is too large (" + std::to_string(text.size()) + " bytes)";
    return false;
  }
  if (NestingDepth(text) > kMaxDepth) {
    error = path + ": nests deeper than " + std::to_string(kMaxDepth) + " levels";
    return false;
  }
  return true;
}

bool AssetStore::ParseJson(const std::string& text, const std::string& path, nlohmann::json& out,
                           std::string& error) {
  if (!CheckJsonLimits(text, path, error)) return false;
  try {
    out = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {  // syntax, and numbers too large to hold
    error = path + ": is not valid JSON (" + e.what() + ")";
    return false;
  }
  return true;
}

// The returned pointer stays valid while the map grows, because each document has its own heap
// allocation. It lasts until SetRoot or the store's destruction.
const nlohmann::json* AssetStore::ReadJson(std::string_view rawPath, std::string& error) {
  if (const auto it = _json.find(rawPath); it != _json.end()) return it->second.get();
  const std::string path = NormalizePath(rawPath, error);
  if (path.empty()) return nullptr;
  if (const auto it = _json.find(path); it != _json.end()) return it->second.get();

  std::string text;
  std::string why;
  if (!ReadCapped(_root / path, kMaxFileBytes, text, why)) {
    error = path + ": " + why;
    return nullptr;
  }
  auto doc = std::make_unique<nlohmann::json>();
  if (!ParseJson(text, path, *doc, error)) return nullptr;
  const nlohmann::json* result = doc.get();
  _json.emplace(path, std::move(doc));
  return result;
}

// Walks the node and its "children" recursively. Bad template paths are dropped here along with
// their error text, and files already parsed or already waiting are not queued twice.
void AssetStore::QueueReadAhead(const nlohmann::json& node) {
  if (!node.is_object()) return;
  if (const auto it = node.find("template"); it != node.end() && it->is_string()) {
    std::string error;
    std::string path = NormalizePath(it->get_ref<const std::string&>(), error);
    if (!path.empty() && !_json.contains(path) &&
        std::find(_readAhead.begin(), _readAhead.end(), path) == _readAhead.end())
      _readAhead.push_back(std::move(path));
  }
  if (const auto it = node.find("children"); it != node.end() && it->is_array()) {
    for (const nlohmann::json& child : *it)
      QueueReadAhead(child);
  }
}

bool AssetStore::ReadAhead() {
  while (!_readAhead.empty()) {
    const std::string path = std::move(_readAhead.back());
    _readAhead.pop_back();
    // A build may have read this file since it was queued; skipping it does not use up the call's
    // one parse.
    if (_json.contains(path)) continue;
    std::string error;
    // ReadJson caches the document before its templates are queued, so a template that names
    // itself, directly or through others, is not queued again.
    if (const nlohmann::json* doc = ReadJson(path, error)) QueueReadAhead(*doc);
    return true;
  }
  return false;
}

// The type must match exactly: a cached asset of a derived class is refused too. On a cache hit by
// the raw path, the local path stays empty, which is why messages there use the stored key.
const Asset* AssetStore::Load(std::string_view rawPath, std::type_index type, std::string& error) {
  auto found = _assets.find(rawPath);
  std::string path;
  if (found == _assets.end()) {
    path = NormalizePath(rawPath, error);
    if (path.empty()) return nullptr;
    found = _assets.find(path);
  }
  const TypeInfo* wanted = Registry::Get().Find(type);
  const bool wantsTemplate = type == std::type_index(typeid(ObjectTemplate));
  if (found != _assets.end()) {
    const Asset& asset = *found->second;
    if (std::type_index(typeid(asset)) != type) {
      error = found->first + ": is not a " + (wanted != nullptr ? wanted->name : "template");
      return nullptr;
    }
    return &asset;
  }
  // With a.json naming b.json and b.json naming a.json, the second request for a.json arrives
  // while its first load is still reading fields, and ends here instead of recursing without end.
  if (_loading.count(path) != 0) {
    error = path + ": assets name each other in a cycle";
    return nullptr;
  }
  const nlohmann::json* doc = ReadJson(path, error);
  if (doc == nullptr) return nullptr;
  if (!doc->is_object()) {
    error = path + ": expected an object, got " + JsonKind(*doc);
    return nullptr;
  }

  std::unique_ptr<Asset> asset;
  if (wantsTemplate) {
    asset = std::make_unique<ObjectTemplate>(*doc);
  } else {
    if (wanted == nullptr || wanted->kind != TypeKind::Asset) {
      error = path + ": the asset type asked for is not registered";
      return nullptr;
    }
    const auto typeIt = doc->find("type");
    if (typeIt == doc->end() || !typeIt->is_string() ||
        typeIt->get<std::string>() != wanted->name) {
      error = path + ": type: expected \"" + wanted->name + "\"";
      return nullptr;
    }
    // The asset is owned locally until its fields have been read, so a failed read frees it and
    // nothing half-filled enters the cache.
    asset.reset(static_cast<Asset*>(wanted->create()));
    ReadContext ctx;
    ctx.assets = this;
    ctx.location = path + ": " + wanted->name;
    _loading[path] = 1;
    const bool ok = ReadFields(*wanted, asset.get(), *doc, ctx, "type");
    // Removed on failure as well, or a later attempt would be mistaken for a cycle.
    _loading.erase(path);
    if (!ok) {
      error = ctx.error();
      return nullptr;
    }
  }
  asset->_path = path;
  // "levels/a.json" gives the name "a".
  asset->_name = std::filesystem::path(path).stem().string();
  const Asset* result = asset.get();
  _assets.emplace(path, std::move(asset));
  return result;
}

}  // namespace engine
