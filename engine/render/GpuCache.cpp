/*
 * Keeps GL copies of engine meshes and textures, made on first use, uploaded again when the
 * source's version changes and freed once they go unused. BeginFrame sets the frame number that
 * each lookup stamps on its entry, and its periodic sweep compares those stamps, so it belongs
 * before the frame's lookups. A texture that cannot be uploaded yields 0, which TextureOrDefault
 * turns into a built-in pattern; a mesh that cannot yields nullptr. Lookups, sweeps and
 * destruction all issue GL calls, so the context must be current for them.
 */
#include "engine/render/GpuCache.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/fx/Mesh.h"
#include "engine/fx/Texture.h"
#include "engine/fx/TexturePatterns.h"
#include "engine/render/ShaderSources.h"

namespace engine::render {
namespace {

using namespace detail;

// GPU copies not drawn for this many frames are freed (their engine objects may be gone).
constexpr std::uint64_t kEvictAfterFrames = 600;
// Sweeps walk both maps, hence the interval. A copy last used in frame 1000 survives the sweep at
// 1560 (1600 < 1560 is false) and goes at 1680.
constexpr std::uint64_t kEvictEveryFrames = 120;

}  // namespace

GpuCache::~GpuCache() {
  Release();
}

// The built-in textures stay: they hold engine-side pixels, and the next TextureId call uploads
// them again.
void GpuCache::Release() {
  for (auto& [id, m] : _meshes)
    FreeMesh(m);
  _meshes.clear();
  for (auto& [t, e] : _textures)
    glDeleteTextures(1, &e.id);
  _textures.clear();
}

// GL ignores the name 0 in deletes, so an entry whose mesh was refused before its first upload can
// be passed too.
void GpuCache::FreeMesh(GpuMesh& m) {
  glDeleteVertexArrays(1, &m.vao);
  glDeleteBuffers(1, &m.vbo);
  glDeleteBuffers(1, &m.ibo);
  m = GpuMesh{};
}

const Texture& GpuCache::BuiltinTexture(const std::string& name) {
  auto it = _builtins.find(name);
  if (it == _builtins.end()) {
    auto texture = std::make_unique<Texture>();
    // The fallback is stored under the requested name, so a failed pattern is not tried again on
    // the next call.
    if (!TexturePatterns::Make(name, *texture)) TexturePatterns::Make("white", *texture);
    it = _builtins.emplace(name, std::move(texture)).first;
  }
  return *it->second;
}

GLuint GpuCache::TextureId(const Texture& texture) {
  // A first request creates the entry here, and its id of 0 sends it on to the upload.
  TextureEntry& e = _textures[&texture];
  e.lastUsed = _frame;
  if (e.id != 0 && e.version == texture.version()) return e.id;
  const int w = texture.width();
  const int h = texture.height();
  // glTexImage2D reads w * h * 4 bytes whatever the vector holds: a 4 x 2 texture needs exactly
  // 32.
  if (w <= 0 || h <= 0 ||
      texture.pixels().size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {
    ReportOnce(&texture, [&] {
      return "GlesRenderer: texture '" + texture.name() +
             "' has no pixels; drawing the default texture in its place";
    });
    return 0;
  }
  if (e.id == 0) glGenTextures(1, &e.id);
  e.version = texture.version();
  // Binds on whichever unit is active and leaves it bound; a cached hit returns earlier and binds
  // nothing.
  glBindTexture(GL_TEXTURE_2D, e.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               texture.pixels().data());
  const bool mips = texture.mipmaps();
  // Only minification can use mip levels, so the mipmap variants go to minFilter alone.
  GLenum minFilter = GL_LINEAR;
  GLenum magFilter = GL_LINEAR;
  switch (texture.filterMode()) {
    case FilterMode::Point:
      minFilter = mips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
      magFilter = GL_NEAREST;
      break;
    case FilterMode::Bilinear:
      minFilter = mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
      break;
    case FilterMode::Trilinear:
      minFilter = mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
      break;
  }
  GLenum wrap = GL_REPEAT;
  if (texture.wrapMode() == WrapMode::Clamp) wrap = GL_CLAMP_TO_EDGE;
  if (texture.wrapMode() == WrapMode::Mirror) wrap = GL_MIRRORED_REPEAT;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));
  // Has to follow the level 0 upload, from which the smaller levels are built.
  if (mips) glGenerateMipmap(GL_TEXTURE_2D);
  return e.id;
}

GLuint GpuCache::TextureOrDefault(const Texture* texture, const std::string& builtinName) {
  if (texture != nullptr) {
    if (const GLuint id = TextureId(*texture)) return id;
  }
  static const std::string kWhite = "white";
  return TextureId(BuiltinTexture(builtinName.empty() ? kWhite : builtinName));
}

