#include "gameplay/level/LevelEffects.h"

#include <glm/gtc/quaternion.hpp>

#include "core/LevelManager.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Log.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/SceneObject.h"

engine::SceneObject* PlayParticleCopy(engine::World& world, const engine::ObjectTemplate* effect,
                                      const glm::vec3& position) {
  if (effect == nullptr) return nullptr;
  engine::SceneObject* copy =
      effect->Instantiate(world, nullptr, position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (copy == nullptr) return nullptr;
  engine::ParticleSystem::PlayAll(*copy);
  return copy;
}

void AdoptIntoLevel(engine::SceneObject& object) {
  engine::SceneObject* level = nullptr;
  if (auto* manager = Managers::LevelManager::Instance()) level = manager->ActiveLevelObject();
  object.transform().SetParent(level != nullptr ? &level->transform() : nullptr, true);
}

void ReportMissingFields(const std::string& who,
                         std::initializer_list<std::pair<const char*, bool>> fields) {
  std::string missing;
  for (const auto& [field, isSet] : fields) {
    if (isSet) continue;
    if (!missing.empty()) missing += ", ";
    missing += field;
  }
  if (!missing.empty()) engine::Log::Error(who + " is missing " + missing);
}
