#include "tools/BoxRandomObjectSpawner.h"

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/World.h"
#include "tools/EditMode.h"
#include "tools/VolumeFiller.h"

namespace Tools {

void BoxRandomObjectSpawner::RegisterFields(engine::TypeBuilder<BoxRandomObjectSpawner>& t) {
  t.Field("template", &BoxRandomObjectSpawner::template_)
      .Field("numberOfObjects", &BoxRandomObjectSpawner::numberOfObjects)
      .Field("numberOfTrials", &BoxRandomObjectSpawner::numberOfTrials);
}

void BoxRandomObjectSpawner::SpawnTemplatesRuntime() {
  if (!EditMode::IsPlaying(world())) return;
  // The box is a set-up requirement; without it (or a template) there is nothing to fill.
  auto* box = GetComponent<engine::BoxCollider>();
  if (box == nullptr) {
    engine::Log::Error("BoxRandomObjectSpawner: needs a BoxCollider on its object");
    return;
  }
  if (template_ == nullptr) {
    engine::Log::Error("BoxRandomObjectSpawner: no template to copy");
    return;
  }
  VolumeFiller filler(box->bounds(), numberOfTrials, world().random());
  for (int i = 0; i < numberOfObjects; ++i) {
    engine::SceneObject* copy = template_->Instantiate(world());
    if (copy == nullptr) continue;
    // A copy without a collider has no size to place: it stays where it was made.
    if (auto* collider = copy->GetComponent<engine::Collider>()) {
      glm::vec3 position;
      if (filler.FindPositionToBounds(collider->bounds(), position)) {
        copy->transform().SetPosition(position);
      }
    } else {
      engine::Log::Error("BoxRandomObjectSpawner: the copy has no collider to place by");
    }
    copy->transform().SetParent(&transform(), true);
  }
}

}  // namespace Tools
