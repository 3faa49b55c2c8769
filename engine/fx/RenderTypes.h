#pragma once
// The render data types that files may name: the Material asset and the renderer components.
namespace engine {

class Registry;

/// Registers Material (asset), MeshRenderer, SkinnedMeshRenderer and SpriteRenderer
/// (components). Call once at start-up, before any file is read; calling again does nothing.
void RegisterRenderTypes(Registry& registry);

}  // namespace engine
