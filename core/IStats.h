#pragma once
#include <optional>
#include <string>

namespace Core::Interfaces {

/// A component that shows statistics on the overlay. The text may carry colour markup
/// ("<color=red>" ... "</color>").
class IStats {
 public:
  virtual ~IStats() = default;
  /// The current statistics, or nothing when there is nothing to show.
  virtual std::optional<std::string> GetStats() = 0;
};

}  // namespace Core::Interfaces
