/*
 * Holds a material's state as small lists of (property id, value) slots beside a pointer to a
 * shared shader. A setter checks the id and the kind against the shader, then overwrites or
 * appends a slot and takes a fresh version through Touch; a refused set leaves both alone. Getters
 * look in the slots first, so a stored value hides the shader's default. Files name properties
 * instead of using ids: the codecs turn JSON into MaterialValues and back, while GetValues and
 * SetValues move those lists out of and into the slots.
 */
#include "engine/fx/Material.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>
#include <unordered_map>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/core/detail/Serial.h"

namespace engine {
namespace {

// Gives the singular word used in error messages and codec type names. The switch has no default,
// so compilers that check enum switches can point out a kind added later without a case here.
const char* KindName(ShaderPropertyKind kind) {
  switch (kind) {
    case ShaderPropertyKind::Color:
      return "colour";
    case ShaderPropertyKind::Float:
      return "float";
    case ShaderPropertyKind::Texture:
      return "texture";
    case ShaderPropertyKind::Vector:
      return "vector";
    case ShaderPropertyKind::Matrix:
      return "matrix";
  }
  return "?";
}

/// The file group a kind's values are listed in.
const char* GroupName(ShaderPropertyKind kind) {
  switch (kind) {
    case ShaderPropertyKind::Color:
      return "colors";
    case ShaderPropertyKind::Float:
      return "floats";
    case ShaderPropertyKind::Texture:
      return "textures";
    case ShaderPropertyKind::Vector:
      return "vectors";
    case ShaderPropertyKind::Matrix:
      return "matrices";
  }
  return "?";
}

// Colours and vectors share the _vectors slots and defaultVector, so the checks on setting and
// reading treat the two kinds as interchangeable.
bool IsVec4Kind(ShaderPropertyKind kind) {
  return kind == ShaderPropertyKind::Color || kind == ShaderPropertyKind::Vector;
}

// Linear search by id, returning end() when the id has no slot. The const overload below exists
// because const getters need a const_iterator.
template <class T>
auto FindSlot(std::vector<std::pair<int, T>>& slots, int id) {
  return std::find_if(slots.begin(), slots.end(), [id](const auto& s) { return s.first == id; });
}
template <class T>
auto FindSlot(const std::vector<std::pair<int, T>>& slots, int id) {
  return std::find_if(slots.begin(), slots.end(), [id](const auto& s) { return s.first == id; });
}

// Checks only in builds with assertions on; with NDEBUG the call does nothing, and the cast to
// void keeps the parameter counted as used.
void AssertId(int id) {
  assert(Shader::IsValidID(id) && "not a property id: get one from Material::PropertyToID(name)");
  (void)id;
}

}  // namespace

Material::Material()
    : _shader(&Shader::Default()),
      _version(detail::NextSerial()),
      _uniqueId(detail::NextSerial()) {}

// Delegating to the default constructor first means _shader already points at the default shader
// when the lookup fails, so the error line can name it.
Material::Material(std::string_view shaderName) : Material() {
  if (const Shader* shader = Shader::Find(shaderName)) {
    _shader = shader;
  } else {
    Log::Error("Material: unknown shader '" + std::string(shaderName) + "'; using " +
               _shader->name);
  }
}

// Copies everything except the two serials. The copy draws its own, so anything cached or grouped
// by version or uniqueId keeps the two materials apart even while their values are equal.
Material::Material(const Material& other)
    : Asset(other),
      _shader(other._shader),
      _floats(other._floats),
      _vectors(other._vectors),
      _textures(other._textures),
      _matrices(other._matrices),
      _keywords(other._keywords),
      _renderQueue(other._renderQueue),
      _version(detail::NextSerial()),
      _uniqueId(detail::NextSerial()) {}

// Takes over the values but keeps this object's _uniqueId, since it is still the same material;
// only the version moves on. Self-assignment returns before Touch, so the version then stays as it
// was.
Material& Material::operator=(const Material& other) {
  if (this == &other) return *this;
  Asset::operator=(other);
  _shader = other._shader;
  _floats = other._floats;
  _vectors = other._vectors;
  _textures = other._textures;
  _matrices = other._matrices;
  _keywords = other._keywords;
  _renderQueue = other._renderQueue;
  Touch();
  return *this;
}

// The shader, queue and keywords are bound straight to their members, so a queue from a file skips
// the range check in SetRenderQueue; renderQueue() deals with that on reading. The five value
// groups go through SetValues and therefore through the checked setters.
void Material::RegisterFields(TypeBuilder<Material>& t) {
  t.Field("shader", &Material::_shader)
      .Field("renderQueue", &Material::_renderQueue)
      .Field("keywords", &Material::_keywords)
      .Property("colors", &Material::GetValues<ShaderPropertyKind::Color>,
                &Material::SetValues<ShaderPropertyKind::Color>)
      .Property("floats", &Material::GetValues<ShaderPropertyKind::Float>,
                &Material::SetValues<ShaderPropertyKind::Float>)
      .Property("textures", &Material::GetValues<ShaderPropertyKind::Texture>,
                &Material::SetValues<ShaderPropertyKind::Texture>)
      .Property("vectors", &Material::GetValues<ShaderPropertyKind::Vector>,
                &Material::SetValues<ShaderPropertyKind::Vector>)
      .Property("matrices", &Material::GetValues<ShaderPropertyKind::Matrix>,
                &Material::SetValues<ShaderPropertyKind::Matrix>);
}

// The name is looked up once, on the first call, and the id is kept for the rest of the run.
int Material::ColorId() {
  static const int id = PropertyToID("_Color");
  return id;
}

int Material::MainTexId() {
  static const int id = PropertyToID("_MainTex");
  return id;
}

void Material::Touch() {
  _version = detail::NextSerial();
}

std::string Material::Describe() const {
  return name().empty() ? "Material (" + _shader->name + ")"
                        : "Material '" + name() + "' (" + _shader->name + ")";
}

bool Material::SetShader(std::string_view shaderName) {
  const Shader* shader = Shader::Find(shaderName);
  if (shader == nullptr) {
    Log::Error(Describe() + ": unknown shader '" + std::string(shaderName) + "'; kept");
    return false;
  }
  // Choosing the shader already in use succeeds without a new version, so uniforms cached by
  // version stay valid.
  if (shader != _shader) {
    _shader = shader;
    Touch();
  }
  return true;
}

bool Material::Accepts(int id, ShaderPropertyKind kind, const char* setter) const {
  const ShaderProperty* p = _shader->FindProperty(id);
  // A property the shader does not know is accepted with any kind. For one declared as a colour,
  // SetVector passes too, while SetFloat gets the error line and false.
  if (p == nullptr || p->kind == kind || (IsVec4Kind(p->kind) && IsVec4Kind(kind))) return true;
  Log::Error(Describe() + ": " + p->name + " is a " + KindName(p->kind) + " property; " + setter +
             " ignored");
  return false;
}

// Shared by SetColor and SetVector. isColor is stored when the slot is created, and GetValues
// later uses it to choose between the "colors" and "vectors" groups.
void Material::SetVec4(int id, const glm::vec4& value, bool isColor, const char* setter) {
  AssertId(id);
  if (!Accepts(id, isColor ? ShaderPropertyKind::Color : ShaderPropertyKind::Vector, setter))
    return;
  const auto it = std::find_if(_vectors.begin(), _vectors.end(),
                               [id](const VectorSlot& s) { return s.id == id; });
  if (it == _vectors.end()) {
    _vectors.push_back({id, value, isColor});
  } else {
    it->value = value;
  }
  Touch();
}

void Material::SetColor(int id, const glm::vec4& colour) {
  SetVec4(id, colour, true, "SetColor");
}

void Material::SetVector(int id, const glm::vec4& value) {
  SetVec4(id, value, false, "SetVector");
}

glm::vec4 Material::GetColor(int id) const {
  AssertId(id);
  for (const VectorSlot& s : _vectors) {
    if (s.id == id) return s.value;
  }
  const ShaderProperty* p = _shader->FindProperty(id);
  // Without a slot, a property of another kind counts as unknown: the result is zero in all four
  // components, alpha included.
  return p != nullptr && IsVec4Kind(p->kind) ? p->defaultVector : glm::vec4(0.0f);
}

glm::vec4 Material::GetVector(int id) const {
  return GetColor(id);
}

void Material::SetFloat(int id, float value) {
  AssertId(id);
  if (!Accepts(id, ShaderPropertyKind::Float, "SetFloat")) return;
  if (const auto it = FindSlot(_floats, id); it != _floats.end()) {
    it->second = value;
  } else {
    _floats.emplace_back(id, value);
  }
  Touch();
}

// The slot is read before the shader is asked, so a value kept across SetShader is still returned,
// whatever the new shader declares for that id.
float Material::GetFloat(int id) const {
  AssertId(id);
  if (const auto it = FindSlot(_floats, id); it != _floats.end()) return it->second;
  const ShaderProperty* p = _shader->FindProperty(id);
  return p != nullptr && p->kind == ShaderPropertyKind::Float ? p->defaultFloat : 0.0f;
}

int Material::GetInt(int id) const {
  // lround takes halves away from zero: 2.5 gives 3 and -2.5 gives -3, where a plain cast would
  // give 2 and -2.
  return static_cast<int>(std::lround(GetFloat(id)));
}

void Material::SetTexture(int id, const Texture* texture) {
  AssertId(id);
  if (!Accepts(id, ShaderPropertyKind::Texture, "SetTexture")) return;
  if (const auto it = FindSlot(_textures, id); it != _textures.end()) {
    // Setting nullptr keeps the slot with a null in it, so HasProperty stays true for the id and
    // GetValues still lists it.
    it->second = texture;
  } else {
    _textures.emplace_back(id, texture);
  }
  Touch();
}

const Texture* Material::GetTexture(int id) const {
  AssertId(id);
  const auto it = FindSlot(_textures, id);
  return it != _textures.end() ? it->second : nullptr;
}

void Material::SetMatrix(int id, const glm::mat4& value) {
  AssertId(id);
  if (!Accepts(id, ShaderPropertyKind::Matrix, "SetMatrix")) return;
  if (const auto it = FindSlot(_matrices, id); it != _matrices.end()) {
    it->second = value;
  } else {
    _matrices.emplace_back(id, value);
  }
  Touch();
}

glm::mat4 Material::GetMatrix(int id) const {
  AssertId(id);
  if (const auto it = FindSlot(_matrices, id); it != _matrices.end()) return it->second;
  const ShaderProperty* p = _shader->FindProperty(id);
  return p != nullptr && p->kind == ShaderPropertyKind::Matrix ? p->defaultMatrix : glm::mat4(1.0f);
}

bool Material::HasProperty(int id) const {
  if (_shader->FindProperty(id) != nullptr) return true;
  // Fits the three lists of pairs; VectorSlot has a named id member instead of first, so _vectors
  // needs its own lambda.
  const auto isId = [id](const auto& s) { return s.first == id; };
  return std::any_of(_floats.begin(), _floats.end(), isId) ||
         std::any_of(_textures.begin(), _textures.end(), isId) ||
         std::any_of(_matrices.begin(), _matrices.end(), isId) ||
         std::any_of(_vectors.begin(), _vectors.end(),
                     [id](const VectorSlot& s) { return s.id == id; });
}

void Material::EnableKeyword(std::string_view keyword) {
  // An empty keyword or one already enabled changes nothing, so repeated calls neither add
  // duplicates nor cost a new version.
  if (keyword.empty() || IsKeywordEnabled(keyword)) return;
  _keywords.emplace_back(keyword);
  Touch();
}

void Material::DisableKeyword(std::string_view keyword) {
  const auto it = std::find(_keywords.begin(), _keywords.end(), keyword);
  if (it == _keywords.end()) return;
  _keywords.erase(it);
  Touch();
}

void Material::SetKeyword(std::string_view keyword, bool enabled) {
  if (enabled) {
    EnableKeyword(keyword);
  } else {
    DisableKeyword(keyword);
  }
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
  return std::find(_keywords.begin(), _keywords.end(), keyword) != _keywords.end();
}

int Material::renderQueue() const {
  // Files may hold anything an int can; out-of-range values are pulled into the valid range here.
  if (_renderQueue < 0) return _shader->renderQueue;
  return std::min(_renderQueue, kRenderQueueMax);
}

void Material::SetRenderQueue(int queue) {
  if (queue < kRenderQueueFromShader || queue > kRenderQueueMax) {
    Log::Error(Describe() + ": render queue " + std::to_string(queue) + " is outside -1 to " +
               std::to_string(kRenderQueueMax) + "; kept " + std::to_string(_renderQueue));
    return;
  }
  // Compares the raw setting, not the effective queue: going from -1 to the very number the shader
  // uses still counts as a change, because the material no longer follows its shader.
  if (queue == _renderQueue) return;
  _renderQueue = queue;
  Touch();
}

const Material& Material::Default(std::string_view shaderName) {
  static std::unordered_map<std::string, std::unique_ptr<Material>> defaults;
  const Shader* shader = Shader::Find(shaderName);
  if (shader == nullptr) {
    Log::Error("Material::Default: unknown shader '" + std::string(shaderName) + "'; using " +
               Shader::Default().name);
    shader = &Shader::Default();
  }
  // Keyed by the resolved shader's name, so unknown names share the default shader's entry. Each
  // entry is built on first request and kept in the static map, so the returned reference stays
  // valid while other entries are added.
  auto& slot = defaults[shader->name];
  if (!slot) slot = std::make_unique<Material>(shader->name);
  return *slot;
}

// Translates ids back to names, because ids only hold for one run. Entries come out in the order
// the properties were first set.
template <ShaderPropertyKind K>
MaterialValues<K> Material::GetValues() const {
  MaterialValues<K> out;
  if constexpr (K == ShaderPropertyKind::Float) {
    for (const auto& [id, v] : _floats)
      out.entries.emplace_back(Shader::PropertyName(id), v);
  } else if constexpr (K == ShaderPropertyKind::Texture) {
    for (const auto& [id, v] : _textures)
      out.entries.emplace_back(Shader::PropertyName(id), v);
  } else if constexpr (K == ShaderPropertyKind::Matrix) {
    for (const auto& [id, v] : _matrices)
      out.entries.emplace_back(Shader::PropertyName(id), v);
  } else {
    for (const VectorSlot& s : _vectors) {
      if (s.isColor == (K == ShaderPropertyKind::Color))
        out.entries.emplace_back(Shader::PropertyName(s.id), s.value);
    }
  }
  return out;
}

// Merges into what is already set: properties missing from the list keep their values. Each entry
// goes through the public setter, so one of the wrong kind for the shader is logged and skipped
// while the rest still apply.
template <ShaderPropertyKind K>
void Material::SetValues(MaterialValues<K> values) {
  for (const auto& [name, v] : values.entries) {
    const int id = PropertyToID(name);
    if constexpr (K == ShaderPropertyKind::Float) {
      SetFloat(id, v);
    } else if constexpr (K == ShaderPropertyKind::Texture) {
      SetTexture(id, v);
    } else if constexpr (K == ShaderPropertyKind::Matrix) {
      SetMatrix(id, v);
    } else if constexpr (K == ShaderPropertyKind::Color) {
      SetColor(id, v);
    } else {
      SetVector(id, v);
    }
  }
}

// Files ------------------------------------------------------------------------------------------

template <ShaderPropertyKind K>
std::string FieldCodec<MaterialValues<K>>::TypeName() {
  return std::string("properties<") + KindName(K) + ">";
}

// Fills a local list and assigns out only at the end, so a failed read leaves out untouched.
template <ShaderPropertyKind K>
bool FieldCodec<MaterialValues<K>>::Read(const nlohmann::json& j, MaterialValues<K>& out,
                                         ReadContext& ctx) {
  if (!j.is_object())
    return ctx.Fail(std::string("expected an object of ") + KindName(K) + " properties, got " +
                    JsonKind(j));
  MaterialValues<K> values;
  const std::string base = ctx.location;
  for (const auto& [name, value] : j.items()) {
    // Extends the location before anything can fail, so an error names the property: with base
    // "colors", a bad "_Color" is reported at "colors._Color". Building from base each time keeps
    // names from piling up, and the base is put back after the loop.
    ctx.location = base + "." + name;
    if (name.empty()) return ctx.Fail("a property needs a name");
    ShaderPropertyKind known;
    // Stricter than Accepts: colours and vectors are told apart here, so "_Color" listed under
    // "vectors" fails with a message pointing to "colors". A name with no known kind may stand in
    // any group.
    if (Shader::KnownKind(Shader::PropertyToID(name), known) && known != K) {
      return ctx.Fail(std::string("is a ") + KindName(known) + " property: list it under \"" +
                      GroupName(known) + "\"");
    }
    typename MaterialValues<K>::Value v{};
    if constexpr (K == ShaderPropertyKind::Matrix) {
      float m[16];
      if (!detail::ReadFloats(value, m, 16, 16, ctx)) return false;
      // make_mat4 takes the numbers column by column, so the thirteenth to fifteenth are the
      // translation of an ordinary transform. Write uses value_ptr, which gives the same order, so
      // a matrix survives a round trip.
      v = glm::make_mat4(m);
    } else {
      if (!FieldCodec<typename MaterialValues<K>::Value>::Read(value, v, ctx)) return false;
    }
    values.entries.emplace_back(name, v);
  }
  ctx.location = base;
  out = std::move(values);
  return true;
}

template <ShaderPropertyKind K>
nlohmann::json FieldCodec<MaterialValues<K>>::Write(const MaterialValues<K>& v) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [name, value] : v.entries) {
    if constexpr (K == ShaderPropertyKind::Matrix) {
      const float* m = glm::value_ptr(value);
      out[name] = std::vector<float>(m, m + 16);
    } else {
      out[name] = FieldCodec<typename MaterialValues<K>::Value>::Write(value);
    }
  }
  return out;
}

