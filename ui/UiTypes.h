#pragma once
namespace engine {
class Registry;
}
/// Registers the game's screen components with their fields.
void RegisterGameUiTypes(engine::Registry& registry);
