#include "engine/fx/MaterialShader.h"

#include <cassert>
#include <unordered_map>

namespace engine {
namespace {

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct PropertyIds {
  std::unordered_map<std::string, int, NameHash, std::equal_to<>> byName;
  std::vector<std::string> names{std::string()};  // id 0 is never given out
};

PropertyIds& Ids() {
  static PropertyIds ids;
  return ids;
}

ShaderProperty Colour(std::string_view name, glm::vec4 value) {
  ShaderProperty p;
  p.name = name;
  p.id = Shader::PropertyToID(name);
  p.kind = ShaderPropertyKind::Color;
  p.defaultVector = value;
  return p;
}

ShaderProperty Number(std::string_view name, float value) {
  ShaderProperty p;
  p.name = name;
  p.id = Shader::PropertyToID(name);
  p.kind = ShaderPropertyKind::Float;
  p.defaultFloat = value;
  return p;
}

ShaderProperty Tex(std::string_view name, std::string_view builtin) {
  ShaderProperty p;
  p.name = name;
  p.id = Shader::PropertyToID(name);
  p.kind = ShaderPropertyKind::Texture;
  p.defaultTexture = builtin;
  return p;
}

ShaderProperty Matrix(std::string_view name) {
  ShaderProperty p;
  p.name = name;
  p.id = Shader::PropertyToID(name);
  p.kind = ShaderPropertyKind::Matrix;
  return p;
}

constexpr glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 kNoEmission{0.0f, 0.0f, 0.0f, 1.0f};

std::vector<Shader> MakeShaders() {
  std::vector<Shader> shaders;
  // Lit, with the blend state as numbers so code can switch a material between opaque and
  // transparent (_Mode: 0 opaque, 1 cutout, 2 fade, 3 transparent).
  shaders.push_back(
      {"Standard",
       kRenderQueueGeometry,
       {Colour("_Color", kWhite), Tex("_MainTex", "white"), Number("_Cutoff", 0.5f),
        Number("_Glossiness", 0.5f), Number("_Metallic", 0.0f),
        Colour("_EmissionColor", kNoEmission), Number("_Mode", 0.0f), Number("_SrcBlend", 1.0f),
        Number("_DstBlend", 0.0f), Number("_ZWrite", 1.0f)}});
  // The nail: a tinted base texture under two overlays, each faded in by its own opacity. The
  // overlays default to a clear texture so an unset one shows nothing even at opacity 1.
  shaders.push_back({"Nail",
                     kRenderQueueGeometry,
                     {Colour("_Color", kWhite), Tex("_MainTex", "white"), Tex("_BlendTex", "clear"),
                      Tex("_BlendTex2", "clear"), Number("_BlendAlpha", 0.0f),
                      Number("_BlendAlpha2", 0.0f), Colour("_EmissionColor", kNoEmission)}});
  shaders.push_back(
      {"Unlit", kRenderQueueGeometry, {Colour("_Color", kWhite), Tex("_MainTex", "white")}});
  shaders.push_back(
      {"Sprite", kRenderQueueTransparent, {Colour("_Color", kWhite), Tex("_MainTex", "white")}});
  // Full-screen fog from depth: _MainTex is the rendered image, _Matrix_Inv_VP takes clip space
  // back to world space. Fog thickens below _FogHeightEnd and is full at _FogHeightStart (world
  // heights); _FogDensity is per world unit of view distance.
  shaders.push_back(
      {"HeightFog",
       kRenderQueueOverlay,
       {Tex("_MainTex", "white"), Matrix("_Matrix_Inv_VP"),
        Colour("_FogColor", {0.75f, 0.8f, 0.9f, 1.0f}), Number("_FogHeightStart", 0.0f),
        Number("_FogHeightEnd", 5.0f), Number("_FogDensity", 0.02f)}});
  return shaders;
}

}  // namespace

const ShaderProperty* Shader::FindProperty(int id) const {
  for (const ShaderProperty& p : properties) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

const std::vector<Shader>& Shader::All() {
  static const std::vector<Shader> shaders = MakeShaders();
  return shaders;
}

const Shader* Shader::Find(std::string_view name) {
  for (const Shader& s : All()) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

const Shader& Shader::Default() {
  return All().front();
}

int Shader::PropertyToID(std::string_view name) {
  PropertyIds& ids = Ids();
  if (const auto it = ids.byName.find(name); it != ids.byName.end()) return it->second;
  const int id = static_cast<int>(ids.names.size());
  ids.names.emplace_back(name);
  ids.byName.emplace(std::string(name), id);
  return id;
}

const std::string& Shader::PropertyName(int id) {
  const PropertyIds& ids = Ids();
  return IsValidID(id) ? ids.names[static_cast<std::size_t>(id)] : ids.names.front();
}

bool Shader::IsValidID(int id) {
  return id > 0 && static_cast<std::size_t>(id) < Ids().names.size();
}

bool Shader::KnownKind(int id, ShaderPropertyKind& kind) {
  for (const Shader& s : All()) {
    if (const ShaderProperty* p = s.FindProperty(id)) {
      kind = p->kind;
      return true;
    }
  }
  return false;
}

bool FieldCodec<const Shader*>::Read(const nlohmann::json& j, const Shader*& out,
                                     ReadContext& ctx) {
  if (!j.is_string()) return ctx.Fail("expected a shader name, got " + JsonKind(j));
  const Shader* shader = Shader::Find(j.get<std::string>());
  if (shader == nullptr) {
    std::string known;
    for (const Shader& s : Shader::All())
      known += (known.empty() ? "" : ", ") + s.name;
    return ctx.Fail("unknown shader '" + j.get<std::string>() + "' (built-in: " + known + ")");
  }
  out = shader;
  return true;
}

}  // namespace engine
