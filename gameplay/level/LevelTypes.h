#pragma once
// Registration of the level objects' component types.
namespace engine {
class Registry;
}

/// Registers every component of gameplay/level that levels place.
void RegisterLevelTypes(engine::Registry& registry);
