/*
 * Makes an empty scene the active one, then gives it three objects with one component each, the
 * core manager last, when the other two already exist.
 */
#include "app/MainScene.h"

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/input/TouchInput.h"
#include "engine/scene/World.h"

namespace app {

void BuildMainScene(engine::World& world) {
  engine::Scene& scene = world.CreateScene("Main", 1);
  world.SetActiveScene(scene);
  world.CreateObject("TouchInput", scene).AddComponent<engine::TouchInput>();
  world.CreateObject("ActionManager", scene).AddComponent<Core::Managers::ActionManager>();
  world.CreateObject("CoreManager", scene).AddComponent<Core::Managers::CoreManager>();
}

}  // namespace app
