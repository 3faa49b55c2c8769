#pragma once
// The GLSL ES 3.00 sources of the renderer's programs (GlProgram puts "#version 300 es" in
// front; the renderer adds its #defines after it).
//
// Attribute locations are fixed so one vertex array per mesh serves every program:
//   0 position, 1 normal, 2 uv, 3 bone indices, 4 bone weights (skinned meshes),
//   5..8 per-instance model matrix, 9 per-instance tint.
// Material properties keep their engine names as uniform names ("_Color", "_MainTex", ...), so
// the renderer maps a material onto any program by name.
namespace engine::render::detail {

inline constexpr int kAttribPosition = 0;
inline constexpr int kAttribNormal = 1;
inline constexpr int kAttribUv = 2;
inline constexpr int kAttribBoneIndices = 3;
inline constexpr int kAttribBoneWeights = 4;
inline constexpr int kAttribModel = 5;  // four columns: 5..8
inline constexpr int kAttribTint = 9;
/// Bones a skinned mesh may have on the GPU (4 uniform vectors each, of the 256 GLES 3.0
/// guarantees a vertex shader).
inline constexpr int kMaxBones = 32;
/// Receivers of the blob ground shade at Mid quality.
inline constexpr int kMaxBlobs = 16;

inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_boneIndices;
layout(location = 4) in vec4 a_boneWeights;
layout(location = 5) in mat4 a_model;
layout(location = 9) in vec4 a_tint;
uniform mat4 u_viewProj;
uniform bool u_skinned;
uniform mat4 u_bones[32];
#ifdef SHADOW_MAP
// Into the shadow map's texture space here, not per fragment: the light's projection is
// orthographic, so the interpolated coordinate is exact.
uniform mat4 u_shadowMatrix;
out vec3 v_shadowCoord;
#endif
out vec3 v_worldPos;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_tint;
void main() {
  vec4 p = vec4(a_position, 1.0);
  vec3 n = a_normal;
  if (u_skinned) {
    mat4 skin = u_bones[int(a_boneIndices.x)] * a_boneWeights.x +
                u_bones[int(a_boneIndices.y)] * a_boneWeights.y +
                u_bones[int(a_boneIndices.z)] * a_boneWeights.z +
                u_bones[int(a_boneIndices.w)] * a_boneWeights.w;
    p = skin * p;
    n = mat3(skin) * n;
  }
  vec4 world = a_model * p;
  v_worldPos = world.xyz;
#ifdef SHADOW_MAP
  v_shadowCoord = (u_shadowMatrix * world).xyz;
#endif
  // Inverse transpose: keeps normals upright under non-uniform scale.
  v_normal = transpose(inverse(mat3(a_model))) * n;
  v_uv = a_uv;
  v_tint = a_tint;
  gl_Position = u_viewProj * world;
}
)";

// Lit: one directional light, hemispherical ambient, optional specular and shadows.
// Defines: NAIL (the layered nail), CUTOUT (alpha test: _Mode 1), SPECULAR, SHADOWS 0 none /
// 1 blob shade / 2 shadow map (with SHADOW_MAP, which the shared vertex shader tests: the
// unlit programs define no SHADOWS).
inline constexpr const char* kLitFragment = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_tint;
out vec4 o_color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _EmissionColor;
#ifdef NAIL
uniform sampler2D _BlendTex;
uniform sampler2D _BlendTex2;
uniform float _BlendAlpha;
uniform float _BlendAlpha2;
const float kGloss = 0.8;  // lacquer
#else
uniform float _Cutoff;
uniform float _Glossiness;
#endif
uniform vec3 u_lightDir;  // the way the light travels
uniform vec3 u_lightColor;
uniform vec3 u_ambientSky;
uniform vec3 u_ambientGround;
uniform vec3 u_cameraPos;
uniform bool u_receiveShadows;
#if SHADOWS == 2
in vec3 v_shadowCoord;
uniform sampler2DShadow u_shadowMap;
#elif SHADOWS == 1
uniform vec4 u_blobs[16];  // x, bottom y, z, 1 / radius
uniform int u_blobCount;
#endif

float Shadow() {
  if (!u_receiveShadows) return 1.0;
#if SHADOWS == 2
  vec3 c = v_shadowCoord;
  if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
  // One filtered comparison (the sampler compares the four texels around c and blends them):
  // the shadow map's texels are sized so that its edge ramp is as soft as the look wants. On
  // software GL each tap is a large share of the frame.
  return mix(0.35, 1.0, texture(u_shadowMap, c));
#elif SHADOWS == 1
  float shade = 1.0;
  for (int i = 0; i < u_blobCount; ++i) {
    vec4 b = u_blobs[i];
    float below = b.y - v_worldPos.y;
    float d = length(v_worldPos.xz - b.xz) * b.w;
    // Only what lies under the caster; a step, not a branch: every lane runs the loop anyway.
    float fade = (1.0 - clamp(below * 0.25 * b.w, 0.0, 1.0)) * step(-0.02, below);
    shade *= 1.0 - 0.55 * (1.0 - smoothstep(0.2, 1.0, d)) * fade;
  }
  return shade;
#else
  return 1.0;
#endif
}