// The header only declares these templates and their bodies are in this file, so other source
// files can link only against the kinds instantiated here. A new kind needs its own line below.
#define FF_MATERIAL_KIND(K)                                  \
  template MaterialValues<K> Material::GetValues<K>() const; \
  template void Material::SetValues<K>(MaterialValues<K>);   \
  template struct FieldCodec<MaterialValues<K>>;
FF_MATERIAL_KIND(ShaderPropertyKind::Color)
FF_MATERIAL_KIND(ShaderPropertyKind::Float)
FF_MATERIAL_KIND(ShaderPropertyKind::Texture)
FF_MATERIAL_KIND(ShaderPropertyKind::Vector)
FF_MATERIAL_KIND(ShaderPropertyKind::Matrix)
#undef FF_MATERIAL_KIND

bool FieldCodec<Material*>::Read(const nlohmann::json& j, Material*& out, ReadContext& ctx) {
  // Null and an empty path both mean "no material" and succeed with nullptr; false is kept for a
  // value of the wrong type or a failed load.
  out = nullptr;
  if (j.is_null()) return true;
  if (!j.is_string()) return ctx.Fail("expected the path of a material, got " + JsonKind(j));
  if (j.get<std::string>().empty()) return true;
  // Passing typeid(Material) asks for that type of asset, which the static_cast below relies on,
  // as it makes no check of its own.
  const Asset* asset = detail::LoadAsset(ctx, j.get<std::string>(), typeid(Material));
  if (asset == nullptr) return false;
  // The store owns its assets as mutable objects; materials are handed out mutable on purpose
  // (see the top of Material.h).
  out = const_cast<Material*>(static_cast<const Material*>(asset));
  return true;
}

}  // namespace engine
