#pragma once
// Grid2D: a rectangle on the object's local ground plane (x by z, centred on its origin) cut into
// cells that are filled one by one.
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"

namespace Tools {

class Grid2D : public engine::Component {
 public:
  /// Size along local x and local z.
  glm::vec2 bounds{0.0f};
  /// Rows along local z, columns along local x.
  int numberOfRow = 3;
  int numberOfColumn = 3;

  /// One flag per cell; column c, row r is entry c + numberOfColumn × r.
  std::vector<bool> cells;
  int numberOfFilledCells = 0;

  static void RegisterFields(engine::TypeBuilder<Grid2D>& t);

  /// Every cell filled.
  bool isFilled() const { return numberOfFilledCells == static_cast<int>(cells.size()); }

  /// Marks every cell filled.
  void Fill();
  /// Fills the cell under `worldPos` (counted once); outside the rectangle nothing happens.
  void TryToFill(const glm::vec3& worldPos);
  /// The cell under a world position, or -1 outside.
  int CalculateCellIndexWorld(const glm::vec3& worldPos) const;
  /// The cell under a local position (y ignored), or -1 outside.
  int CalculateCellIndexLocal(const glm::vec3& localPos) const;

 protected:
  void Awake() override;
};

}  // namespace Tools
