/*
 * Moves a text upwards from a recorded start while fading it, then returns or destroys its object
 * when the lifetime is over.
 */
#include "gameplay/level/FloatingText.h"

#include <algorithm>

#include "engine/pool/ObjectPool.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

void FloatingText::RegisterFields(engine::TypeBuilder<FloatingText>& t) {
  t.Field("riseSpeed", &FloatingText::riseSpeed).Field("lifetime", &FloatingText::lifetime);
}

void FloatingText::Awake() {
  _text = sceneObject().GetComponentInChildren<engine::WorldText>(true);
  // The designer's alpha is kept because the fade overwrites it; a reused copy would otherwise
  // start invisible.
  if (_text) _alpha = _text->color.a;
}

void FloatingText::OnEnable() {
  Restart();
}

void FloatingText::Restart() {
  _age = 0.0f;
  // Update places the text from this point, so a copy moved later needs another Restart.
  _start = transform().position();
  if (_text) _text->color.a = _alpha;
}

void FloatingText::Show(const std::string& text) {
  if (_text) _text->SetText(text);
  Restart();
}

void FloatingText::Update() {
  _age += world().time().deltaTime();
  if (_age < lifetime) {
    transform().SetPosition(_start + glm::vec3(0.0f, riseSpeed * _age, 0.0f));
    // Holds its colour for the first part of the rise, then fades quickly.
    const float p = _age / lifetime;
    // Half way through, p is 0.5 and 75 percent of the alpha is left; at 0.9 only 19 percent is.
    if (_text) _text->color.a = _alpha * std::clamp(1.0f - p * p, 0.0f, 1.0f);
    return;
  }
  auto& pool = world().Service<engine::ObjectPool>();
  if (pool.IsSpawned(sceneObject())) {
    pool.Despawn(sceneObject());
  } else {
    world().Destroy(sceneObject());
  }
}
