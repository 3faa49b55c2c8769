#pragma once
namespace engine {
class Registry;
}
/// Registers the player's components (state, movement, shooter, fingers) with their fields, and
/// the hand's animation event handlers.
void RegisterPlayerTypes(engine::Registry& registry);
