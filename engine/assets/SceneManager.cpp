/*
 * Builds scenes through an ObjectBuilder, at once or from a queue, and settles which other scenes
 * stay loaded. Each queued request shares a state object with the operation handed to its caller;
 * RunStage fills in that state at the input stage, sending loads through the same LoadScene that
 * direct callers use. An unload reaches the world straight away, and only its completion waits in
 * the queue.
 */
#include "engine/assets/SceneManager.h"

#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/core/Log.h"

namespace engine {

Scene* SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
  if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) +
               " is not in the build (it has " + std::to_string(sceneCountInBuildSettings()) +
               " scenes)");
    return nullptr;
  }
  ObjectBuilder builder(_world, _world.Service<AssetStore>());
  Scene* scene = builder.LoadScene(_buildScenes[static_cast<std::size_t>(buildIndex)]);
  // Returning before the unloads below means a failed Single load leaves the other scenes in
  // place.
  if (scene == nullptr) return nullptr;  // the builder wrote the error line
  if (mode == LoadSceneMode::Single) {
    for (const auto& other : _world.scenes()) {
      if (other.get() != scene) _world.UnloadScene(*other);  // the surviving scene refuses
    }
    // Set before the event below, so handlers already find the new scene active; an additive load
    // leaves the active scene alone.
    _world.SetActiveScene(*scene);
  }
  OnSceneLoaded.Raise(*scene);
  return scene;
}

AsyncOperation SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
  AsyncOperation op;
  op._state = std::make_shared<AsyncOperation::State>();
  _pending.push_back({buildIndex, mode, false, op._state});
  _world.AddSystem(*this);
  return op;
}

AsyncOperation SceneManager::UnloadSceneAsync(Scene& scene) {
  AsyncOperation op;
  op._state = std::make_shared<AsyncOperation::State>();
  _world.UnloadScene(scene);
  // The index is unused here: RunStage loads nothing for an unload and just marks it done.
  _pending.push_back({-1, LoadSceneMode::Additive, true, op._state});
  _world.AddSystem(*this);
  return op;
}

void SceneManager::RunStage(World& /*world*/, FrameStage stage) {
  if (stage != FrameStage::Input || _pending.empty()) return;
  // Loading runs scene code, which may ask for more loads: those wait for the next frame.
  std::vector<Pending> due;
  due.swap(_pending);
  for (Pending& p : due) {
    if (!p.unload) p.state->scene = LoadScene(p.buildIndex, p.mode);
    p.state->done = true;
  }
}

}  // namespace engine
