#include "render/ViewProjection.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

using namespace bw::render;

namespace {

RenderCamera tiltedCamera() {
    RenderCamera c;
    c.position = {0.0f, 20.0f, -20.0f};
    c.rotation = glm::angleAxis(glm::radians(45.0f), glm::vec3(1.0f, 0.0f, 0.0f)); // pitched down, looking along +z
    c.orthographicSize = 10.0f;
    return c;
}

} // namespace

// The world is left-handed (x right, y up, z forward): +x must show on the right, +z further up the
// screen, and the camera's point of interest at the centre. A mirrored view would swap left and right.
TEST(ViewProjection, LeftHandedWorldShowsUnmirrored) {
    const ViewProjection vp = ViewProjection::fromCamera(tiltedCamera(), 1280, 720);
    const glm::vec3 centre = vp.worldToScreen({0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(centre.x, 640.0f, 0.5f);
    EXPECT_NEAR(centre.y, 360.0f, 0.5f);
    const glm::vec3 right = vp.worldToScreen({3.0f, 0.0f, 0.0f});
    EXPECT_GT(right.x, centre.x + 100.0f);
    EXPECT_NEAR(right.y, centre.y, 0.5f);
    const glm::vec3 far = vp.worldToScreen({0.0f, 0.0f, 3.0f});
    EXPECT_LT(far.y, centre.y - 50.0f);
    EXPECT_GT(far.z, centre.z);
    // Orthographic size is half the view height: 10 units above the centre is the top edge.
    const glm::vec3 top = vp.worldToScreen(glm::vec3(0.0f) + vp.up * 10.0f);
    EXPECT_NEAR(top.y, 0.0f, 0.5f);
    EXPECT_NEAR(vp.pixelWorldSize, 20.0f / 720.0f, 1e-6f);
}

TEST(ViewProjection, ScreenToGroundInvertsWorldToScreen) {
    const ViewProjection vp = ViewProjection::fromCamera(tiltedCamera(), 800, 600);
    const glm::vec3 points[] = {{0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, -2.5f}, {-7.0f, 1.5f, 3.0f}};
    for (const glm::vec3& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
        const glm::vec3 s = vp.worldToScreen(p);
        const glm::vec3 back = vp.screenToGround(glm::vec2(s), p.y);
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
        EXPECT_NEAR(back.z, p.z, 1e-3f);
    }
}
