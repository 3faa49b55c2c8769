/*
 * Keeps capture requests in memory under one running number shared by all prefixes.
 */
#include "tools/Photographer.h"

#include "engine/scene/World.h"

namespace Tools {

const Photographer::Shot& Photographer::TakePhoto(const std::string& prefix) {
  const engine::EngineSettings& settings = world().settings();
  _shots.push_back({prefix + "_" + std::to_string(_shots.size() + 1) + ".png", settings.screenWidth,
                    settings.screenHeight});
  // The reference holds only until the next call, which may reallocate the list.
  return _shots.back();
}

}  // namespace Tools
