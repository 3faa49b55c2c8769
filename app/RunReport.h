#pragma once
// RunReport: watches the hub and keeps one record per game (level, result, time, money) for the
// headless run's report and its end conditions, and what the player had over the game (where the
// hand was, the open fingers and the nail levels) so a benchmark can redo the same shooting.
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class NailShooter;
class NailUpgradeManager;

namespace app {

/// The player at a moment of a game: at its start, whenever the fingers or a nail level change,
/// and every kSampleSeconds between for the hand's path.
struct PlayerSample {
  double seconds = 0.0;  // since the game started
  glm::vec3 hand{0.0f};
  int fingers = 0;
  int fireRateLevel = 0;
  int rangeLevel = 0;
  int damageLevel = 0;
};

struct GameRecord {
  int index = 0;       // the stored zero-based level number when the game started
  std::string name;    // the level data's name, or the --level file
  std::string result;  // "won" or "lost"; empty while the game runs
  double seconds = 0.0;
  float money = 0.0f;
  glm::vec3 levelOrigin{0.0f};  // where the level manager places the level
  std::vector<PlayerSample> timeline;
};

class RunReport : public engine::Component {
 public:
  static constexpr double kSampleSeconds = 0.1;

  const std::vector<GameRecord>& games() const { return _games; }
  int wonCount() const { return _won; }
  /// Games started so far, the one running included.
  int gameCount() const { return static_cast<int>(_games.size()); }
  nlohmann::json ToJson() const;
  /// Names every game `name` instead of its level data's name (a --level run names its file).
  void NameEveryGame(std::string name) { _fixedName = std::move(name); }
  /// Samples each game's timeline; off unless a report is asked for, so a long run without one
  /// keeps a flat memory.
  void KeepTimelines(bool keep) { _keepTimelines = keep; }

 protected:
  void Start() override;
  void Update() override;

 private:
  void OnStarted();
  void OnWin();
  void OnLost();
  void Finish(const char* result);

  std::vector<GameRecord> _games;
  engine::Ref<NailShooter> _shooter;
  engine::Ref<NailUpgradeManager> _upgrades;
  std::string _fixedName;
  double _startedAt = 0.0;
  int _won = 0;
  bool _keepTimelines = false;
};

}  // namespace app
