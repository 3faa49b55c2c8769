#pragma once
// LevelManager: turns the stored level number into a level on screen. A level is an object
// template named by a LevelData asset; one copy of it is the only child of the manager's object.
//
// Past the last level either a tail of the list repeats (remote "repeatStartLevelIndex") or a
// random level is picked and replayed until it is won. The remote level funnel may replace the
// designer list by level names at start; a funnel that would leave no level never does.
//
// A run may instead hand the manager one level of its own (the program's `--level FILE`): design
// mode. That level is built at start and built anew at every level change (so retry and next
// play it again), and nothing from the lists ever takes its place.
#include <functional>
#include <string>
#include <vector>

#include "core/LevelData.h"
#include "core/Singleton.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"

namespace Core::Managers {
class CoreManager;
}

namespace Managers {

class LevelManager : public Core::Singleton<LevelManager> {
 public:
  // Designer-set fields.
  /// Place the stored level at start and follow OnLevelChanged.
  bool AutoLoad = true;
  /// The active level list, in play order (the funnel may replace it at start).
  std::vector<const Data::LevelData*> Levels;
  /// Every level the funnel may name; names must be unique and non-empty.
  std::vector<const Data::LevelData*> AllLevels;

  static constexpr const char* kLastIndexKey = "LastLoadedLevelIndex";
  static constexpr const char* kLastWonKey = "LastLoadedLevelWon";
  static constexpr const char* kFunnelKey = "levelFunnel";
  static constexpr const char* kRepeatKey = "repeatStartLevelIndex";

  bool InDesignMode() const { return _inDesignMode; }
  int NumberOfTotalLevels() const { return _numberOfTotalLevels; }
  const Data::LevelData* ActiveLevelData() const { return _activeLevelData; }
  bool LevelIsLoaded() const { return _activeLevelData != nullptr; }
  /// The placed copy of the level (the manager's first child); nullptr when none is placed.
  engine::SceneObject* ActiveLevelObject() const;

  /// Places the level for level number `levelIndex` (also the OnLevelChanged handler).
  void LoadLevel(int levelIndex);
  /// Destroys the placed level at once; a hand-placed design level is never removed.
  void ClearLoadedLevel();

  /// Puts the manager in design mode; only before it starts. `build` makes the level under the
  /// given parent (the manager's object) and returns false, having said why, when it cannot:
  /// then nothing is placed and no level-loaded event is raised. `label` is what the HUD shows
  /// for the level.
  void SetDesignLevel(std::string label, std::function<bool(engine::Transform& parent)> build);
  /// The design level's label; empty outside design mode.
  const std::string& DesignLevelLabel() const { return _designLabel; }

  static void RegisterFields(engine::TypeBuilder<LevelManager>& t);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Routine StartSequence();
  engine::Routine ReadAheadLevels();
  void ApplyLevelFunnel();
  int PickIndex(int levelIndex);
  void PlaceLevel(const Data::LevelData* level);
  void PlaceDesignLevel();
  void DestroyChildren();
  void OnGameWin();

  bool _inDesignMode = false;
  int _numberOfTotalLevels = 0;
  const Data::LevelData* _activeLevelData = nullptr;
  bool _listening = false;
  engine::Ref<Core::Managers::CoreManager> _coreManager;
  std::string _designLabel;
  std::function<bool(engine::Transform&)> _buildDesignLevel;
};

}  // namespace Managers
