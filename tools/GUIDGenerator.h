#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

  /// A new identifier in that layout from four words of `nextWord`.
  static std::string MakeGuid(const std::function<std::uint32_t()>& nextWord);
  /// True for 8-4-4-4-12 hexadecimal digits (either case), the layout identifiers are kept in.
  static bool IsWellFormed(std::string_view guid);

 protected:
  void Awake() override;
};

}  // namespace Tools
