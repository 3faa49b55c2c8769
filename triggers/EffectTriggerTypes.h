#pragma once
namespace engine {
class Registry;
}
/// Registers the material, particle and timing components with their fields.
void RegisterEffectTriggerTypes(engine::Registry& registry);
