#pragma once
// The main scene's managers and the shipped player, with one level as the whole level list: what
// the autopilot needs to play a level headless, for the tests and the benchmarks alike.
#include <string>

#include <nlohmann/json.hpp>

namespace testsupport {

inline nlohmann::json MainSceneManagers(const std::string& level) {
  nlohmann::json scene = nlohmann::json::parse(R"({
    "name": "Main", "buildIndex": 1,
    "objects": [
      { "name": "TouchInput", "components": [ { "type": "TouchInput" } ] },
      { "name": "ActionManager", "components": [ { "type": "ActionManager" } ] },
      { "name": "CoreManager", "components": [ { "type": "CoreManager", "autoSave": true,
                                                 "autoStart": true } ] },
      { "name": "HapticManager", "components": [ { "type": "HapticManager", "minBreak": 0.1 } ] },
      { "name": "LevelManager", "components": [ { "type": "LevelManager", "AutoLoad": true } ] },
      { "name": "Camera", "tag": "MainCamera", "position": [0, 5.5, -7],
        "components": [ { "type": "Camera", "targetSize": [540, 960] } ] },
      { "name": "Player", "template": "templates/player.json" }
    ] })");
  for (nlohmann::json& object : scene["objects"]) {
    if (object["name"] != "LevelManager") continue;
    nlohmann::json& manager = object["components"][0];
    manager["Levels"] = {level};
    manager["AllLevels"] = {level};
  }
  return scene;
}

}  // namespace testsupport