void main() {
  vec4 albedo = texture(_MainTex, v_uv) * _Color * v_tint;
#ifdef NAIL
  vec4 layer = texture(_BlendTex, v_uv);
  albedo.rgb = mix(albedo.rgb, layer.rgb, clamp(layer.a * _BlendAlpha, 0.0, 1.0));
  layer = texture(_BlendTex2, v_uv);
  albedo.rgb = mix(albedo.rgb, layer.rgb, clamp(layer.a * _BlendAlpha2, 0.0, 1.0));
  float gloss = kGloss;
#else
#ifdef CUTOUT
  if (albedo.a < _Cutoff) discard;
#endif
  float gloss = _Glossiness;
#endif
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  vec3 toLight = -u_lightDir;
  float shadow = Shadow();
  vec3 ambient = mix(u_ambientGround, u_ambientSky, n.y * 0.5 + 0.5);
  vec3 lit = albedo.rgb * (ambient + u_lightColor * max(dot(n, toLight), 0.0) * shadow);
#ifdef SPECULAR
  vec3 h = normalize(toLight + normalize(u_cameraPos - v_worldPos));
  lit += u_lightColor * (pow(max(dot(n, h), 0.0), exp2(gloss * 10.0 + 1.0)) * gloss * 0.3 * shadow);
#endif
  o_color = vec4(lit + _EmissionColor.rgb, albedo.a);
}
)";

// Unlit and Sprite: texture × colour × tint.
inline constexpr const char* kUnlitFragment = R"(
precision mediump float;
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_tint;
out vec4 o_color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
void main() {
  o_color = texture(_MainTex, v_uv) * _Color * v_tint;
#ifdef SPRITE
  if (o_color.a < 0.004) discard;
#endif
}
)";

inline constexpr const char* kDepthFragment = R"(
precision mediump float;
void main() {}
)";

// Camera-facing particle quads: one instance per particle.
inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 a_centerSize;
layout(location = 2) in vec4 a_color;
uniform mat4 u_viewProj;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_uv;
out vec4 v_tint;
void main() {
  vec3 p = a_centerSize.xyz + (u_right * a_corner.x + u_up * a_corner.y) * a_centerSize.w;
  v_uv = a_corner + 0.5;
  v_tint = a_color;
  gl_Position = u_viewProj * vec4(p, 1.0);
}
)";

inline constexpr const char* kParticleFragment = R"(
precision mediump float;
in vec2 v_uv;
in vec4 v_tint;
out vec4 o_color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
void main() {
  o_color = texture(_MainTex, v_uv) * _Color * v_tint;
  if (o_color.a < 0.004) discard;
}
)";

inline constexpr const char* kLineVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
uniform mat4 u_viewProj;
out vec4 v_color;
void main() {
  v_color = a_color;
  gl_Position = u_viewProj * vec4(a_position, 1.0);
}
)";

inline constexpr const char* kLineFragment = R"(
precision mediump float;
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

// One triangle over the whole target, uv 0..1 across it; no vertex data. FLIP: v runs top to
// bottom (the scene target, drawn y flipped, comes out upright).
inline constexpr const char* kFullScreenVertex = R"(
out vec2 v_uv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
#ifdef FLIP
  v_uv = vec2(p.x, 1.0 - p.y);
#else
  v_uv = p;
#endif
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kCopyFragment = R"(
precision mediump float;
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_source;
void main() { o_color = texture(u_source, v_uv); }
)";

// Height fog from depth. The image and the depth share the orientation of the scene target
// (rendered with the texture-target projection), which is what _Matrix_Inv_VP inverts.
inline constexpr const char* kHeightFogFragment = R"(
precision highp float;
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D _MainTex;
uniform highp sampler2D _CameraDepthTexture;
uniform mat4 _Matrix_Inv_VP;
uniform vec4 _FogColor;
uniform float _FogHeightStart;
uniform float _FogHeightEnd;
uniform float _FogDensity;
uniform vec3 _WorldSpaceCameraPos;
void main() {
  vec4 color = texture(_MainTex, v_uv);
  float depth = texture(_CameraDepthTexture, v_uv).r;
  vec4 w = _Matrix_Inv_VP * vec4(v_uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
  vec3 p = w.xyz / w.w;
  float span = max(_FogHeightEnd - _FogHeightStart, 0.0001);
  float byHeight = clamp((_FogHeightEnd - p.y) / span, 0.0, 1.0);
  float byDistance = 1.0 - exp(-max(_FogDensity, 0.0) * length(p - _WorldSpaceCameraPos));
  float f = clamp(byHeight * byDistance * _FogColor.a, 0.0, 1.0);
  o_color = vec4(mix(color.rgb, _FogColor.rgb, f), color.a);
}
)";

}  // namespace engine::render::detail
