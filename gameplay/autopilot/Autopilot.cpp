#include "gameplay/autopilot/Autopilot.h"

void Autopilot::Update() {}
