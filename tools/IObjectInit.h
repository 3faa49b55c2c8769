#pragma once

namespace Tools {

/// For components that need an explicit start-up call from their surroundings.
class IObjectInit {
 public:
  virtual ~IObjectInit() = default;
  virtual void Initialize() = 0;
};

}  // namespace Tools
