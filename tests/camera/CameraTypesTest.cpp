/*
 * Checks that the camera components can be described and loaded as data: the registered fields
 * accept their own initial values, and a scene file yields components with the right enums,
 * references and vectors. The fixture registers the types, then points the world's asset store at
 * a scratch folder that lives for one test.
 */
#include "camera/CameraTypes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "camera/CameraManager.h"
#include "camera/RotateAround.h"
#include "camera/TargetFollower.h"
#include "engine/EngineTypes.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace {

namespace fs = std::filesystem;

class CameraTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEngineTypes(registry());
    RegisterGameCameraTypes(registry());
    // The process id keeps test processes running at the same time out of each other's folders.
    root = fs::temp_directory_path() / ("ff_camera_types_" + std::to_string(::getpid()));
    // A process that ended early may have left a folder under the same id, so it is emptied before
    // use.
    fs::remove_all(root);
    fs::create_directories(root);
    world.Service<engine::AssetStore>().SetRoot(root);
  }
  void TearDown() override { fs::remove_all(root); }
  static engine::Registry& registry() { return engine::Registry::Get(); }

  engine::World world;
  fs::path root;
};

TEST_F(CameraTypesTest, EveryCameraFieldReadsItsOwnInitialValue) {
  for (const char* name :
       {"CameraManager", "CameraRatioAligner", "TargetFollower", "RotateAround", "DynamicObstacle",
        "Billboard", "RagdollKiller", "CameraManager.VirtualCamera"}) {
    const engine::TypeInfo* type = registry().Find(name);
    ASSERT_NE(type, nullptr) << name;
    // The instance is a raw pointer from the type's own create and has to go back through the same
    // type's destroy.
    void* instance = type->create();
    for (const engine::FieldInfo& field : type->fields) {
      engine::ReadContext ctx;
      // A null initial value gives nothing to read back, so the field is skipped.
      if (field.initial.is_null()) continue;
      EXPECT_TRUE(field.read(instance, field.initial, ctx))
          << name << "." << field.name << ": " << ctx.error();
    }
    type->destroy(instance);
  }
}

TEST_F(CameraTypesTest, MainSceneRigListAndMotionFieldsLoadFromAFile) {
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // LoadScene opens the file.
  std::ofstream(root / "main.json") << R"({
    "name": "Main",
    "objects": [
      { "name": "Rigs", "children": [
        { "name": "Start", "components": [ { "type": "VirtualCamera" } ] },
        { "name": "Win", "components": [ { "type": "VirtualCamera" } ] } ] },
      { "name": "Cameras", "components": [ { "type": "CameraManager", "virtualCameras": [
          { "cameraStatus": "StartCamera", "camera": "Rigs/Start" },
          { "cameraStatus": "WinCamera", "camera": "Rigs/Win" } ] } ] },
      { "name": "Follower", "components": [
          { "type": "TargetFollower", "target": "Cameras", "updateMethod": "FixedUpdate",
            "followPosY": false },
          { "type": "RotateAround", "space": "World", "limits": [10, 20] } ] }
    ] })";
  engine::LogCapture log;
  engine::ObjectBuilder builder(world, world.Service<engine::AssetStore>());
  // Loading has to succeed for the lookups below to have objects to work on, hence the ASSERT.
  ASSERT_NE(builder.LoadScene("main.json"), nullptr) << builder.error();

  auto* manager = world.FindObject("Cameras")->GetComponent<Managers::CameraManager>();
  ASSERT_EQ(manager->virtualCameras.size(), 2u);
  EXPECT_EQ(manager->virtualCameras[1].cameraStatus, Managers::CameraStatus::WinCamera);
  // The path "Rigs/Win" names an object, yet the field ends up holding the VirtualCamera component
  // on it.
  EXPECT_EQ(manager->virtualCameras[1].camera.Get(),
            world.FindObject("Win")->GetComponent<engine::VirtualCamera>());

  engine::SceneObject* follower = world.FindObject("Follower");
  auto* follow = follower->GetComponent<Helpers::TargetFollower>();
  // The same kind of text, "Cameras", resolves to the object itself here, since this field refers
  // to an object.
  EXPECT_EQ(follow->Aim(), world.FindObject("Cameras"));
  EXPECT_EQ(follow->updateMethod, Core::Enums::UpdateMethod::FixedUpdate);
  EXPECT_FALSE(follow->followPosY);
  auto* rotate = follower->GetComponent<Helpers::RotateAround>();
  EXPECT_EQ(rotate->space, engine::Space::World);
  EXPECT_EQ(rotate->limits, glm::vec2(10.0f, 20.0f));
}

}  // namespace
