#pragma once
// LevelData: one level's data asset. Its own name (the file name) is the level's key in the
// level funnel.
#include <string>

#include "engine/assets/Asset.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Registry.h"

namespace Data {

class LevelData : public engine::Asset {
 public:
  /// The level's content; may be empty, then nothing is placed.
  const engine::ObjectTemplate* levelTemplate = nullptr;
  /// Whether the tutorial panel shows on this level.
  bool hasTutorial = false;

  const std::string& levelName() const { return name(); }

  static void RegisterFields(engine::TypeBuilder<LevelData>& t) {
    t.Field("levelTemplate", &LevelData::levelTemplate)
        .Field("hasTutorial", &LevelData::hasTutorial);
  }
};

/// The level funnel's text, parsed: the level names in play order.
struct LevelRemote {
  std::vector<std::string> levelKeys;
};

}  // namespace Data
