/*
 * Builds a hollow box out of cube objects and keeps it fitted to its sizes during editing.
 * OnValidate creates a wanted floor or ceiling and then calls UpdateWalls, which remakes the walls
 * if needed and places the parts that exist. CreateCube parents each part to this object, so those
 * placements are relative to the box.
 */
#include "tools/HollowBox.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/fx/MeshLibrary.h"
#include "engine/fx/MeshRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/World.h"
#include "tools/EditMode.h"

namespace Tools {

void HollowBox::RegisterFields(engine::TypeBuilder<HollowBox>& t) {
  t.Field("width", &HollowBox::width)
      .Field("depth", &HollowBox::depth)
      .Field("height", &HollowBox::height)
      .Field("wallDepth", &HollowBox::wallDepth)
      .Field("walls", &HollowBox::walls)
      .Field("ground", &HollowBox::ground)
      .Field("ceil", &HollowBox::ceil)
      .Field("createGround", &HollowBox::createGround)
      .Field("createCeil", &HollowBox::createCeil);
}

void HollowBox::OnValidate() {
  if (EditMode::IsPlaying(world())) return;
  // New parts come before UpdateWalls because only that call sizes and places them. Clearing a
  // flag later removes nothing: an existing part is still kept and placed.
  if (createCeil && !ceil) CreateCeilObject();
  if (createGround && !ground) CreateGroundObject();
  UpdateWalls();
}

engine::SceneObject& HollowBox::CreateCube(const char* name) {
  engine::SceneObject& cube = world().CreateObject(name);
  cube.AddComponentWith<engine::MeshRenderer>([this](engine::MeshRenderer& r) {
    r.mesh = world().Service<engine::MeshLibrary>().Builtin("cube");
  });
  cube.AddComponent<engine::BoxCollider>();
  cube.transform().SetParent(&transform(), true);
  return cube;
}

void HollowBox::CreateWalls() {
  walls.clear();
  for (int i = 1; i <= 4; ++i) {
    const std::string name = "Wall " + std::to_string(i);
    walls.emplace_back(&CreateCube(name.c_str()));
  }
}

void HollowBox::CreateGroundObject() {
  ground = &CreateCube("Ground");
}

void HollowBox::CreateCeilObject() {
  ceil = &CreateCube("Ceil");
}

void HollowBox::UpdateWalls() {
  if (walls.size() != 4 || !walls[0]) CreateWalls();
  const float w = width;
  const float d = depth;
  const float h = height;
  const float t = wallDepth;
  const glm::quat side = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  const glm::quat none(1.0f, 0.0f, 0.0f, 0.0f);
  struct Placement {
    glm::quat rotation;
    glm::vec3 position;
    glm::vec3 scale;
  };
  // With width 4, depth 6, height 3 and wallDepth 0.2, wall 1 sits at (2.1, 1.5, 0) with scale
  // (6.4, 3, 0.2). The quarter turn lays its long side along z, and the extra 2 * t carries it
  // across the corners.
  const Placement placements[4] = {
      {side, {w / 2 + t / 2, h / 2, 0}, {d + 2 * t, h, t}},
      {side, {-w / 2 - t / 2, h / 2, 0}, {d + 2 * t, h, t}},
      {none, {0, h / 2, -d / 2 - t / 2}, {w + 2 * t, h, t}},
      {none, {0, h / 2, d / 2 + t / 2}, {w + 2 * t, h, t}},
  };
  for (int i = 0; i < 4; ++i) {
    // A later wall may have been deleted by hand while the first survived: leave its slot empty.
    engine::SceneObject* wall = walls[static_cast<std::size_t>(i)].Get();
    if (wall == nullptr) continue;
    engine::Transform& tr = wall->transform();
    tr.SetLocalRotation(placements[i].rotation);
    tr.SetLocalPosition(placements[i].position);
    tr.SetLocalScale(placements[i].scale);
  }
  // Half a thickness below the origin puts the floor's upper face at y = 0. It reaches t / 2
  // beyond the inside on each side, under the middle of the walls.
  if (engine::SceneObject* floor = ground.Get()) {
    floor->transform().SetLocalScale({t + w, t, t + d});
    floor->transform().SetLocalPosition({0, -t / 2, 0});
  }
  if (engine::SceneObject* top = ceil.Get()) {
    top->transform().SetLocalScale({t + w, t, t + d});
    top->transform().SetLocalPosition({0, h + t / 2, 0});
  }
}

}  // namespace Tools
