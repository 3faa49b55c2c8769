#pragma once
// Shader: what the engine knows of a shader without compiling it: its name, its render queue and
// its properties with their kinds and default values. Materials read unset properties from here;
// the GLES renderer maps the names onto its programs.
//
// Property names become ids once (Shader::PropertyToID) and ids are stable for the run, so hot
// code looks a name up once and keeps the int.
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.h"

namespace engine {

enum class ShaderPropertyKind { Color, Float, Texture, Vector, Matrix };

/// The usual render queue bands: lower queues draw first.
inline constexpr int kRenderQueueBackground = 1000;
inline constexpr int kRenderQueueGeometry = 2000;
inline constexpr int kRenderQueueAlphaTest = 2450;
inline constexpr int kRenderQueueTransparent = 3000;
inline constexpr int kRenderQueueOverlay = 4000;
inline constexpr int kRenderQueueMax = 5000;
/// A material's render queue that means "the shader's own".
inline constexpr int kRenderQueueFromShader = -1;

struct ShaderProperty {
  std::string name;
  int id = 0;
  ShaderPropertyKind kind = ShaderPropertyKind::Float;
  /// Colours and vectors.
  glm::vec4 defaultVector{0.0f};
  float defaultFloat = 0.0f;
  glm::mat4 defaultMatrix{1.0f};
  /// Textures: the built-in texture the renderer binds while none is set ("white", "clear", ...).
  std::string defaultTexture;
};

struct Shader {
  std::string name;
  int renderQueue = kRenderQueueGeometry;
  std::vector<ShaderProperty> properties;

  /// The property with this id, or nullptr when the shader has none.
  const ShaderProperty* FindProperty(int id) const;

  /// The built-in shader of this name, or nullptr.
  static const Shader* Find(std::string_view name);
  /// Every built-in shader: Standard, Nail, Unlit, Sprite, HeightFog.
  static const std::vector<Shader>& All();
  /// "Standard", the shader of materials made without one.
  static const Shader& Default();

  /// The id of a property name; the same name always gives the same id during a run. Main
  /// thread only.
  static int PropertyToID(std::string_view name);
  /// The name behind an id from PropertyToID (empty for ids never given out).
  static const std::string& PropertyName(int id);
  static bool IsValidID(int id);
  /// The kind a built-in shader gives this property name, if any does (files are checked
  /// against it, so "_Color": 1 is refused).
  static bool KnownKind(int id, ShaderPropertyKind& kind);
};

/// Shaders in files: a built-in shader's name.
template <>
struct FieldCodec<const Shader*> {
  static std::string TypeName() { return "shader"; }
  static bool Read(const nlohmann::json& j, const Shader*& out, ReadContext& ctx);
  static nlohmann::json Write(const Shader* v) {
    return v != nullptr ? nlohmann::json(v->name) : nlohmann::json();
  }
};

}  // namespace engine
