/*
 * Replaces the loaded scenes by a number counted from 1: 3 loads build index 2.
 */
#include "core/SceneLoader.h"

#include "engine/assets/SceneManager.h"
#include "engine/scene/World.h"

namespace Helpers {

void SceneLoader::LoadScene(int index) {
  world().Service<engine::SceneManager>().LoadScene(index - 1, engine::LoadSceneMode::Single);
}

}  // namespace Helpers
