#pragma once
// GameSession: what every run shares, window or not: the world with the game's types, the data
// folder, the content, the services, the loading scene, and the run's own hooks on the main scene
// (report, design level, autopilot, recording). The loops only step it and say when to stop.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/DesignLevel.h"
#include "app/RunReport.h"
#include "engine/core/FileLock.h"
#include "engine/scene/Ref.h"
#include "engine/scene/World.h"

namespace app {

/// Times of the frames of play, for the report.
struct FrameStats {
  std::int64_t frames = 0;
  double totalMs = 0.0;
  double maxMs = 0.0;
  /// Frames that took longer than kSlowFrameMs: the ones a player may feel on a busy device.
  std::int64_t slowFrames = 0;
  static constexpr double kSlowFrameMs = 2.0;

  void Add(double ms);
  double averageMs() const { return frames > 0 ? totalMs / static_cast<double>(frames) : 0.0; }
};

class GameSession {
 public:
  explicit GameSession(const CommandLine& commandLine);
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  /// Sets everything up and loads the loading scene. False, after error lines, when the run
  /// cannot start (an unreadable replay, no loading scene); nothing has been played then.
  bool Start();
  /// After a Start that failed: the line a player at the window should read (empty when the log
  /// says it all, for a person at a terminal).
  const std::string& startError() const { return _startError; }
  engine::World& world() { return _world; }
  const CommandLine& commandLine() const { return _cl; }

  /// The main scene is in: frames from now on are frames of play.
  bool isPlaying() const;
  /// Counts a frame of start-up (frames while settings are fetched are free). False, with an
  /// error line, once the main scene is a minute of such frames late: the content is broken and
  /// it will not come.
  bool CheckStartup();
  /// Steps `delta` seconds at a time until the main scene is in. False, with an error line,
  /// when it never comes (broken content). Waits in real time only while settings are fetched.
  bool RunStartup(float delta);
  /// The run has done what the command line asked, after `played` frames of play; a run that
  /// names no end (no --frames, no --levels) ends after `defaultFrames`.
  bool IsDone(std::int64_t played, std::int64_t defaultFrames) const;
  /// A run towards --levels with no --frames that has had no game running for kStallSeconds
  /// (unscaled): no one will press the end panel's buttons, so it would never end. Unattended
  /// loops ask this each frame; a window has a person who can.
  bool IsStalled();
  static constexpr double kStallSeconds = 120.0;
  /// A --level file that does not build (or a main scene that cannot take one): the window
  /// shows why and waits for a fix; unattended loops stop with status 1.
  bool designLevelFailed() const;
  /// Ends the run: quit hooks, analytics flush, the recording, the summary line and the report.
  /// The exit status: 0, or 1 when something asked for could not be written.
  int Finish(const FrameStats& stats);
  /// Adds a section to the --report document (a loop's own figures); the last value per key wins.
  void AddToReport(const std::string& key, nlohmann::json value) {
    _reportExtra[key] = std::move(value);
  }
  /// The games of the run so far; null before the main scene is in.
  const RunReport* report() const { return _report.Get(); }

 private:
  void OnMainSceneLoaded(engine::Scene& scene);
  void BeginDesignLevel(engine::Scene& scene);
  bool LockDataFolder();

  CommandLine _cl;
  engine::World _world;
  std::filesystem::path _data;
  std::unique_ptr<engine::FileLock> _dataLock;
  std::string _startError;
  engine::Ref<RunReport> _report;
  engine::Ref<DesignLevel> _design;
  bool _designBroken = false;
  bool _haveData = false;
  std::optional<double> _idleSince;
  std::int64_t _startupFrames = 0;
  nlohmann::json _reportExtra = nlohmann::json::object();
};

}  // namespace app
