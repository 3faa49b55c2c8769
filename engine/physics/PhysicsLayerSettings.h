#pragma once
// PhysicsLayerSettings: the scene's layer collision matrix from a file. On Awake each listed pair
// of layers stops being tested against each other in the world's physics (no contacts, no trigger
// hooks, and no cost past the broadphase), e.g. bullets that fly in packs and never react to one
// another. A pair with a layer outside 0..31 is refused with an error line, the rest still apply.
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

template <class C>
class TypeBuilder;

struct LayerPair {
  int a = 0;
  int b = 0;
  static void RegisterFields(TypeBuilder<LayerPair>& t);
};

class PhysicsLayerSettings : public Component {
 public:
  std::vector<LayerPair> ignoredPairs;

 protected:
  void Awake() override;
};

}  // namespace engine
