/*
 * Shared helpers for level objects: playing pooled copies of an effect, moving an object under the
 * placed level, and reporting unset fields in one line.
 */
#include "gameplay/level/LevelEffects.h"

#include <cstdint>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "core/LevelManager.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Log.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/pool/ObjectPool.h"
#include "engine/scene/SceneObject.h"

engine::SceneObject* EffectCopies::Play(engine::World& world, const engine::ObjectTemplate* effect,
                                        const glm::vec3& position) {
  if (effect == nullptr) return nullptr;
  // The pool entry is built on the first play and again only when the caller passes another
  // effect, so repeated bursts skip the naming work.
  if (_source != effect) {
    _source = effect;
    std::string name = !effect->path().empty() ? effect->path() : effect->name();
    // A template made in code has no path; its address keeps its copies apart from others.
    if (name.empty()) name = "effect@" + std::to_string(reinterpret_cast<std::uintptr_t>(effect));
    // The factory holds the bare template pointer, so the template must outlive any later spawn
    // from this entry.
    _pool = engine::PoolTemplate{std::move(name),
                                 [effect](engine::World& w) { return effect->Instantiate(w); }};
  }
  auto& pool = world.Service<engine::ObjectPool>();
  // Checked before spawning, so a skipped burst takes nothing from the pool.
  if (pool.LiveCount(_pool) >= kMaxLive) return nullptr;
  engine::SceneObject* copy = pool.Spawn(_pool, position);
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
    // The separator goes in only after a first name: healthText and pickup unset with hexagonTotal
    // set gives "healthText, pickup".
    if (!missing.empty()) missing += ", ";
    missing += field;
  }
  if (!missing.empty()) engine::Log::Error(who + " is missing " + missing);
}
