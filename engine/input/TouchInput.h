#pragma once
// The scene's touch input component. While it is disabled no finger events reach the game.
// (Finger records and events arrive with the full input module.)
#include "engine/scene/Component.h"

namespace engine {

class TouchInput : public Component {};

}  // namespace engine
