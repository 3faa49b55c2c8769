#pragma once
// RunReport: watches the hub and keeps one record per game (level, result, time, money) for the
// headless run's report and its end conditions.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/Component.h"

namespace app {

struct GameRecord {
  int index = 0;       // the stored zero-based level number when the game started
  std::string name;    // the level data's name, or the --level file
  std::string result;  // "won" or "lost"; empty while the game runs
  double seconds = 0.0;
  float money = 0.0f;
};

class RunReport : public engine::Component {
 public:
  const std::vector<GameRecord>& games() const { return _games; }
  int wonCount() const { return _won; }
  /// Games started so far, the one running included.
  int gameCount() const { return static_cast<int>(_games.size()); }
  nlohmann::json ToJson() const;
  /// Names every game `name` instead of its level data's name (a --level run names its file).
  void NameEveryGame(std::string name) { _fixedName = std::move(name); }

 protected:
  void Start() override;

 private:
  void OnStarted();
  void OnWin();
  void OnLost();
  void Finish(const char* result);

  std::vector<GameRecord> _games;
  std::string _fixedName;
  double _startedAt = 0.0;
  int _won = 0;
};

}  // namespace app
