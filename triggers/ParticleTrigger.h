#pragma once
// ParticleTrigger: on its named global event, plays the particle systems of its own object and
// of the objects below it, or makes each of its own object's systems emit a burst.
#include <cstdint>
#include <vector>

#include "engine/assets/Registry.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/Ref.h"
#include "triggers/BaseTrigger.h"

namespace Core::ActionTriggers {

class ParticleTrigger : public BaseTrigger {
 public:
  enum class Mode : std::int32_t { Play = 0, Emit = 1 };

  Mode mode = Mode::Play;
  /// Filled at creation with the particle systems on this object (not its children), in
  /// component order.
  std::vector<engine::Ref<engine::ParticleSystem>> particles;
  /// Particles per burst in mode Emit.
  std::int32_t emitCount = 1;

  /// Plays, or emits `emitCount` from, every particle system in order; ones destroyed since
  /// creation are skipped. Play also plays the systems below this object (as one effect).
  void Trigger() override;

  static void RegisterFields(engine::TypeBuilder<ParticleTrigger>& t);

 protected:
  void Awake() override;
};

}  // namespace Core::ActionTriggers
