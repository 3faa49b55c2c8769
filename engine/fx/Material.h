#pragma once
// Material: a shader and the values of its properties (colours, floats, textures, vectors,
// matrices), its enabled shader keywords and its render queue.
//
// Materials are shared: every renderer naming one draws with that one object, so a change to a
// shared material shows everywhere (as the game means it to for "global" effects). A renderer
// that needs its own values takes Renderer::material(), a copy made on first use.
//
// A property never set reads as the shader's default (MaterialShader.h); one the shader does not
// know reads as zero (identity for matrices, nullptr for textures). Ints are floats underneath,
// as in the shaders.
//
// In files (an asset, "type": "Material"):
//   { "type": "Material", "shader": "Nail", "renderQueue": -1,
//     "colors": { "_Color": "#FF8040FF" }, "floats": { "_BlendAlpha": 1 },
//     "textures": { "_MainTex": "checker", "_BlendTex": "textures/stars.png" },
//     "vectors": { "_Offset": [0, 1, 0, 0] }, "matrices": { "_Matrix_Inv_VP": [16 numbers] },
//     "keywords": [ "_EMISSION" ] }
// Matrices are 16 numbers, column by column. A property a built-in shader knows must be given in
// its own group ("_Color" among the colours), whatever the material's shader.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/assets/Registry.h"
#include "engine/fx/MaterialShader.h"
#include "engine/fx/Texture.h"

namespace engine {

/// Named property values of one kind, as a material file lists them (see the top of this file).
template <ShaderPropertyKind K>
struct MaterialValues {
  using Value =
      std::conditional_t<K == ShaderPropertyKind::Float, float,
                         std::conditional_t<K == ShaderPropertyKind::Texture, const Texture*,
                                            std::conditional_t<K == ShaderPropertyKind::Matrix,
                                                               glm::mat4, glm::vec4>>>;
  std::vector<std::pair<std::string, Value>> entries;
};

class Material : public Asset {
 public:
  /// A material of the default shader ("Standard").
  Material();
  /// A material of the built-in shader `shaderName`; an unknown name gives an error line and the
  /// default shader.
  explicit Material(std::string_view shaderName);
  /// A copy has the values, keywords and render queue of `other` (and its name and path), and
  /// versions of its own.
  Material(const Material& other);
  Material& operator=(const Material& other);

  static void RegisterFields(TypeBuilder<Material>& t);

  /// See Shader::PropertyToID: the same name gives the same id for the whole run.
  static int PropertyToID(std::string_view name) { return Shader::PropertyToID(name); }

  const Shader& shader() const { return *_shader; }
  /// Switches to another built-in shader, keeping the values set. An unknown name is refused
  /// with an error line.
  bool SetShader(std::string_view shaderName);

  // Values, by id (from PropertyToID) or by name. Setting a property that the shader knows as
  // another kind is refused with an error line; colours and vectors are one kind underneath.
  void SetColor(int id, const glm::vec4& colour);
  void SetColor(std::string_view name, const glm::vec4& colour) {
    SetColor(PropertyToID(name), colour);
  }
  glm::vec4 GetColor(int id) const;
  glm::vec4 GetColor(std::string_view name) const { return GetColor(PropertyToID(name)); }
  void SetVector(int id, const glm::vec4& value);
  void SetVector(std::string_view name, const glm::vec4& value) {
    SetVector(PropertyToID(name), value);
  }
  glm::vec4 GetVector(int id) const;
  glm::vec4 GetVector(std::string_view name) const { return GetVector(PropertyToID(name)); }
  void SetFloat(int id, float value);
  void SetFloat(std::string_view name, float value) { SetFloat(PropertyToID(name), value); }
  float GetFloat(int id) const;
  float GetFloat(std::string_view name) const { return GetFloat(PropertyToID(name)); }
  void SetInt(int id, int value) { SetFloat(id, static_cast<float>(value)); }
  void SetInt(std::string_view name, int value) { SetInt(PropertyToID(name), value); }
  /// The float rounded to the nearest int.
  int GetInt(int id) const;
  int GetInt(std::string_view name) const { return GetInt(PropertyToID(name)); }
  /// nullptr clears the slot: the renderer then binds the shader's default texture.
  void SetTexture(int id, const Texture* texture);
  void SetTexture(std::string_view name, const Texture* texture) {
    SetTexture(PropertyToID(name), texture);
  }
  /// The texture set, or nullptr (see ShaderProperty::defaultTexture for what draws then).
  const Texture* GetTexture(int id) const;
  const Texture* GetTexture(std::string_view name) const { return GetTexture(PropertyToID(name)); }
  void SetMatrix(int id, const glm::mat4& value);
  void SetMatrix(std::string_view name, const glm::mat4& value) {
    SetMatrix(PropertyToID(name), value);
  }
  glm::mat4 GetMatrix(int id) const;
  glm::mat4 GetMatrix(std::string_view name) const { return GetMatrix(PropertyToID(name)); }
  /// True when the shader declares the property or a value has been set for it.
  bool HasProperty(int id) const;
  bool HasProperty(std::string_view name) const { return HasProperty(PropertyToID(name)); }

