#pragma once
// GpuCache: the GL copies of engine meshes and textures. A mesh is keyed by its uniqueId, a
// texture by its address; either is uploaded again when its version() changes. Entries not used
// for a while are freed, so meshes and textures that are gone do not hold GPU memory for long.
//
// A mesh's vertex array carries the attribute layout of ShaderSources.h; its per-instance
// attributes are enabled with divisor 1 and pointed at the instance buffer by the draw.
// Needs the GL context current for everything but construction.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <GLES3/gl3.h>

#include "engine/core/Log.h"

namespace engine {
class Mesh;
class Texture;
}  // namespace engine

namespace engine::render {

struct GpuMesh {
  GLuint vao = 0;
  GLuint vbo = 0;
  GLuint ibo = 0;
  std::uint64_t version = 0;
  std::uint64_t lastUsed = 0;
  /// Has bone indices and weights (the mesh is skinned and within the bone limit).
  bool skinned = false;
};

class GpuCache {
 public:
  GpuCache() = default;
  ~GpuCache();
  GpuCache(const GpuCache&) = delete;
  GpuCache& operator=(const GpuCache&) = delete;

  /// Marks the frame entries are used in; every so often frees those long unused.
  void BeginFrame(std::uint64_t frame);
  /// The GPU copy of `mesh`, uploaded if new or changed; nullptr (one error line per mesh) when
  /// it has no triangles. Valid until the next BeginFrame.
  const GpuMesh* MeshFor(const Mesh& mesh);
  /// The GL texture of `texture`, uploaded if new or changed; 0 (one error line per texture)
  /// when it has no pixels.
  GLuint TextureId(const Texture& texture);
  /// TextureId(texture), or the built-in texture `builtinName` ("white" when empty) where
  /// texture is nullptr or cannot be drawn.
  GLuint TextureOrDefault(const Texture* texture, const std::string& builtinName);
  /// The built-in texture of that name (TexturePatterns), made on first use; white for an
  /// unknown name.
  const Texture& BuiltinTexture(const std::string& name);
  /// Frees every GL object.
  void Release();

  /// One error line per offending asset for the cache's life; `text` builds the line only then,
  /// so a broken asset costs nothing per frame.
  template <class F>
  void ReportOnce(const void* asset, F&& text) {
    if (_reported.contains(asset)) return;
    _reported.insert(asset);
    Log::Error(text());
  }

 private:
  struct TextureEntry {
    GLuint id = 0;
    std::uint64_t version = 0;
    std::uint64_t lastUsed = 0;
  };
  static void FreeMesh(GpuMesh& m);

  std::uint64_t _frame = 0;
  std::unordered_map<std::uint64_t, GpuMesh> _meshes;
  std::unordered_map<const Texture*, TextureEntry> _textures;
  std::unordered_map<std::string, std::unique_ptr<Texture>> _builtins;
  std::unordered_set<const void*> _reported;
  std::vector<float> _vertexScratch;
};

}  // namespace engine::render
