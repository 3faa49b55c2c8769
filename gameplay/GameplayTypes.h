#pragma once
namespace engine {
class Registry;
}
/// Registers the gameplay components (player, nails, level objects) with their fields.
void RegisterGameplayTypes(engine::Registry& registry);
