#pragma once
// Chronometer: a stopwatch of play time. It shows nothing itself; it reports its time to the
// statistics overlay.
#include <optional>
#include <string>

#include "core/IStats.h"
#include "engine/scene/Component.h"

namespace engine {
template <class C>
class TypeBuilder;
}

namespace UI {

class Chronometer : public engine::Component, public Core::Interfaces::IStats {
 public:
  // Designer-set fields.
  /// Follow the game: run on start, hold on win or loss, reset on a new level.
  bool runOnGameplay = true;
  /// Elapsed seconds (scaled time).
  float timer = 0.0f;

  /// Runs on from the current time.
  void StartChronometer();
  /// Holds the current time.
  void PauseChronometer();
  /// Resets to zero and holds.
  void StopChronometer();
  bool IsActive() const { return _isActive; }

  /// "  HH:MM:SS:mmm" of the timer, rounded to whole milliseconds (whole days are dropped).
  std::optional<std::string> GetStats() override;

  static void RegisterFields(engine::TypeBuilder<Chronometer>& t);

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool _isActive = false;
  bool _listening = false;
};

}  // namespace UI
