#pragma once
// SceneManager: the build's list of scene files (by build index) and scene loading, at once or
// in the background of the frame loop.
//
// An asynchronous load builds its scene at the start of the next frame (input stage), so the
// frame that asked keeps running with the scenes it had, like a real background load; the
// operation is done from then on. A load that fails (bad index, bad file) is done too, with
// no scene and one error line: nothing waits forever on it.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/World.h"

namespace engine {

enum class LoadSceneMode { Single, Additive };

/// Progress of a background scene load or unload; cheap to copy, valid after the manager is gone.
class AsyncOperation {
 public:
  bool isDone() const { return _state == nullptr || _state->done; }
  /// 0 until done, then 1.
  float progress() const { return isDone() ? 1.0f : 0.0f; }
  /// The loaded scene once done (nullptr for unloads and failed loads).
  Scene* scene() const { return _state != nullptr ? _state->scene : nullptr; }

 private:
  friend class SceneManager;
  struct State {
    bool done = false;
    Scene* scene = nullptr;
  };
  std::shared_ptr<State> _state;
};

class SceneManager : public WorldService, public WorldSystem {
 public:
  explicit SceneManager(World& world) : _world(world) {}

  /// The scene files of the build, as content paths; index i is build index i.
  void SetBuildScenes(std::vector<std::string> contentPaths) {
    _buildScenes = std::move(contentPaths);
  }
  int sceneCountInBuildSettings() const { return static_cast<int>(_buildScenes.size()); }

  /// Loads the scene of `buildIndex` now. Single unloads every other loaded scene (objects marked
  /// to survive loads stay) and makes the new one active. nullptr, with an error line, on failure.
  Scene* LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  /// Starts a load that completes at the start of the next frame.
  AsyncOperation LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Additive);
  /// Unloads `scene` (its objects are destroyed at the end of this frame); done from the next
  /// frame.
  AsyncOperation UnloadSceneAsync(Scene& scene);

  /// Raised right after a scene is built and awake, before any of its components start.
  Event<Scene&> OnSceneLoaded;

  void RunStage(World& world, FrameStage stage) override;

 private:
  struct Pending {
    int buildIndex = -1;
    LoadSceneMode mode = LoadSceneMode::Additive;
    bool unload = false;
    std::shared_ptr<AsyncOperation::State> state;
  };

  World& _world;
  std::vector<std::string> _buildScenes;
  std::vector<Pending> _pending;
};

}  // namespace engine
