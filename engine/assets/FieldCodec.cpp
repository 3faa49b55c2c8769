/*
 * Holds the parts of field reading that need no template parameter, called by the codecs in the
 * header. Each reader checks the JSON value, records a fault in the ReadContext when it doesn't
 * fit, and signals failure by false or null, so callers just pass that on. Object paths are
 * resolved from deferred fixups, while assets are loaded at once through the context's store.
 */
#include "engine/assets/FieldCodec.h"

#include <cstdlib>

#include "engine/assets/AssetStore.h"

namespace engine {

// Describes a value for the "got ..." end of a fault. Scalars show their value, while lists and
// objects are only named, which keeps the line short.
std::string JsonKind(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::string:
      return "the string " + value.dump();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "the number " + value.dump();
    case nlohmann::json::value_t::array:
      return "a list";
    case nlohmann::json::value_t::object:
      return "an object";
    default:
      return "an unreadable value";
  }
}

namespace detail {

std::string ValueList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names)
    list += (list.empty() ? "; valid values: " : ", ") + name;
  return list;
}

// Writes to out as it goes, so a fault in the third number leaves the first two written. Callers
// pass a local buffer and copy it only on success.
bool ReadFloats(const nlohmann::json& j, float* out, int minCount, int maxCount, ReadContext& ctx) {
  const auto count = static_cast<int>(j.is_array() ? j.size() : 0);
  if (!j.is_array() || count < minCount || count > maxCount) {
    const std::string wanted = minCount == maxCount
                                   ? std::to_string(minCount)
                                   : std::to_string(minCount) + " to " + std::to_string(maxCount);
    return ctx.Fail("expected a list of " + wanted + " numbers, got " + JsonKind(j));
  }
  for (int i = 0; i < count; ++i) {
    const nlohmann::json& item = j[static_cast<std::size_t>(i)];
    if (!item.is_number()) return ctx.Fail("expected numbers, got " + JsonKind(item));
    const double v = item.get<double>();
    // Checked as a double before narrowing; the bound lies just under the largest float, so the
    // cast stays finite.
    if (!std::isfinite(v) || std::abs(v) > 3.0e38)
      return ctx.Fail("number " + item.dump() + " is out of range");
    out[i] = static_cast<float>(v);
  }
  return true;
}

// The value must be a list or a string, since anything else would make the string read below
// throw. Alpha is 1 when not given.
bool ReadColour(const nlohmann::json& j, glm::vec4& out, ReadContext& ctx) {
  if (j.is_array()) {
    glm::vec4 c(0, 0, 0, 1);
    if (!ReadFloats(j, &c[0], 3, 4, ctx)) return false;
    out = c;
    return true;
  }
  const std::string text = j.get<std::string>();
  const bool shapeOk = (text.size() == 7 || text.size() == 9) && text[0] == '#' &&
                       text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
  if (!shapeOk)
    return ctx.Fail("expected a colour like \"#RRGGBB\" or \"#RRGGBBAA\", got " + JsonKind(j));
  glm::vec4 c(0, 0, 0, 1);
  // Each step takes two hex digits after the '#': "#FF8000" gives 255, 128 and 0, stored as 1,
  // about 0.502 and 0.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const long byte = std::strtol(text.substr(1 + i, 2).c_str(), nullptr, 16);
    c[static_cast<glm::length_t>(i / 2)] = static_cast<float>(byte) / 255.0f;
  }
  out = c;
  return true;
}

// Walks up the parents, putting each name in front, so the topmost object's name comes first.
std::string PathOf(const SceneObject& object) {
  std::string path = object.name();
  for (const Transform* t = object.transform().parent(); t != nullptr; t = t->parent()) {
    path = t->sceneObject().name() + "/" + path;
  }
  return path;
}

// Records the fault itself, so a fixup that gets null only has to return false.
SceneObject* ResolveObject(ReadContext& ctx, const std::string& path) {
  SceneObject* object = ctx.objects != nullptr ? ctx.objects->Find(ctx.scope, path) : nullptr;
  if (object == nullptr) ctx.Fail("no object at '" + path + "'");
  return object;
}

const Asset* LoadAsset(ReadContext& ctx, const std::string& path, const std::type_info& type) {
  if (ctx.assets == nullptr) {
    ctx.Fail("assets cannot be named here ('" + path + "')");
    return nullptr;
  }
  std::string error;
  const Asset* asset = ctx.assets->Load(path, std::type_index(type), error);
  // Fail puts the field's location before the store's message, so a fault in a nested asset shows
  // which field led to it.
  if (asset == nullptr) ctx.Fail(error);
  return asset;
}

}  // namespace detail
}  // namespace engine
