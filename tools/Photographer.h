#pragma once
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace Tools {

/// A marker scenes may hold; it has no fields. TakePhoto() records what a capture would take
/// (file name and screen size); the renderer does the capturing.
class Photographer : public engine::Component {
 public:
  struct Shot {
    std::string fileName;
    int width = 0;
    int height = 0;
  };

  /// Records one capture of the screen as it is now, named "<prefix>_<n>.png" (n from 1).
  const Shot& TakePhoto(const std::string& prefix = "shot");
  const std::vector<Shot>& shots() const { return _shots; }

 private:
  std::vector<Shot> _shots;
};

}  // namespace Tools
