#include "tools/Grid2D.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"

namespace Tools {

void Grid2D::RegisterFields(engine::TypeBuilder<Grid2D>& t) {
  t.Field("bounds", &Grid2D::bounds)
      .Field("numberOfRow", &Grid2D::numberOfRow)
      .Field("numberOfColumn", &Grid2D::numberOfColumn);
}

void Grid2D::Awake() {
  // A negative count cannot size a cell list: such a grid has no cells and answers -1.
  if (numberOfRow < 0 || numberOfColumn < 0) {
    engine::Log::Error("Grid2D: the row and column counts must not be negative");
    cells.clear();
  } else {
    cells.assign(static_cast<std::size_t>(numberOfRow) * static_cast<std::size_t>(numberOfColumn),
                 false);
  }
  numberOfFilledCells = 0;
}

void Grid2D::Fill() {
  cells.assign(cells.size(), true);
  numberOfFilledCells = static_cast<int>(cells.size());
}

void Grid2D::TryToFill(const glm::vec3& worldPos) {
  const int index = CalculateCellIndexWorld(worldPos);
  if (index < 0 || index >= static_cast<int>(cells.size())) return;
  if (!cells[static_cast<std::size_t>(index)]) ++numberOfFilledCells;
  cells[static_cast<std::size_t>(index)] = true;
}

int Grid2D::CalculateCellIndexWorld(const glm::vec3& worldPos) const {
  const glm::vec3 local = transform().InverseTransformPoint(worldPos);
  return CalculateCellIndexLocal({local.x, 0.0f, local.z});
}

int Grid2D::CalculateCellIndexLocal(const glm::vec3& p) const {
  const float w = bounds.x;
  const float d = bounds.y;
  // An empty rectangle or no cells has nothing to index (and would divide by zero).
  if (w <= 0.0f || d <= 0.0f || numberOfColumn <= 0 || numberOfRow <= 0) return -1;
  if (p.z > d * 0.5f || p.x > w * 0.5f || p.x < -w * 0.5f || p.z < -d * 0.5f) return -1;
  int column = static_cast<int>(std::floor((p.x + w * 0.5f) / (w / numberOfColumn)));
  int row = static_cast<int>(std::floor((p.z + d * 0.5f) / (d / numberOfRow)));
  // The positive edges belong to the last column and row rather than to a cell past the end.
  if (column >= numberOfColumn) column = numberOfColumn - 1;
  if (row >= numberOfRow) row = numberOfRow - 1;
  return column + numberOfColumn * row;
}

}  // namespace Tools
