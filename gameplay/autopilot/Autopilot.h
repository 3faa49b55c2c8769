#pragma once
// Autopilot: a steering bot that plays the running level like a decent player (see Autopilot.cpp).
#include "engine/scene/Component.h"

class Autopilot : public engine::Component {
 public:
 protected:
  void Update() override;
};
