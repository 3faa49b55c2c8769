#pragma once
// The game's state as a small JSON document, read by the browser page's tests (the test hook).
// Read-only: building it changes nothing in the world.
//
// The document:
//   {"state": "loading" (until the loading screen is gone) | "start" | "playing" | "won" | "lost",
//    "level": <1-based stored level number>, "handX": <hand world x>,
//    "money": <stored money>, "levelMoney": <this level's money>,
//    "startPanel": <the start panel shows>, "wins": <games won this run>,
//    "games": <games started this run>, "frame": <world frame count>,
//    "quality": <the quality level drawn: 0 Low, 1 Mid, 2 High>,
//    "levelName": <the placed level's name; "" when none>,
//    "settingsOrigin": "Default" | "Cached" | "Remote" (the remote settings in use)}
// Fields the loaded scenes cannot answer yet (before the main scene) hold 0 or false.
#include <nlohmann/json.hpp>

#include "app/GameSession.h"

namespace app {

/// The state of `session` as the document above.
nlohmann::json PageState(GameSession& session);

}  // namespace app

/// The test hook of the web build: PageState of the running session as JSON text (the empty
/// object before the session exists). The text stays valid until the next call. Exported to the
/// page as Module._fingerfire_page_state; the page's window.fingerfireState() parses it.
extern "C" const char* fingerfire_page_state();
