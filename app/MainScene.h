#pragma once
// Builds the main scene. Until scenes load from content files, it is put together in code.
namespace engine {
class World;
}

namespace app {

/// The main scene's managers: touch input, event hub, game controller.
void BuildMainScene(engine::World& world);

}  // namespace app
