/*
 * Checks how transforms combine poses through a hierarchy and how the rotation helpers turn angles
 * and directions into quaternions. The fixture owns a world, and tests build small parent and
 * child trees in it, change one transform and read the effect on others. Expected values are
 * worked out by hand for a left-handed space with +z forward. Poses are compared through two
 * helpers that allow rounding error, while child and root lists are compared exactly by address
 * and order. The rotation tests call the free functions without a world.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/scene/Rotation.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

// An absolute tolerance per component, suited to the small coordinates used here. Results in
// degrees pass a wider one of their own.
constexpr float kEps = 1e-4f;

::testing::AssertionResult NearPoint(const glm::vec3& actual, const glm::vec3& expected,
                                     float eps = kEps) {
  // Each axis is compared separately, so a NaN component makes the comparison false and fails the
  // check.
  if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec3(eps)))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x
         << ", " << expected.y << ", " << expected.z << ")";
}

// Within a hundredth of a degree (q and -q are the same rotation).
::testing::AssertionResult SameRotation(const glm::quat& a, const glm::quat& b) {
  // The rotation that leads from a to b. Both are normalised first, so a slightly off-length
  // quaternion does not count as a difference.
  const glm::quat d = glm::inverse(glm::normalize(a)) * glm::normalize(b);
  // The angle is twice atan2(|xyz|, |w|), which stays accurate near zero where acos(w) would lose
  // precision. The absolute value of w makes q and -q give the same angle.
  const float degrees =
      glm::degrees(2.0f * std::atan2(glm::length(glm::vec3(d.x, d.y, d.z)), std::abs(d.w)));
  if (degrees < 0.01f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rotations differ by " << degrees << " degrees";
}

class TransformTest : public ::testing::Test {
 protected:
  // Without a parent the new object becomes a root of the active scene. The world owns it, so the
  // returned reference is valid only while the object exists.
  Transform& Make(const std::string& name, Transform* parent = nullptr) {
    return world.CreateObject(name, parent).transform();
  }
  World world;
};

// A local point is scaled, then turned, then moved. The child's (1, 0, 0) becomes (2, 0, 0), then
// (0, 0, -2), and adding (1, 2, 3) gives (1, 2, 1).
TEST_F(TransformTest, ChildWorldPoseComposesParentPose) {
  Transform& parent = Make("parent");
  parent.SetLocalPosition({1, 2, 3});
  parent.SetLocalRotation(Euler({0, 90, 0}));
  parent.SetLocalScale({2, 2, 2});
  Transform& child = Make("child", &parent);
  child.SetLocalPosition({1, 0, 0});
  child.SetLocalRotation(Euler({90, 0, 0}));

  EXPECT_TRUE(NearPoint(child.position(), {1, 2, 1}));  // +x turned to -z, doubled
  EXPECT_TRUE(SameRotation(child.rotation(), Euler({0, 90, 0}) * Euler({90, 0, 0})));
  EXPECT_TRUE(NearPoint(child.lossyScale(), {2, 2, 2}));
  // The child's pitch takes +z to -y, and the parent's yaw leaves that axis where it is.
  EXPECT_TRUE(NearPoint(child.forward(), {0, -1, 0}));
  EXPECT_TRUE(NearPoint(parent.TransformPoint({0, 0, 1}), {3, 2, 3}));
  EXPECT_TRUE(NearPoint(parent.InverseTransformPoint({3, 2, 3}), {0, 0, 1}));
  // Directions are turned but neither moved nor scaled, so the length stays 1 under a parent scale
  // of 2.
  EXPECT_TRUE(NearPoint(parent.TransformDirection({0, 0, 1}), {1, 0, 0}));
  EXPECT_TRUE(NearPoint(parent.InverseTransformDirection({1, 0, 0}), {0, 0, 1}));
}

TEST_F(TransformTest, WorldSettersWorkThroughTheParent) {
  Transform& parent = Make("parent");
  parent.SetPosition({5, 0, 0});
  parent.SetRotation(Euler({0, 0, 90}));
  parent.SetLocalScale({2, 1, 1});
  Transform& child = Make("child", &parent);

  // The world offset from the parent is (0, 4, 0). Undoing the quarter turn gives (4, 0, 0), and
  // undoing the scale of 2 gives a local (2, 0, 0).
  child.SetPosition({5, 4, 0});
  EXPECT_TRUE(NearPoint(child.position(), {5, 4, 0}));
  EXPECT_TRUE(NearPoint(child.localPosition(), {2, 0, 0}));  // parent +x points up and is doubled
  child.SetRotation(Euler({0, 90, 0}));
  EXPECT_TRUE(SameRotation(child.rotation(), Euler({0, 90, 0})));
  // Going through the parent and back to angles in degrees costs some precision, so the next check
  // allows a hundredth of a degree.
  child.SetEulerAngles({10, 20, 30});
  EXPECT_TRUE(NearPoint(child.eulerAngles(), {10, 20, 30}, 1e-2f));
}

TEST_F(TransformTest, MovingAnAncestorMovesCachedDescendants) {
  Transform& root = Make("root");
  Transform& child = Make("child", &root);
  Transform& grandchild = Make("grandchild", &child);
  grandchild.SetLocalPosition({0, 0, 1});
  EXPECT_TRUE(NearPoint(grandchild.position(), {0, 0, 1}));  // caches the world matrices
  const auto version = grandchild.worldVersion();

  root.SetPosition({10, 0, 0});
  // The version is asked before the position is read again, so it has to reflect a change two
  // levels up without help from that read.
  EXPECT_NE(grandchild.worldVersion(), version);
  EXPECT_TRUE(NearPoint(grandchild.position(), {10, 0, 1}));
  root.SetRotation(Euler({0, 90, 0}));
  // The offset (0, 0, 1) is turned to (1, 0, 0) around the root, which sits at x = 10.
  EXPECT_TRUE(NearPoint(grandchild.position(), {11, 0, 0}));
  EXPECT_TRUE(NearPoint(grandchild.forward(), {1, 0, 0}));
  root.SetLocalScale({3, 3, 3});
  // The root's scale stretches the offset from 1 to 3, so x becomes 10 + 3.
  EXPECT_TRUE(NearPoint(grandchild.position(), {13, 0, 0}));
  EXPECT_TRUE(NearPoint(grandchild.lossyScale(), {3, 3, 3}));
}

TEST_F(TransformTest, ReparentingKeepsWorldPoseOnlyWhenAsked) {
  Transform& parent = Make("parent");
  parent.SetPosition({0, 10, 0});
  parent.SetRotation(Euler({0, 90, 0}));
  parent.SetLocalScale({2, 2, 2});

  Transform& kept = Make("kept");
  kept.SetPosition({1, 2, 3});
  kept.SetRotation(Euler({0, 0, 45}));
  // By default the world pose is kept, so the local values are recomputed: a world scale of 1
  // under a parent scale of 2 needs a local scale of 0.5.
  kept.SetParent(&parent);
  EXPECT_EQ(kept.parent(), &parent);
  EXPECT_TRUE(NearPoint(kept.position(), {1, 2, 3}));
  EXPECT_TRUE(SameRotation(kept.rotation(), Euler({0, 0, 45})));
  EXPECT_TRUE(NearPoint(kept.lossyScale(), {1, 1, 1}));
  EXPECT_TRUE(NearPoint(kept.localScale(), {0.5f, 0.5f, 0.5f}));

  // Without a parent the local and world values must coincide again.
  kept.SetParent(nullptr);
  EXPECT_TRUE(NearPoint(kept.position(), {1, 2, 3}));
  EXPECT_TRUE(NearPoint(kept.localPosition(), {1, 2, 3}));
  EXPECT_TRUE(NearPoint(kept.localScale(), {1, 1, 1}));

  Transform& moved = Make("moved");
  moved.SetLocalPosition({0, 0, 1});
  // With false the local values stay and the world pose follows: (0, 0, 1) is doubled, turned to
  // (2, 0, 0) and raised by 10.
  moved.SetParent(&parent, false);
  EXPECT_TRUE(NearPoint(moved.localPosition(), {0, 0, 1}));
  EXPECT_TRUE(NearPoint(moved.position(), {2, 10, 0}));
}

TEST_F(TransformTest, ReparentingMovesBetweenChildListsAndRoots) {
  Transform& a = Make("a");
  Transform& b = Make("b");
  Transform& c = Make("c");
  // Held by reference, so the later checks see the live list and not a snapshot.
  const auto& roots = world.activeScene()->roots();
  EXPECT_THAT(roots, ElementsAre(&a.sceneObject(), &b.sceneObject(), &c.sceneObject()));

  // c is attached before b, so the child list shows that new children are appended in order of
  // attachment, not of creation.
  c.SetParent(&a);
  b.SetParent(&a);
  EXPECT_THAT(roots, ElementsAre(&a.sceneObject()));
  EXPECT_THAT(a.children(), ElementsAre(&c, &b));
  EXPECT_TRUE(b.IsChildOf(a));
  EXPECT_FALSE(a.IsChildOf(b));
  EXPECT_EQ(&b.root(), &a);

  // The move must take c out of a's list as well as add it to b's, or it would appear twice.
  c.SetParent(&b);
  EXPECT_THAT(a.children(), ElementsAre(&b));
  EXPECT_THAT(b.children(), ElementsAre(&c));
  EXPECT_EQ(&c.root(), &a);

  // b goes to the end of the roots and takes its own child c along.
  b.SetParent(nullptr);
  EXPECT_THAT(roots, ElementsAre(&a.sceneObject(), &b.sceneObject()));
  EXPECT_EQ(a.childCount(), 0);
  EXPECT_EQ(c.parent(), &b);
}

TEST_F(TransformTest, SiblingIndexOrdersChildrenAndRoots) {
  Transform& parent = Make("parent");
  Transform& a = Make("a", &parent);
  Transform& b = Make("b", &parent);
  Transform& c = Make("c", &parent);
  EXPECT_EQ(c.GetSiblingIndex(), 2);

  c.SetAsFirstSibling();
  EXPECT_THAT(parent.children(), ElementsAre(&c, &a, &b));
  // The index is the final position after the move: taking c out of (c, a, b) and putting it at 1
  // gives (a, c, b).
  c.SetSiblingIndex(1);
  EXPECT_THAT(parent.children(), ElementsAre(&a, &c, &b));
  a.SetAsLastSibling();
  EXPECT_THAT(parent.children(), ElementsAre(&c, &b, &a));
  b.SetSiblingIndex(-5);  // clamped
  EXPECT_THAT(parent.children(), ElementsAre(&b, &c, &a));
  b.SetSiblingIndex(99);
  EXPECT_THAT(parent.children(), ElementsAre(&c, &a, &b));
  EXPECT_EQ(a.GetSiblingIndex(), 1);
  EXPECT_EQ(parent.GetChild(0), &c);
  // An index outside the list gives null here, unlike SetSiblingIndex, which clamps.
  EXPECT_EQ(parent.GetChild(3), nullptr);
  EXPECT_EQ(parent.GetChild(-1), nullptr);

  Transform& other = Make("other");
  // Roots have sibling indices too, counted within the scene's root list.
  EXPECT_EQ(parent.GetSiblingIndex(), 0);
  other.SetAsFirstSibling();
  EXPECT_EQ(other.GetSiblingIndex(), 0);
  EXPECT_EQ(parent.GetSiblingIndex(), 1);
}

TEST_F(TransformTest, FindFollowsNamePaths) {
  Transform& root = Make("root");
  Transform& arm = Make("arm", &root);
  Transform& hand = Make("hand", &arm);
  EXPECT_EQ(root.Find("arm"), &arm);
  EXPECT_EQ(root.Find("arm/hand"), &hand);
  // Each part of a path names a direct child, so a deeper descendant is not found by its bare
  // name.
  EXPECT_EQ(root.Find("hand"), nullptr);
  EXPECT_EQ(root.Find("arm/leg"), nullptr);
  EXPECT_EQ(root.Find(""), nullptr);
}

TEST_F(TransformTest, ParentInsideOwnSubtreeIsRefused) {
  Transform& root = Make("root");
  Transform& child = Make("child", &root);
  Transform& grandchild = Make("grandchild", &child);
  // Covers a distant descendant, a direct child and the object itself. Accepting one of them would
  // form a loop, and a walk up the parents would never end.
  for (Transform* bad : {&grandchild, &child, &root}) {
    SCOPED_TRACE(bad->sceneObject().name());
    LogCapture log;
    root.SetParent(bad);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_EQ(root.parent(), nullptr);
    // A refusal must leave both ends untouched: the child list and the root list are as they were
    // before the call.
    EXPECT_THAT(root.children(), ElementsAre(&child));
    EXPECT_THAT(world.activeScene()->roots(), ElementsAre(&root.sceneObject()));
  }
}

TEST_F(TransformTest, TranslateAndRotateInSelfOrWorldSpace) {
  Transform& t = Make("t");
  t.SetRotation(Euler({0, 90, 0}));
  t.Translate({0, 0, 1});  // own forward is world +x
  EXPECT_TRUE(NearPoint(t.position(), {1, 0, 0}));
  t.Translate({0, 0, 1}, Space::World);
  EXPECT_TRUE(NearPoint(t.position(), {1, 0, 1}));

  // Self space applies the turn before the current rotation, so the forward direction tips from +x
  // down to -y.
  t.Rotate({90, 0, 0});  // pitch about its own right axis (world -z)
  EXPECT_TRUE(NearPoint(t.forward(), {0, -1, 0}));
  t.SetRotation(Euler({0, 90, 0}));
  t.Rotate({90, 0, 0}, Space::World);  // about world +x, which is where it looks
  EXPECT_TRUE(NearPoint(t.forward(), {1, 0, 0}));
  // A turn about the viewing axis leaves forward alone and shows only in up, which rolls from +y
  // to +z.
  EXPECT_TRUE(NearPoint(t.up(), {0, 0, 1}));
}

// Euler angles turn z, then x, then y; the axes are left-handed, +z forward.
struct EulerCase {
  glm::vec3 degrees;
  glm::vec3 input;
  glm::vec3 expected;
};

// Found by GoogleTest through the argument's namespace, so a failing case is named by its angles
// and not by raw bytes.
void PrintTo(const EulerCase& c, std::ostream* os) {
  *os << "Euler(" << c.degrees.x << ", " << c.degrees.y << ", " << c.degrees.z << ")";
}

class EulerConvention : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerConvention, TurnsVectorsAsExpected) {
  const EulerCase& c = GetParam();
  EXPECT_TRUE(NearPoint(Euler(c.degrees) * c.input, c.expected));
}

// The first five cases fix the direction of single turns and the last three fix their order. In
// {0, 90, 90}, z takes +x to +y and the yaw leaves it there. With the yaw first the result would
// be (0, 0, -1).
INSTANTIATE_TEST_SUITE_P(Rotation, EulerConvention,
                         ::testing::Values(EulerCase{{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
                                           EulerCase{{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
                                           EulerCase{{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
                                           EulerCase{{0, -90, 0}, {0, 0, 1}, {-1, 0, 0}},
                                           EulerCase{{0, 180, 0}, {1, 0, 0}, {-1, 0, 0}},
                                           // Order shows: z before y, x before y, z before x.
                                           EulerCase{{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},
                                           EulerCase{{90, 90, 0}, {1, 0, 0}, {0, 0, -1}},
                                           EulerCase{{90, 0, 90}, {1, 0, 0}, {0, 0, 1}}));

// A type of its own, so that the PrintTo below applies to the parameters.
struct Angles {
  glm::vec3 degrees;
};

void PrintTo(const Angles& a, std::ostream* os) {
  *os << "(" << a.degrees.x << ", " << a.degrees.y << ", " << a.degrees.z << ")";
}

class EulerRoundTrip : public ::testing::TestWithParam<Angles> {};

// Many angle triples describe the same rotation, so the rotations are compared and not the angles.
TEST_P(EulerRoundTrip, EulerAnglesGiveBackTheRotation) {
  const glm::quat q = Euler(GetParam().degrees);
  const glm::vec3 angles = EulerAngles(q);
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(angles[i], 0.0f);
    // The upper bound is exclusive. Adding 360 to a tiny negative angle such as -1e-6 rounds to
    // exactly 360 in a float, which must not come out.
    EXPECT_LT(angles[i], 360.0f);
  }
  EXPECT_TRUE(SameRotation(Euler(angles), q)) << angles.x << ", " << angles.y << ", " << angles.z;
}

INSTANTIATE_TEST_SUITE_P(
    Rotation, EulerRoundTrip,
    ::testing::Values(Angles{{0, 0, 0}}, Angles{{10, 20, 30}}, Angles{{-30, 200, 45}},
                      Angles{{45, -45, 180}}, Angles{{89, 10, 10}}, Angles{{-89.5f, 0, 300}},
                      // NearPoint the lock, where y and z nearly share an axis.
                      Angles{{89.8f, 10, 30}}, Angles{{-89.75f, 20, 170}},
                      Angles{{89.99f, 200, 90}}, Angles{{90.05f, 0, 0}}, Angles{{90, 0, 0}},
                      Angles{{90, 45, 30}}, Angles{{-90, 30, 60}}, Angles{{270, 10, 10}},
                      Angles{{180, 0, 0}}, Angles{{0, 359.99f, 0}},
                      Angles{{1e-4f, -1e-4f, -1e-6f}}));

TEST(Rotation, EulerAnglesOfPlainAnglesAreThoseAngles) {
  EXPECT_TRUE(NearPoint(EulerAngles(Euler({10, 20, 30})), {10, 20, 30}, 1e-3f));
  // Negative input returns wrapped into 0 to 360, so -30 comes back as 330.
  EXPECT_TRUE(NearPoint(EulerAngles(Euler({-30, 200, 45})), {330, 200, 45}, 1e-3f));
  EXPECT_TRUE(NearPoint(EulerAngles(Euler({0, -90, 0})), {0, 270, 0}, 1e-3f));
  // At the lock the turn about the shared axis goes into y.
  EXPECT_TRUE(NearPoint(EulerAngles(Euler({90, 30, 0})), {90, 30, 0}, 1e-3f));
  // Looking straight up, y and z turn about the same axis in the same sense, so 30 and 40 come
  // back as y = 70 and z = 0.
  EXPECT_TRUE(NearPoint(EulerAngles(Euler({-90, 30, 40})), {270, 70, 0}, 1e-3f));
}

TEST(Rotation, LookRotationTurnsForwardAndKeepsUpNear) {
  EXPECT_TRUE(SameRotation(LookRotation({1, 0, 0}), Euler({0, 90, 0})));
  // The length of the forward vector does not matter: (0, 0, 5) is plain +z, which is no rotation
  // at all.
  EXPECT_TRUE(SameRotation(LookRotation({0, 0, 5}), glm::quat(1, 0, 0, 0)));
  // Straight down needs an explicit up that is not vertical. With +z as up the result is a plain
  // pitch of 90 degrees.
  EXPECT_TRUE(SameRotation(LookRotation({0, -1, 0}, {0, 0, 1}), Euler({90, 0, 0})));

  const glm::vec3 dir = glm::normalize(glm::vec3(1, 2, 3));
  const glm::quat q = LookRotation(dir, {0, 1, 0});
  EXPECT_TRUE(NearPoint(q * glm::vec3(0, 0, 1), dir));
  const glm::vec3 up = q * glm::vec3(0, 1, 0);
  // The given up is only a hint. The resulting up is perpendicular to forward and leans to the
  // hint's side, while the right axis stays level.
  EXPECT_NEAR(glm::dot(up, dir), 0.0f, kEps);
  EXPECT_GT(up.y, 0.0f);
  EXPECT_NEAR(glm::dot(q * glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)), 0.0f, kEps);  // level
}

TEST(Rotation, LookRotationDegenerateInputsStillGiveRotations) {
  // A zero vector has no direction, so the result is the identity and not a NaN from normalising
  // it.
  EXPECT_TRUE(SameRotation(LookRotation({0, 0, 0}), glm::quat(1, 0, 0, 0)));
  for (const glm::vec3& forward : {glm::vec3(0, 1, 0), glm::vec3(0, -3, 0)}) {
    const glm::quat q = LookRotation(forward);  // up parallel to forward
    EXPECT_NEAR(glm::length(q), 1.0f, kEps);
    // Just the length and the viewing direction are checked, as a parallel up leaves the roll
    // undetermined.
    EXPECT_TRUE(NearPoint(q * glm::vec3(0, 0, 1), glm::normalize(forward)));
  }
}

TEST_F(TransformTest, LookAtTurnsForwardToTarget) {
  Transform& parent = Make("parent");
  // The turned parent makes sure the world direction is converted to a local rotation: writing it
  // straight into the local one would be off by 45 degrees.
  parent.SetRotation(Euler({0, 45, 0}));
  Transform& eye = Make("eye", &parent);
  eye.SetPosition({1, 1, 1});
  eye.LookAt({1, 1, 5});
  EXPECT_TRUE(NearPoint(eye.forward(), {0, 0, 1}));
  EXPECT_TRUE(NearPoint(eye.up(), {0, 1, 0}));
  eye.LookAt({1, 1, 1});  // its own position: no change
  EXPECT_TRUE(NearPoint(eye.forward(), {0, 0, 1}));
}

}  // namespace
}  // namespace engine