const GpuMesh* GpuCache::MeshFor(const Mesh& mesh) {
  GpuMesh& e = _meshes[mesh.uniqueId()];
  e.lastUsed = _frame;
  if (e.vao != 0 && e.version == mesh.version()) return &e;
  if (mesh.vertexCount() == 0 || mesh.indexCount() == 0) {
    ReportOnce(&mesh, [&] {
      return "GlesRenderer: mesh '" + mesh.name() + "' has no triangles; not drawn";
    });
    return nullptr;
  }
  if (e.vao == 0) {
    glGenVertexArrays(1, &e.vao);
    glGenBuffers(1, &e.vbo);
    glGenBuffers(1, &e.ibo);
  }
  e.version = mesh.version();
  // Weights are read by vertex index below, so their count must match the positions.
  const bool skinnable = mesh.hasSkin() && mesh.boneWeights().size() == mesh.positions().size();
  if (skinnable && static_cast<int>(mesh.bones().size()) > kMaxBones) {
    ReportOnce(&mesh, [&] {
      return "GlesRenderer: mesh '" + mesh.name() + "' has " + std::to_string(mesh.bones().size()) +
             " bones (at most " + std::to_string(kMaxBones) + "); drawn in its rest pose";
    });
  }
  e.skinned = skinnable && static_cast<int>(mesh.bones().size()) <= kMaxBones;
  // Floats per vertex: position 3, normal 3 and uv 2 make 8; four bone indices and four weights
  // make 16.
  const int stride = e.skinned ? 16 : 8;
  const std::size_t n = mesh.positions().size();
  _vertexScratch.resize(n * static_cast<std::size_t>(stride));
  // An array of any other length is ignored whole: normals then point up and uvs are zero.
  const bool hasUvs = mesh.uvs().size() == n;
  const bool hasNormals = mesh.normals().size() == n;
  for (std::size_t i = 0; i < n; ++i) {
    float* v = _vertexScratch.data() + i * static_cast<std::size_t>(stride);
    const glm::vec3& p = mesh.positions()[i];
    const glm::vec3 nrm = hasNormals ? mesh.normals()[i] : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec2 uv = hasUvs ? mesh.uvs()[i] : glm::vec2(0.0f);
    v[0] = p.x, v[1] = p.y, v[2] = p.z;
    v[3] = nrm.x, v[4] = nrm.y, v[5] = nrm.z;
    v[6] = uv.x, v[7] = uv.y;
    if (e.skinned) {
      const BoneWeight& w = mesh.boneWeights()[i];
      for (int k = 0; k < 4; ++k) {
        v[8 + k] = static_cast<float>(w.bones[k]);
        v[12 + k] = w.weights[k];
      }
    }
  }
  // Bound first because the attribute pointers and the index buffer binding below are recorded in
  // the vertex array.
  glBindVertexArray(e.vao);
  glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertexScratch.size() * sizeof(float)),
               _vertexScratch.data(), GL_STATIC_DRAW);
  const GLsizei bytes = stride * static_cast<GLsizei>(sizeof(float));
  auto attrib = [&](int location, int size, int offset) {
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    glVertexAttribPointer(
        static_cast<GLuint>(location), size, GL_FLOAT, GL_FALSE, bytes,
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset) * sizeof(float)));
  };
  attrib(kAttribPosition, 3, 0);
  attrib(kAttribNormal, 3, 3);
  attrib(kAttribUv, 2, 6);
  if (e.skinned) {
    attrib(kAttribBoneIndices, 4, 8);
    attrib(kAttribBoneWeights, 4, 12);
  } else {
    // The vertex array is reused across versions, so a mesh that was skinned before would
    // otherwise keep these arrays enabled with the old layout.
    glDisableVertexAttribArray(kAttribBoneIndices);
    glDisableVertexAttribArray(kAttribBoneWeights);
  }
  // Five vec4 slots, the model matrix's four columns and the tint, advance once per instance.
  // Their pointers are left unset here because each batch starts at its own place in the instance
  // buffer.
  for (int c = 0; c < 5; ++c) {
    glEnableVertexAttribArray(static_cast<GLuint>(kAttribModel + c));
    glVertexAttribDivisor(static_cast<GLuint>(kAttribModel + c), 1);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh.indices().size() * sizeof(std::uint32_t)),
               mesh.indices().data(), GL_STATIC_DRAW);
  // Unbound so that a later index buffer binding cannot replace this mesh's.
  glBindVertexArray(0);
  return &e;
}

void GpuCache::BeginFrame(std::uint64_t frame) {
  _frame = frame;
  if (frame % kEvictEveryFrames != 0) return;
  for (auto it = _meshes.begin(); it != _meshes.end();) {
    // Written as a sum because the frame numbers are unsigned: at frame 120, subtracting 600 would
    // wrap to a huge value.
    if (it->second.lastUsed + kEvictAfterFrames < _frame) {
      FreeMesh(it->second);
      it = _meshes.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = _textures.begin(); it != _textures.end();) {
    if (it->second.lastUsed + kEvictAfterFrames < _frame) {
      glDeleteTextures(1, &it->second.id);
      it = _textures.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine::render
