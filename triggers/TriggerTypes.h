#pragma once
namespace engine {
class Registry;
}
/// Registers the triggers folder's components with their fields.
void RegisterGameTriggerTypes(engine::Registry& registry);
