#pragma once
namespace engine {
class Registry;
}
/// Registers the tools folder's components with their fields.
void RegisterGameToolTypes(engine::Registry& registry);
