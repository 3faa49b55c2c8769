#pragma once
namespace engine {
class Registry;
}

namespace Core {
/// Registers the game framework's components and data assets with their designer-set fields.
void RegisterCoreTypes(engine::Registry& registry);
}  // namespace Core
