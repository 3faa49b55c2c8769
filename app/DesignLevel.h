#pragma once
// DesignLevel: the loop of `fingerfire --level FILE`. The level manager builds the file through
// it at start and again at every level change (Retry, Next), each time as it is on disk then.
//
// A file that cannot be built is never replaced by a shipped level: the error goes to the log and
// over the screen, the track stays empty, and the file is tried again as soon as it changes. A
// change while the level waits for its first game is placed at once, so that game plays it; a
// change once a game has started waits for the next start (Retry, Next). R restarts at once.
//
// The file is a level template (an object node) or a LevelData asset naming one in the content
// folder; both are read afresh. The object templates a level uses are read once per run.
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace app {

class DesignLevel : public engine::Component {
 public:
  /// The level file as the command line gave it.
  std::string file;

  /// Reads the file and builds it under `parent`. False when it cannot: the error is logged and
  /// shown over the screen, and nothing of the file is placed.
  bool Build(engine::Transform& parent);
  /// The last build failed (nothing has built since).
  bool hasFailed() const { return _failed; }
  /// The last build's fault; empty after a build that worked.
  const std::string& error() const { return _error; }
  /// What the HUD shows for the level: the file's name without its extension.
  std::string Label() const;
  /// Plays the file again now, as it is on disk; a running game ends first, as lost.
  void Restart();

  /// How often the file is looked at for changes, in unscaled seconds.
  static constexpr float kCheckSeconds = 0.25f;

 protected:
  void Update() override;

 private:
  // What a build reads, byte for byte: the file and, for a LevelData, its level template. What
  // cannot be read stays empty and unread, so that it coming back counts as a change too.
  struct Contents {
    bool fileRead = false;
    std::string file;
    std::string templatePath;  // content path; empty for a file that is a template itself
    bool templateRead = false;
    std::string levelTemplate;
    bool operator==(const Contents&) const = default;
  };
  Contents ReadContents() const;
  bool BuildFrom(const Contents& contents, engine::Transform& parent, std::string& error);
  void CheckForChange();
  void ShowError();
  void HideError();

  Contents _built;
  std::string _error;
  bool _failed = false;
  bool _playedSinceBuild = false;  // a game has started on this build
  bool _changeAnnounced = false;
  float _sinceCheck = 0.0f;
  engine::Ref<engine::SceneObject> _overlay;
  engine::Ref<engine::SceneObject> _message;
};

}  // namespace app
