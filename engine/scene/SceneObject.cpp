#include "engine/scene/SceneObject.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace engine {

SceneObject::SceneObject(World& world, Scene& scene, std::string name)
    : _world(&world), _scene(&scene), _name(std::move(name)) {}

SceneObject::~SceneObject() {
  // Last added goes first, so a component may rely on those added before it while it dies.
  // Out of the lookups before its destructors run: a lookup must never meet it half gone.
  while (!_components.empty()) {
    _world->OnComponentGone(*_components.back());
    _components.pop_back();
  }
}

void SceneObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    Log::Error("Layer " + std::to_string(layer) + " of '" + _name + "' is outside 0..31");
    return;
  }
  _layer = layer;
}

void SceneObject::SetActive(bool active) {
  _world->SetActive(*this, active);
}

void SceneObject::Attach(std::unique_ptr<Component> owned) {
  const ComponentTypeId type = ComponentTypes::OfInstance(*owned);
  Attach(std::move(owned), type);
}

void SceneObject::Attach(std::unique_ptr<Component> owned, ComponentTypeId type) {
  Component& component = *owned;
  component._typeId = type;
  component._object = this;
  component._world = _world;
  component._destroying = _destroying;
  _components.push_back(std::move(owned));
  _world->OnComponentAttached(component);
}

}  // namespace engine
