#pragma once
// The smallest nail the targets accept: a kinematic box tagged "FingerNail" with a FingerNail.
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/pool/PoolTemplate.h"
#include "engine/scene/World.h"
#include "gameplay/nails/FingerNail.h"

namespace testsupport {

inline engine::PoolTemplate BareNailTemplate() {
  return {"nail", [](engine::World& w) {
            auto& o = w.CreateObject("Nail");
            o.SetTag("FingerNail");
            o.AddComponent<engine::BoxCollider>();
            o.AddComponentWith<engine::Rigidbody>([](auto& b) { b.isKinematic = true; });
            o.AddComponent<FingerNail>();
            return &o;
          }};
}

}  // namespace testsupport
