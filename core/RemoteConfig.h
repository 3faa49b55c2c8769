#pragma once
// RemoteConfig: lives in the loading scene, fetches the remote settings, loads the main scene
// next to it once they are in (fresh, cached or defaults), keeps the loading scene for at least
// `minimumWaitDuration`, then unloads it. It survives scene loads and serves the remote values,
// each read with the caller's default, for the rest of the run.
#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "core/IStats.h"
#include "core/Singleton.h"
#include "engine/assets/Registry.h"
#include "engine/assets/SceneManager.h"
#include "engine/scene/Routine.h"
#include "engine/services/RemoteSettings.h"

/// How far the loading scene is through its wait, 0..1: the share of the minimum wait that has
/// passed, held below the steps still open (the fetch, then the main scene's load), so the bar is
/// full exactly when the loading scene can go. Never falls as time passes.
float LoadingProgress(double elapsedSeconds, float minimumWaitSeconds, bool fetched, bool loaded);

class RemoteConfig : public Core::Singleton<RemoteConfig>, public Core::Interfaces::IStats {
 public:
  // Designer-set fields.
  /// Load the main scene once the settings are in.
  bool increaseSceneOnLoad = false;
  /// The main scene is the last scene of the build, whatever mainSceneIndex says.
  bool mainSceneIsLast = false;
  /// Build index of the main scene.
  int mainSceneIndex = 1;
  /// Seconds the loading scene stays at least, from start-up.
  float minimumWaitDuration = 4.5f;
  /// When false the component shows no statistics.
  bool showDebugLogs = false;

  /// The fetch has completed (with any origin).
  bool isDataReady = false;

  bool HasKey(std::string_view key) const;
  int GetInt(std::string_view key, int defaultValue) const;
  float GetFloat(std::string_view key, float defaultValue) const;
  std::string GetString(std::string_view key, std::string_view defaultValue) const;
  bool GetBool(std::string_view key, bool defaultValue) const;
  /// A value {"x":..,"y":..,"z":..} (missing members count as 0).
  glm::vec3 GetVector3(std::string_view key, glm::vec3 defaultValue) const;
  std::optional<std::string> GetStats() override;

  /// LoadingProgress of this start-up (the main scene counts as loaded only when it is asked for).
  float LoadingProgress() const;

  static void RegisterFields(engine::TypeBuilder<RemoteConfig>& t);

 protected:
  void Start() override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  void OnFetchCompleted(engine::ConfigOrigin origin);
  engine::Routine LoadMainScene();
  engine::RemoteSettings& service() const;
  /// False (after the missing-key warning) when the key is absent.
  bool Present(std::string_view key) const;
  void StopListening();

  double _startupTime = 0.0;
  std::optional<engine::AsyncOperation> _mainLoad;
  bool _listening = false;
};
