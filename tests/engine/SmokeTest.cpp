/*
 * Steps a world holding one object through a single frame.
 */
#include <gtest/gtest.h>

#include "engine/scene/World.h"

TEST(World, Smoke) {
  engine::World world;
  world.CreateObject("a");
  world.Step(1.0f / 60.0f);
}
