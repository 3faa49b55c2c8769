#pragma once
// RingDoor: a marker in the level templates; it has no behaviour of its own.
#include "engine/scene/Component.h"

class RingDoor : public engine::Component {};
