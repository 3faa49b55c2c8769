#pragma once
// HeadCollider: a head in the level; it catches nails (they stick in it) and does nothing else.
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"

class HeadCollider : public engine::Component {
 protected:
  void OnTriggerEnter(engine::Collider& other) override;
};
