#pragma once
namespace engine {
class Registry;
}

/// Registers the nail components (levels, gates, nails, looks, pickups, styler).
void RegisterNailTypes(engine::Registry& registry);
