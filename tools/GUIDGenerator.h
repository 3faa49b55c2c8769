#pragma once
#include <string>

#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"

namespace Tools {

/// Holds an identifier for its object. While the level is edited, an empty identifier gets a new
/// random one at creation; in play it is only read.
class GUIDGenerator : public engine::Component {
 public:
  std::string _guid;

  static void RegisterFields(engine::TypeBuilder<GUIDGenerator>& t);

  const std::string& GUID() const { return _guid; }
  /// Replaces the identifier with a new random one ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx").
  void Regenerate();

 protected:
  void Awake() override;
};

}  // namespace Tools
