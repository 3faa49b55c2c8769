#pragma once
// EffectReturn: ends an effect copy once every particle system in it has stopped and its last
// particle has died: a copy the object pool handed out goes back to the pool, any other copy is
// destroyed. Put on an effect template's root in place of a Destroy stop action, so bursts played
// again and again reuse their copies.
#include <vector>

#include "engine/assets/Registry.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class EffectReturn : public engine::Component {
 public:
  static void RegisterFields(engine::TypeBuilder<EffectReturn>& t);

 protected:
  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;

 private:
  std::vector<engine::Ref<engine::ParticleSystem>> _systems;
  bool _seenAlive = false;
};
