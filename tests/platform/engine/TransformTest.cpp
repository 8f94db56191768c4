/*
 * Checks how world poses follow from local position, Euler angles in degrees and scale along a
 * chain of parents. Objects are made in the fixture's world, changed through their local values
 * and read back as world values. The last test needs no scene: it pins the angle convention that
 * the expected numbers elsewhere rest on.
 */
#include "support/SceneFixture.h"

#include <glm/gtc/epsilon.hpp>

using namespace bw::platform;

namespace {
// The tolerance is absolute and per axis, so angles 360 degrees apart count as different.
void expectNear(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
} // namespace

class TransformTest : public bw::test::SceneFixture {};

TEST_F(TransformTest, WorldPoseComposesThroughParents) {
    GameObject& parent = world().createObject("P");
    parent.transform().setLocalPosition({10, 0, 0});
    parent.transform().setLocalEulerAngles({0, 90, 0});
    parent.transform().setLocalScale(glm::vec3(2.0f));
    GameObject& child = world().createObject("C", &parent.transform());
    child.transform().setLocalPosition({0, 0, 1});
    // Yaw 90 turns forward (+z) into +x; scale 2 doubles the offset.
    expectNear(child.transform().position(), {12, 0, 0});
    expectNear(child.transform().forward(), {1, 0, 0});
    // Undoes the parent's steps in reverse: minus 10 gives (2, 0, 0), turning back gives (0, 0,
    // 2), halving gives (0, 0, 1).
    expectNear(parent.transform().inverseTransformPoint({12, 0, 0}), {0, 0, 1});
    parent.transform().setLocalPosition({0, 5, 0}); // children follow a moved parent
    expectNear(child.transform().position(), {2, 5, 0});
}

TEST_F(TransformTest, WorldPoseSurvivesReparent) {
    GameObject& a = world().createObject("A");
    a.transform().setLocalPosition({1, 2, 3});
    a.transform().setLocalEulerAngles({0, 45, 0});
    GameObject& b = world().createObject("B");
    b.transform().setLocalPosition({-4, 0, 7});
    b.transform().setLocalEulerAngles({0, -30, 0});
    GameObject& item = world().createObject("Item", &a.transform());
    item.transform().setLocalPosition({0.5f, 1, 0});
    const glm::vec3 before = item.transform().position();
    const glm::quat rotBefore = item.transform().rotation();
    // The parents' yaws differ by 75 degrees and their positions differ too, so keeping the local
    // pose unchanged here would move and turn the item.
    item.transform().setParent(&b.transform());
    expectNear(item.transform().position(), before);
    EXPECT_LT(quatAngle(item.transform().rotation(), rotBefore), 0.01f);
    EXPECT_EQ(a.transform().childCount(), 0);
    EXPECT_EQ(b.transform().child(0), &item.transform());
}

TEST_F(TransformTest, EulerConventionRoundTrips) {
    // 270 and 350 must come back as they are, not as -90 and -10.
    const glm::vec3 cases[] = {{0, 0, 0}, {30, 0, 0}, {0, 270, 0}, {10, 20, 30}, {350, 45, 5}};
    for (glm::vec3 e : cases) {
        SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
        expectNear(eulerFromQuat(quatFromEuler(e)), e);
    }
    // Yaw then pitch: a camera pitched down 45 degrees and turned 45 looks along (+x, -y, +z).
    const glm::vec3 f = quatFromEuler({45, 45, 0}) * vecForward;
    expectNear(f, glm::normalize(glm::vec3(0.5f, -0.70710678f, 0.5f)));
}