  /// "_Color" and "_MainTex", the ones most code means.
  glm::vec4 color() const { return GetColor(ColorId()); }
  void SetColor(const glm::vec4& colour) { SetColor(ColorId(), colour); }
  const Texture* mainTexture() const { return GetTexture(MainTexId()); }
  void SetMainTexture(const Texture* texture) { SetTexture(MainTexId(), texture); }

  // Keywords: shader variants switched by name ("_EMISSION", "_ALPHABLEND_ON").
  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  void SetKeyword(std::string_view keyword, bool enabled);
  bool IsKeywordEnabled(std::string_view keyword) const;
  /// Enabled keywords, in the order they were enabled.
  const std::vector<std::string>& keywords() const { return _keywords; }

  /// The queue this material draws in: its own, or the shader's when set to
  /// kRenderQueueFromShader.
  int renderQueue() const;
  /// kRenderQueueFromShader (-1) or 0 to kRenderQueueMax; other values are refused with an error
  /// line.
  void SetRenderQueue(int queue);
  /// The queue as set (kRenderQueueFromShader included).
  int rawRenderQueue() const { return _renderQueue; }

  /// Changes with every change of a value, keyword, queue or the shader; never the same for two
  /// states of any materials in one run (so the renderer may cache uniforms by it).
  std::uint64_t version() const { return _version; }
  /// Distinct for every material made in the run, copies included (draw lists group by it).
  std::uint64_t uniqueId() const { return _uniqueId; }

  /// A material of `shaderName` with every value at its default (never changed; renderers
  /// without a material draw with it).
  static const Material& Default(std::string_view shaderName);

  // Property values by kind, as files hold them.
  template <ShaderPropertyKind K>
  MaterialValues<K> GetValues() const;
  template <ShaderPropertyKind K>
  void SetValues(MaterialValues<K> values);

 private:
  struct VectorSlot {
    int id;
    glm::vec4 value;
    bool isColor;
  };
  static int ColorId();
  static int MainTexId();
  /// False (with an error line) when the shader knows `id` as a kind other than `kind`.
  bool Accepts(int id, ShaderPropertyKind kind, const char* setter) const;
  void SetVec4(int id, const glm::vec4& value, bool isColor, const char* setter);
  void Touch();
  std::string Describe() const;

  const Shader* _shader;
  std::vector<std::pair<int, float>> _floats;
  std::vector<VectorSlot> _vectors;
  std::vector<std::pair<int, const Texture*>> _textures;
  std::vector<std::pair<int, glm::mat4>> _matrices;
  std::vector<std::string> _keywords;
  int _renderQueue = kRenderQueueFromShader;
  std::uint64_t _version;
  std::uint64_t _uniqueId;
};

/// Material values in files: an object of property names to values of the group's kind.
template <ShaderPropertyKind K>
struct FieldCodec<MaterialValues<K>> {
  static std::string TypeName();
  static bool Read(const nlohmann::json& j, MaterialValues<K>& out, ReadContext& ctx);
  static nlohmann::json Write(const MaterialValues<K>& v);
};

/// Shared materials in files, by content path. Not const: a shared material may be changed on
/// purpose (every renderer using it changes with it).
template <>
struct FieldCodec<Material*> {
  static std::string TypeName() { return "material"; }
  static bool Read(const nlohmann::json& j, Material*& out, ReadContext& ctx);
  static nlohmann::json Write(const Material* v) {
    return v != nullptr ? nlohmann::json(v->path()) : nlohmann::json();
  }
};

}  // namespace engine
