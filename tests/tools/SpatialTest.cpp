/*
 * Checks three helpers that work on space: random placement of boxes in a volume without overlap,
 * lookup and filling of cells in a flat grid, and a hollow box put together from wall objects. The
 * filler tests need no world, just a seeded random source. The grid and hollow box fixtures create
 * their component through a helper that sets its fields in a callback, then tests call its methods
 * directly and compare cells or child transforms.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "tools/EditMode.h"
#include "tools/Grid2D.h"
#include "tools/HollowBox.h"
#include "tools/VolumeFiller.h"

using engine::Bounds;
using engine::LogLevel;
using namespace Tools;

namespace {

// Has to follow the wording of the logged error, spelling included, or the check for it fails.
constexpr const char* kNoPlace = "Couldnt generate position in scope of trials";

// Bounds are built from a centre and half extents, so a full size is halved here: (10, 4, 10)
// becomes (5, 2, 5).
Bounds Box(glm::vec3 center, glm::vec3 size) {
  return {center, size * 0.5f};
}

}  // namespace

TEST(VolumeFiller, PlacesBoxesInsideWithoutOverlapFromAFixedSeed) {
  // The fixed seed gives the same positions in each run, so the number placed does not vary
  // between runs.
  engine::Random random(7);
  const Bounds volume = Box({5, 0, -3}, {10, 4, 10});
  VolumeFiller filler(volume, 200, random);
  engine::LogCapture log;
  int placed = 0;
  for (int i = 0; i < 6; ++i) {
    glm::vec3 position;
    // The box handed in lies far outside the volume: its size matters, not its centre. A search
    // that finds no place is allowed here, since six random boxes need not all fit.
    if (!filler.FindPositionToBounds(Box({100, 100, 100}, {2, 2, 2}), position)) continue;
    ++placed;
    // A successful call appends the placed box to the list, so the last entry is the one just
    // found.
    const Bounds got = filler.filledBounds().back();
    EXPECT_EQ(got.center, position);
    EXPECT_TRUE(VolumeFiller::BoundsIsEncapsulated(volume, got));
  }
  EXPECT_GT(placed, 2);
  const auto& filled = filler.filledBounds();
  // Starting b after a compares each pair once and keeps a box from being tested against itself.
  for (std::size_t a = 0; a < filled.size(); ++a) {
    for (std::size_t b = a + 1; b < filled.size(); ++b)
      EXPECT_FALSE(filled[a].Intersects(filled[b]));
  }
}

TEST(VolumeFiller, FailsWithTheErrorLineWhenNoPlaceFits) {
  struct Case {
    const char* name;
    glm::vec3 first;  // placed beforehand when non-zero
    glm::vec3 target;
  };
  // A width of 11 exceeds the volume's 10. In the second case a 6-wide box must have its centre
  // between -2 and 2 on each axis, so two centres are at most 4 apart where 6 would be needed, and
  // no seed can make both fit.
  const Case cases[] = {
      {"too wide on one axis", {0, 0, 0}, {11, 1, 1}},
      {"two halves-and-more never fit", {6, 6, 6}, {6, 6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Random random(3);
    VolumeFiller filler(Box({0, 0, 0}, {10, 10, 10}), 50, random);
    glm::vec3 position;
    // A zero size means that nothing is placed beforehand.
    if (c.first != glm::vec3(0.0f)) {
      ASSERT_TRUE(filler.FindPositionToBounds(Box({}, c.first), position));
    }
    const std::size_t before = filler.filledBounds().size();
    engine::LogCapture log;
    // Starting from a non-zero value shows that a failed search writes zero to the output and does
    // not leave it untouched.
    position = glm::vec3(9.0f);
    EXPECT_FALSE(filler.FindPositionToBounds(Box({}, c.target), position));
    EXPECT_EQ(position, glm::vec3(0.0f));
    EXPECT_EQ(filler.filledBounds().size(), before);
    EXPECT_TRUE(log.Has(LogLevel::Error, kNoPlace));
  }
}

class Grid2DTest : public ::testing::Test {
 protected:
  Grid2D& MakeGrid(glm::vec2 bounds, int rows, int columns) {
    engine::SceneObject& object = world.CreateObject("Grid");
    // The fields are set in the callback because the cell list gets its size, rows times columns,
    // at creation.
    return *object.AddComponentWith<Grid2D>([&](Grid2D& g) {
      g.bounds = bounds;
      g.numberOfRow = rows;
      g.numberOfColumn = columns;
    });
  }
  engine::World world;
  engine::Scene& scene = world.CreateScene("Main");
};

TEST_F(Grid2DTest, LocalPositionsMapToColumnPlusColumnsTimesRow) {
  struct Case {
    glm::vec2 bounds;
    int rows, columns;
    glm::vec3 local;
    int index;
  };
  // The rectangle is centred on the local origin. With bounds 4 by 2 and 2 rows of 4 columns the
  // cells are 1 by 1, so (1.5, 0, 0.5) gives column floor(1.5 + 2) = 3, row floor(0.5 + 1) = 1 and
  // index 3 + 4 * 1 = 7.
  const Case cases[] = {
      {{3, 3}, 3, 3, {0, 0, 0}, 4},
      {{3, 3}, 3, 3, {-1.5f, 0, -1.5f}, 0},
      {{4, 2}, 2, 4, {1.5f, 0, 0.5f}, 7},
      {{4, 2}, 2, 4, {-1.5f, 7, 0.5f}, 4},  // height does not matter
      {{4, 2}, 2, 4, {2, 0, 1}, 7},         // the positive edges belong to the last cell
      {{4, 2}, 2, 4, {2.01f, 0, 0}, -1},
      {{4, 2}, 2, 4, {0, 0, -1.01f}, -1},
      {{0, 0}, 3, 3, {0, 0, 0}, -1},  // an empty rectangle has no cells
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const Grid2D& grid = MakeGrid(c.bounds, c.rows, c.columns);
    // The cell count follows the rows and columns alone: the case with empty bounds still has 9
    // cells, though no position maps to them.
    EXPECT_EQ(grid.cells.size(), static_cast<std::size_t>(c.rows * c.columns));
    EXPECT_EQ(grid.CalculateCellIndexLocal(c.local), c.index);
  }
}

TEST_F(Grid2DTest, WorldPositionsUndoTheObjectsPlacement) {
  Grid2D& grid = MakeGrid({4, 2}, 2, 4);
  grid.transform().SetPosition({10, 5, 0});
  grid.transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  grid.transform().SetLocalScale({2, 2, 2});
  EXPECT_EQ(grid.CalculateCellIndexWorld({10, 0, 0}), 6);  // local origin: column 2, row 1
  // Local (1.5, 0, 0.5) turned a quarter about y and doubled.
  EXPECT_EQ(grid.CalculateCellIndexWorld(grid.transform().TransformPoint({1.5f, 3, 0.5f})), 7);
  // The quarter turn about y maps world +z to local -x, and the scale halves the distance: 5
  // becomes local x = -2.5, beyond the edge at -2.
  EXPECT_EQ(grid.CalculateCellIndexWorld({10, 0, 5}), -1);
}

TEST_F(Grid2DTest, FillingCountsEachCellOnceUntilFull) {
  Grid2D& grid = MakeGrid({3, 3}, 3, 3);
  EXPECT_FALSE(grid.isFilled());
  // With 3 by 3 cells of size 1, these values are the cell centres on both axes, so the loops
  // reach all nine cells.
  for (float x : {-1.0f, 0.0f, 1.0f}) {
    for (float z : {-1.0f, 0.0f, 1.0f})
      grid.TryToFill({x, 0, z});
  }
  EXPECT_TRUE(grid.isFilled());
  // Neither a cell that is already filled nor a point outside the grid changes the count.
  grid.TryToFill({0, 0, 0});
  grid.TryToFill({50, 0, 0});
  EXPECT_EQ(grid.numberOfFilledCells, 9);

  Grid2D& other = MakeGrid({3, 3}, 3, 3);
  other.TryToFill({0, 0, 0});
  // Still in the centre cell: floor(0.2 + 1.5) = 1 for column and row, giving index 1 + 3 * 1 = 4.
  other.TryToFill({0.2f, 0, 0.2f});
  EXPECT_EQ(other.numberOfFilledCells, 1);
  EXPECT_TRUE(other.cells[4]);
  other.Fill();
  EXPECT_TRUE(other.isFilled());
  // The count ends at 9 and not 10, so Fill does not add the cell filled earlier a second time.
  EXPECT_EQ(other.numberOfFilledCells, 9);
}

class HollowBoxTest : public ::testing::Test {
 protected:
  HollowBox& MakeBox(bool ground, bool ceil) {
    // Walls are built just while editing. Creating the component does not build them, though; that
    // waits for OnValidate, which each test calls itself.
    world.Service<EditMode>().editing = true;
    engine::SceneObject& object = world.CreateObject("Box");
    return *object.AddComponentWith<HollowBox>([&](HollowBox& b) {
      b.createGround = ground;
      b.createCeil = ceil;
    });
  }
  // Compares by distance, as turned and scaled transforms carry rounding errors, and prints the
  // actual vector on failure.
  static void ExpectVec(const glm::vec3& a, const glm::vec3& b) {
    EXPECT_NEAR(glm::length(a - b), 0.0f, 1e-5f) << a.x << "," << a.y << "," << a.z;
  }
  engine::World world;
  engine::Scene& scene = world.CreateScene("Main");
};

TEST_F(HollowBoxTest, WallsEncloseTheInnerSizeAndOverlapAtCorners) {
  HollowBox& box = MakeBox(true, true);
  // Moved off the origin so that local and world positions differ; the checks below are local.
  box.transform().SetPosition({3, 0, 0});
  box.OnValidate();
  ASSERT_EQ(box.walls.size(), 4u);
  EXPECT_EQ(box.transform().childCount(), 6);
  // The inner size is 1 and the walls are 0.2 deep, so a wall's centre lies 0.5 + 0.1 = 0.6 from
  // the middle. Its length is 1 + 2 * 0.2 = 1.4, which makes neighbours overlap at the corners.
  const glm::vec3 positions[4] = {
      {0.6f, 0.5f, 0}, {-0.6f, 0.5f, 0}, {0, 0.5f, -0.6f}, {0, 0.5f, 0.6f}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    engine::Transform& wall = box.walls[i]->transform();
    ExpectVec(wall.localPosition(), positions[i]);
    ExpectVec(wall.localScale(), {1.4f, 1, 0.2f});
    // The side walls turn a quarter, so their length lies along z.
    ExpectVec(wall.TransformDirection({1, 0, 0}), i < 2 ? glm::vec3(0, 0, -1) : glm::vec3(1, 0, 0));
  }
  ExpectVec(box.ground->transform().localPosition(), {0, -0.1f, 0});
  ExpectVec(box.ceil->transform().localPosition(), {0, 1.1f, 0});
  ExpectVec(box.ceil->transform().localScale(), {1.2f, 0.2f, 1.2f});

  // Resizing moves the same walls; a missing first wall rebuilds all four.
  box.width = 3;
  box.createGround = false;
  engine::SceneObject* first = box.walls[0].Get();
  box.OnValidate();
  EXPECT_EQ(box.walls[0].Get(), first);
  ExpectVec(box.walls[0]->transform().localPosition(), {1.6f, 0.5f, 0});
  ExpectVec(box.walls[2]->transform().localScale(), {3.4f, 1, 0.2f});
  EXPECT_TRUE(box.ground);  // clearing the flag keeps the floor
  // Destroyed at once, so the handle in the list already reads as empty when OnValidate looks at
  // it.
  world.DestroyNow(*box.walls[0]);
  box.OnValidate();
  EXPECT_TRUE(box.walls[0]);
  // Three old walls, the floor, the ceiling and four new walls make 9.
  EXPECT_EQ(box.transform().childCount(), 9);  // four new walls beside the three old ones
}

TEST_F(HollowBoxTest, BuildsNothingWhileTheGameIsPlaying) {
  HollowBox& box = MakeBox(true, false);
  // MakeBox switches editing on, so it has to be switched off here, before OnValidate.
  world.Service<EditMode>().editing = false;
  box.OnValidate();
  EXPECT_TRUE(box.walls.empty());
  EXPECT_EQ(box.transform().childCount(), 0);
}
