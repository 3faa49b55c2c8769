#pragma once
// What `validate` checks on a file that loads: the rules a level must keep to be playable, read
// from the objects as the game builds them (world positions of template copies included), not
// from the file's JSON.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class SceneObject;
}

namespace app::tools {

enum class Severity { Error, Warning };

/// One thing `validate` reports. `where` is "file: object/path" (or a load fault's own place).
struct Finding {
  Severity severity = Severity::Error;
  std::string where;
  std::string message;

  /// "[error] where: message" or "[warning] where: message", as the game's log writes lines.
  std::string Line() const;
};

/// The band of world x the hand covers: its movement bounds widened by its own half width.
struct TrackReach {
  float minX = 0.0f;
  float maxX = 0.0f;
};

/// The hand's reach from the player of the game's scenes (the build list in `content`), or
/// nothing when no scene has a player to read it from.
std::optional<TrackReach> FindTrackReach(const std::filesystem::path& content);

struct CheckOptions {
  /// The level rules as well: a win zone, everything on the track, gates in pairs.
  bool isLevel = false;
  /// Where the track's sides are; without it that rule is left out.
  std::optional<TrackReach> track;
};

/// Appends what is wrong with the built tree under `root` (read from `file`) to `findings`.
/// Every tree: health of 1 or more, sibling names unique, no two solid colliders at one spot.
/// Levels also: a win zone; nothing beyond the track's sides, under the floor or past the win
/// zone; each gate with exactly one partner within its neighbour reach.
void CheckBuiltTree(const engine::SceneObject& root, const std::string& file,
                    const CheckOptions& options, std::vector<Finding>& findings);

}  // namespace app::tools
