/*
 * Checks how a camera maps between world space, viewport, pixels and clip space, and which camera
 * counts as the main one. The projection tests start from known positions in the camera's own
 * frame, send them through the camera and compare the results with edges, depths and rays worked
 * out separately from the pose and lens. They change the camera's fields and the world's screen
 * settings in place, and the camera must pick up each change at its next call. The main-camera
 * tests do the same with tags, enabled states and lifetimes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/scene/Rotation.h"
#include "engine/scene/World.h"
#include "tests/support/Near.h"

namespace engine {
namespace {

using testsupport::Near;

// A portrait 540x960 screen and a camera turned and moved off the origin, so that a view matrix
// that ignores the pose, or inverts it wrongly, shows in every test.
class CameraProjection : public ::testing::Test {
 protected:
  CameraProjection() {
    world.settings().screenWidth = 540;
    world.settings().screenHeight = 960;
    SceneObject& object = world.CreateObject("Main Camera");
    object.transform().SetPosition({3.0f, 5.0f, -7.0f});
    object.transform().SetEulerAngles({20.0f, 35.0f, 10.0f});
    camera = object.AddComponent<Camera>();
  }
  /// A point given in the camera's frame (+x right, +y up, +z ahead), in world space.
  glm::vec3 FromCamera(const glm::vec3& local) const {
    return camera->transform().position() + camera->transform().rotation() * local;
  }
  /// Half the view's width and height at depth z.
  glm::vec2 HalfExtent(float z) const {
    // The field of view is vertical, so the height comes first and the width follows from the
    // aspect. At 60 degrees and z = 10 the half height is 10 * tan(30 degrees) = 5.77 and the half
    // width 5.77 * 0.5625 = 3.25. An orthographic view has the same extent at every depth and
    // leaves z unused.
    const float h = camera->orthographic ? camera->orthographicSize
                                         : z * std::tan(glm::radians(camera->fieldOfView) * 0.5f);
    // The aspect is written out for the fixture's 540x960 screen, so this helper does not follow a
    // test that changes the screen or sets a target size.
    return {h * 540.0f / 960.0f, h};
  }

  World world;
  Camera* camera = nullptr;
};

TEST_F(CameraProjection, PointsLandOnTheirSideOfTheScreen) {
  struct Case {
    const char* name;
    glm::vec3 local;
    int sideX;  // -1 left half, 0 centre line, +1 right half
    int sideY;  // -1 lower half, 0 centre line, +1 upper half
  };
  const std::vector<Case> cases = {
      {"ahead", {0, 0, 10}, 0, 0}, {"right", {2, 0, 10}, 1, 0},  {"left", {-2, 0, 10}, -1, 0},
      {"up", {0, 2, 10}, 0, 1},    {"down", {0, -2, 10}, 0, -1}, {"up right", {1, 1, 4}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const glm::vec3 screen = camera->WorldToScreenPoint(FromCamera(c.local));
    EXPECT_NEAR(screen.z, c.local.z, 1e-4f) << "z is the distance along the view";
    const float dx = screen.x - 270.0f;
    const float dy = screen.y - 480.0f;
    // The centre line, or well over on the named side.
    const auto onSide = [](float offset, int side) {
      // Multiplying by the side folds both halves into one test: an offset of -50 with side -1
      // gives 50 and passes, while +50 with side -1 gives -50 and fails.
      return side == 0 ? std::abs(offset) < 1e-3f : offset * static_cast<float>(side) > 1.0f;
    };
    EXPECT_TRUE(onSide(dx, c.sideX)) << "x offset from the centre " << dx;
    EXPECT_TRUE(onSide(dy, c.sideY)) << "y offset from the centre " << dy;
  }
}

TEST_F(CameraProjection, FrustumEdgesLandExactlyOnScreenEdges) {
  for (const bool orthographic : {false, true}) {
    camera->orthographic = orthographic;
    for (const float z : {1.0f, 25.0f}) {
      SCOPED_TRACE(std::string(orthographic ? "orthographic" : "perspective") + " at depth " +
                   std::to_string(z));
      const glm::vec2 half = HalfExtent(z);
      const glm::vec3 left = camera->WorldToScreenPoint(FromCamera({-half.x, 0, z}));
      const glm::vec3 right = camera->WorldToScreenPoint(FromCamera({half.x, 0, z}));
      const glm::vec3 bottom = camera->WorldToScreenPoint(FromCamera({0, -half.y, z}));
      const glm::vec3 top = camera->WorldToScreenPoint(FromCamera({0, half.y, z}));
      EXPECT_NEAR(left.x, 0.0f, 1e-2f);
      EXPECT_NEAR(right.x, 540.0f, 1e-2f);
      EXPECT_NEAR(bottom.y, 0.0f, 1e-2f);
      EXPECT_NEAR(top.y, 960.0f, 1e-2f);
      EXPECT_TRUE(
          Near(camera->WorldToViewportPoint(FromCamera({half.x, half.y, z})), {1, 1, z}, 1e-4f));
    }
  }
}

TEST_F(CameraProjection, ScreenAndWorldRoundTripAtSeveralDepths) {
  const std::vector<glm::vec2> pixels = {{0, 0}, {270, 480}, {540, 960}, {12.5f, 900}};
  for (const bool orthographic : {false, true}) {
    camera->orthographic = orthographic;
    for (const float depth : {0.3f, 1.0f, 10.0f, 400.0f}) {
      for (const glm::vec2& pixel : pixels) {
        SCOPED_TRACE(std::string(orthographic ? "orthographic" : "perspective") + " depth " +
                     std::to_string(depth) + " pixel " + std::to_string(pixel.x) + "," +
                     std::to_string(pixel.y));
        const glm::vec3 screen(pixel, depth);
        // Hides the fixture's World inside this loop; here the name means a point.
        const glm::vec3 world = camera->ScreenToWorldPoint(screen);
        // The tolerance grows with depth because float error in world coordinates does: about
        // 0.0026 at depth 0.3 and 0.8 at depth 400.
        EXPECT_TRUE(Near(camera->WorldToScreenPoint(world), screen, 2e-3f * (1.0f + depth)));
        // And the world point lies where the camera frame says it does.
        const glm::vec3 local =
            glm::inverse(camera->transform().rotation()) * (world - camera->transform().position());
        // A round trip alone would also pass if both conversions were wrong in matching ways, so
        // the pose is undone by hand to check the depth.
        EXPECT_NEAR(local.z, depth, 1e-3f * (1.0f + depth));
      }
    }
  }
}

TEST_F(CameraProjection, ScreenRaysStartOnTheNearPlaneAndPassThroughWhatIsSeenThere) {
  const Ray centre = camera->ScreenPointToRay({270, 480, 0});
  EXPECT_TRUE(Near(centre.direction, camera->transform().forward(), 1e-5f));
  EXPECT_TRUE(Near(centre.origin, FromCamera({0, 0, camera->nearClipPlane}), 1e-4f));

  for (const bool orthographic : {false, true}) {
    SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
    camera->orthographic = orthographic;
    const glm::vec3 target = FromCamera({1.5f, -2.0f, 12.0f});
    const Ray ray = camera->ScreenPointToRay(camera->WorldToScreenPoint(target));
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
    // With a unit direction the dot product is the distance along the ray to the point nearest the
    // target. GetPoint at that distance equals the target only if the ray really passes through
    // it.
    const float along = glm::dot(target - ray.origin, ray.direction);
    EXPECT_GT(along, 0.0f);
    EXPECT_TRUE(Near(ray.GetPoint(along), target, 1e-3f));
  }
  // The loop above leaves the camera orthographic, so the corner is checked in that mode. The ray
  // finds the near plane by itself, whereas ViewportToWorldPoint needs the depth passed in.
  const Ray corner = camera->ViewportPointToRay({0, 1, 0});
  EXPECT_TRUE(
      Near(corner.origin, camera->ViewportToWorldPoint({0, 1, camera->nearClipPlane}), 1e-5f));
}

// What the renderer and the fog shader rely on: clip space as GL takes it, and its inverse.
TEST_F(CameraProjection, GpuMatricesMapNearToMinusOneFarToOneAndInvertBack) {
  const glm::mat4 view = camera->worldToCameraMatrix();
  const glm::mat4 screenVp = camera->GetGPUProjectionMatrix(false) * view;
  const glm::mat4 textureVp = camera->GetGPUProjectionMatrix(true) * view;
  const auto ndc = [](const glm::mat4& m, const glm::vec3& p) {
    const glm::vec4 clip = m * glm::vec4(p, 1.0f);
    return glm::vec3(clip) / clip.w;
  };

  const glm::vec3 nearPoint = FromCamera({0.05f, 0.1f, camera->nearClipPlane});
  const glm::vec3 farPoint = FromCamera({3.0f, 2.0f, camera->farClipPlane});
  EXPECT_NEAR(ndc(screenVp, nearPoint).z, -1.0f, 1e-4f);
  EXPECT_NEAR(ndc(screenVp, farPoint).z, 1.0f, 1e-4f);

  const glm::vec3 seen = FromCamera({2.0f, 3.0f, 8.0f});
  const glm::vec3 viewport = camera->WorldToViewportPoint(seen);
  const glm::vec3 onScreen = ndc(screenVp, seen);
  EXPECT_NEAR(onScreen.x * 0.5f + 0.5f, viewport.x, 1e-5f);
  EXPECT_NEAR(onScreen.y * 0.5f + 0.5f, viewport.y, 1e-5f);
  const glm::vec3 inTexture = ndc(textureVp, seen);
  EXPECT_NEAR(inTexture.x, onScreen.x, 1e-6f);
  EXPECT_NEAR(inTexture.y, -onScreen.y, 1e-6f);
  EXPECT_NEAR(inTexture.z, onScreen.z, 1e-6f);

  for (const bool intoTexture : {false, true}) {
    SCOPED_TRACE(intoTexture ? "texture" : "screen");
    const glm::vec3 clipPoint = ndc(intoTexture ? textureVp : screenVp, seen);
    // The flag must match the one used to make the clip point; mixing them would bring the point
    // back mirrored in y. The inverse yields homogeneous coordinates, hence the division by w
    // below.
    const glm::vec4 back =
        camera->GetInverseViewProjectionMatrix(intoTexture) * glm::vec4(clipPoint, 1.0f);
    EXPECT_TRUE(Near(glm::vec3(back) / back.w, seen, 1e-3f));
  }
}

TEST_F(CameraProjection, AspectFollowsTheScreenUnlessATargetSizeIsSet) {
  EXPECT_FLOAT_EQ(camera->aspect(), 540.0f / 960.0f);
  const glm::vec3 point = FromCamera({2, 0, 10});
  const float portraitX = camera->WorldToViewportPoint(point).x;

  world.settings().screenWidth = 1920;
  world.settings().screenHeight = 1080;
  EXPECT_FLOAT_EQ(camera->aspect(), 1920.0f / 1080.0f);
  // At a 60 degree field of view the point sits at x = 0.81 of the portrait view; with the half
  // width grown from 3.25 to 10.26 it moves to 0.60.
  EXPECT_LT(camera->WorldToViewportPoint(point).x, portraitX) << "a wider view squeezes x";
  EXPECT_NEAR(camera->WorldToScreenPoint(FromCamera({0, 0, 5})).x, 960.0f, 1e-3f);

  // The world's screen stays 1920x1080 here, so the centre height of 256 below can come only from
  // the target: 512 / 2, where the screen would give 540.
  camera->targetSize = {256, 512};
  EXPECT_FLOAT_EQ(camera->aspect(), 0.5f);
  EXPECT_EQ(camera->pixelWidth(), 256);
  EXPECT_NEAR(camera->WorldToScreenPoint(FromCamera({0, 0, 5})).y, 256.0f, 1e-3f);
}

TEST_F(CameraProjection, BadLensIsReportedOnceAndReplacedByDefaults) {
  struct Case {
    const char* name;
    float fieldOfView, nearClip, farClip;
    int screenHeight;
  };
  const std::vector<Case> cases = {
      {"zero field of view", 0, 0.3f, 1000, 960}, {"straight angle", 180, 0.3f, 1000, 960},
      {"not a number", NAN, 0.3f, 1000, 960},     {"near at zero", 60, 0, 1000, 960},
      {"far before near", 60, 10, 5, 960},        {"minimised window", 60, 0.3f, 1000, 0},
  };
  // The camera gets no good lens between the cases, so going straight from one bad lens to the
  // next must bring a new report.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera->fieldOfView = c.fieldOfView;
    camera->nearClipPlane = c.nearClip;
    camera->farClipPlane = c.farClip;
    world.settings().screenHeight = c.screenHeight;
    LogCapture log;
    for (int frame = 0; frame < 3; ++frame) {
      const glm::vec3 screen = camera->WorldToScreenPoint(FromCamera({1, 1, 10}));
      EXPECT_TRUE(std::isfinite(screen.x) && std::isfinite(screen.y));
      EXPECT_TRUE(std::isfinite(camera->aspect()));
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.lines()[0].text.rfind("Camera 'Main Camera': ", 0), 0u) << log.lines()[0].text;
  }
  // Everything but the field of view goes back to usable values, including the screen height left
  // at 0 by the last case, so the message can only be about the angle.
  camera->fieldOfView = 200;
  camera->nearClipPlane = 0.3f;
  camera->farClipPlane = 1000;
  world.settings().screenHeight = 960;
  LogCapture log;
  // The matrix is thrown away; asking for it is enough to have the lens checked.
  camera->projectionMatrix();
  EXPECT_TRUE(
      log.Has(LogLevel::Error,
              "Camera 'Main Camera': field of view 200 is outside 0..180 degrees, using 60"));
}

class CameraMain : public ::testing::Test {
 protected:
  Camera* MakeCamera(const std::string& name, const std::string& tag = "Untagged") {
    SceneObject& object = world.CreateObject(name);
    object.SetTag(tag);
    return object.AddComponent<Camera>();
  }
  World world;
};

TEST_F(CameraMain, PrefersTheTaggedCameraElseTheFirstEnabled) {
  EXPECT_EQ(Camera::main(world), nullptr);
  Camera* first = MakeCamera("first");
  Camera* second = MakeCamera("second");
  EXPECT_EQ(Camera::main(world), first);
  EXPECT_EQ(Camera::main(), first) << "the static form looks in the active world";

  Camera* tagged = MakeCamera("tagged", "MainCamera");
  EXPECT_EQ(Camera::main(world), tagged);

  tagged->SetEnabled(false);
  EXPECT_EQ(Camera::main(world), first);
  first->sceneObject().SetActive(false);
  EXPECT_EQ(Camera::main(world), second);
  second->sceneObject().SetTag("MainCamera");
  first->sceneObject().SetActive(true);
  EXPECT_EQ(Camera::main(world), second) << "a tag set after enabling still counts";

  // Destroy takes effect when the frame ends, so the step is needed before the lookup. What is
  // left is a disabled tagged camera and the untagged first one.
  world.Destroy(second->sceneObject());
  world.Step(0.02f);
  EXPECT_EQ(Camera::main(world), first);
}

}  // namespace
}  // namespace engine
