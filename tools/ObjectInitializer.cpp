/*
 * Collects the targets into a list first, then calls Initialize on them in the order the search
 * gave.
 */
#include "tools/ObjectInitializer.h"

#include <vector>

#include "engine/scene/SceneObject.h"
#include "tools/IObjectInit.h"

namespace Tools {

void ObjectInitializer::Start() {
  std::vector<IObjectInit*> targets;
  sceneObject().GetComponentsInChildren<IObjectInit>(targets, true);
  for (IObjectInit* target : targets)
    target->Initialize();
}

}  // namespace Tools
