#include "platform/detail/PhysicsShape.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>

using bw::platform::detail::PhysicsShape;
using bw::platform::detail::ShapeType;

namespace {

const glm::quat identity{1.0f, 0.0f, 0.0f, 0.0f};

glm::quat yaw(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
}

PhysicsShape box(glm::vec3 half, glm::vec3 at, glm::quat rot = identity) {
    return PhysicsShape::place(ShapeType::Box, half, 0, 0, 1, glm::vec3(0), at, rot, glm::vec3(1));
}
PhysicsShape sphere(float r, glm::vec3 at) {
    return PhysicsShape::place(ShapeType::Sphere, glm::vec3(0), r, 0, 1, glm::vec3(0), at, identity, glm::vec3(1));
}
// Upright capsule (axis y) of the given full height, or lying along x.
PhysicsShape capsule(float r, float height, glm::vec3 at, int axis = 1, glm::quat rot = identity) {
    return PhysicsShape::place(ShapeType::Capsule, glm::vec3(0), r, height, axis, glm::vec3(0), at, rot, glm::vec3(1));
}

} // namespace

TEST(PhysicsShape, OverlapTestsAgreeWithHandWorkedGeometry) {
    struct Case {
        const char* what;
        PhysicsShape a, b;
        bool overlap;
    };
    const float s2 = std::sqrt(2.0f);
    const glm::quat roll45 = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 0, 1));
    const Case cases[] = {
        {"boxes apart along x", box({1, 1, 1}, {0, 0, 0}), box({1, 1, 1}, {2.05f, 0, 0}), false},
        {"boxes just overlapping", box({1, 1, 1}, {0, 0, 0}), box({1, 1, 1}, {1.95f, 0, 0}), true},
        // A cube turned 45 degrees reaches sqrt(2) along x: a corner pokes into the other box or not.
        {"turned cube corner short of face", box({1, 1, 1}, {0, 0, 0}, yaw(45)), box({1, 1, 1}, {s2 + 1.05f, 0, 0}),
         false},
        {"turned cube corner inside face", box({1, 1, 1}, {0, 0, 0}, yaw(45)), box({1, 1, 1}, {s2 + 0.95f, 0, 0}),
         true},
        // A cube turned about y and one turned about z meet edge to edge; only the cross product of the two
        // edges (the x axis) separates them.
        {"edge to edge, apart", box({1, 1, 1}, {0, 0, 0}, yaw(45)), box({1, 1, 1}, {2 * s2 + 0.05f, 0, 0}, roll45),
         false},
        {"edge to edge, crossing", box({1, 1, 1}, {0, 0, 0}, yaw(45)), box({1, 1, 1}, {2 * s2 - 0.05f, 0, 0}, roll45),
         true},
        // Bounds overlap here, the shapes do not: the sphere sits off the box's edge and corner.
        {"sphere off a box edge", box({1, 1, 1}, {0, 0, 0}), sphere(0.5f, {1.4f, 1.4f, 0}), false},
        {"sphere into a box edge", box({1, 1, 1}, {0, 0, 0}), sphere(0.5f, {1.3f, 1.3f, 0}), true},
        {"sphere off a box corner", box({1, 1, 1}, {0, 0, 0}), sphere(0.5f, {1.3f, 1.3f, 1.3f}), false},
        {"sphere into a box corner", box({1, 1, 1}, {0, 0, 0}), sphere(0.5f, {1.25f, 1.25f, 1.25f}), true},
        {"spheres apart", sphere(1, {0, 0, 0}), sphere(1, {2.01f, 0, 0}), false},
        {"spheres overlap", sphere(1, {0, 0, 0}), sphere(1, {1.99f, 0, 0}), true},
        // Upright capsule r 0.5, height 3: segment y in [-1, 1].
        {"sphere beside capsule middle", capsule(0.5f, 3, {0, 0, 0}), sphere(0.5f, {1.05f, 0.8f, 0}), false},
        {"sphere touching capsule middle", capsule(0.5f, 3, {0, 0, 0}), sphere(0.5f, {0.95f, 0.8f, 0}), true},
        {"sphere above capsule cap", capsule(0.5f, 3, {0, 0, 0}), sphere(0.5f, {0, 2.05f, 0}), false},
        {"sphere into capsule cap", capsule(0.5f, 3, {0, 0, 0}), sphere(0.5f, {0, 1.95f, 0}), true},
        {"parallel capsules apart", capsule(0.5f, 3, {0, 0, 0}), capsule(0.5f, 3, {1.05f, 0.5f, 0}), false},
        {"parallel capsules overlap", capsule(0.5f, 3, {0, 0, 0}), capsule(0.5f, 3, {0.95f, 0.5f, 0}), true},
        {"crossed capsules apart", capsule(0.5f, 3, {0, 0, 0}), capsule(0.5f, 3, {0, 0, 1.05f}, 0), false},
        {"crossed capsules overlap", capsule(0.5f, 3, {0, 0, 0}), capsule(0.5f, 3, {0, 0, 0.95f}, 0), true},
        // Capsule lying along x above a box top (y = 1): its lowest point is at y - 0.5.
        {"capsule over box", box({1, 1, 1}, {0, 0, 0}), capsule(0.5f, 3, {0, 1.55f, 0}, 0), false},
        {"capsule resting into box", box({1, 1, 1}, {0, 0, 0}), capsule(0.5f, 3, {0, 1.45f, 0}, 0), true},
        // Capsule along x passing a box's vertical edge (x = 1, z = 1) diagonally off the corner.
        {"capsule past box edge", box({1, 1, 1}, {0, 0, 0}),
         capsule(0.5f, 6, {1 + 0.6f / s2, 0, 1 + 0.6f / s2}, 0, yaw(45)), false},
        {"capsule grazing box edge", box({1, 1, 1}, {0, 0, 0}),
         capsule(0.5f, 6, {1 + 0.4f / s2, 0, 1 + 0.4f / s2}, 0, yaw(45)), true},
        {"capsule end into box face", box({1, 1, 1}, {0, 0, 0}), capsule(0.5f, 3, {2.4f, 0, 0}, 0), true},
        {"capsule end short of box face", box({1, 1, 1}, {0, 0, 0}), capsule(0.5f, 3, {2.55f, 0, 0}, 0), false},
        {"capsule inside box", box({3, 3, 3}, {0, 0, 0}), capsule(0.5f, 3, {0, 0, 0}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a.overlaps(c.b), c.overlap);
        EXPECT_EQ(c.b.overlaps(c.a), c.overlap);
        if (c.overlap) {
            EXPECT_TRUE(c.a.bounds().overlaps(c.b.bounds()));
        }
    }
}

TEST(PhysicsShape, ScaleAppliesToSizeAndCentreOffset) {
    // Box half (0.5, 0.5, 0.5) with centre (0, 1, 0) on an object at (10, 0, 0) scaled (2, 3, 4).
    const PhysicsShape b = PhysicsShape::place(ShapeType::Box, glm::vec3(0.5f), 0, 0, 1, glm::vec3(0, 1, 0),
                                               glm::vec3(10, 0, 0), identity, glm::vec3(2, 3, 4));
    EXPECT_FLOAT_EQ(b.center.y, 3.0f);
    EXPECT_FLOAT_EQ(b.halfExtents.x, 1.0f);
    EXPECT_FLOAT_EQ(b.halfExtents.z, 2.0f);
    // A sphere takes the largest axis; a capsule its axis for the length and the other two for the radius.
    const PhysicsShape s = PhysicsShape::place(ShapeType::Sphere, glm::vec3(0), 0.5f, 0, 1, glm::vec3(0), glm::vec3(0),
                                               identity, glm::vec3(1, -3, 2));
    EXPECT_FLOAT_EQ(s.radius, 1.5f);
    const PhysicsShape c = PhysicsShape::place(ShapeType::Capsule, glm::vec3(0), 0.5f, 2.0f, 1, glm::vec3(0),
                                               glm::vec3(0), identity, glm::vec3(1, 2, 0.5f));
    EXPECT_FLOAT_EQ(c.radius, 0.5f);
    EXPECT_FLOAT_EQ(c.segmentHalf.y, 1.5f); // half of 2 x 2, less the radius
    // Shorter than its diameter after scaling: a sphere.
    const PhysicsShape flat = PhysicsShape::place(ShapeType::Capsule, glm::vec3(0), 0.5f, 2.0f, 1, glm::vec3(0),
                                                  glm::vec3(0), identity, glm::vec3(1, 0.4f, 1));
    EXPECT_EQ(flat.type, ShapeType::Sphere);
}

TEST(PhysicsShape, ClosestPointOnRotatedBoxAndRoundShapes) {
    const float s2 = std::sqrt(2.0f);
    // Half extents (1, 0.5, 2) turned 90 degrees about y: it spans x in [-2, 2], z in [-1, 1].
    const PhysicsShape turned = box({1, 0.5f, 2}, {0, 0, 0}, yaw(90));
    const PhysicsShape cube45 = box({1, 1, 1}, {0, 0, 0}, yaw(45));
    const PhysicsShape upright = capsule(0.5f, 3, {0, 0, 0});
    struct Case {
        const char* what;
        const PhysicsShape& shape;
        glm::vec3 p, expected;
    };
    const Case cases[] = {
        {"beside the long side", turned, {5, 0, 0}, {2, 0, 0}},
        {"above and off the end", turned, {0, 3, 5}, {0, 0.5f, 1}},
        {"off a corner", turned, {4, -4, -4}, {2, -0.5f, -1}},
        {"inside stays put", turned, {1.5f, 0.2f, -0.5f}, {1.5f, 0.2f, -0.5f}},
        {"towards a turned cube's edge", cube45, {3, 0, 0}, {s2, 0, 0}},
        {"towards a turned cube's face", cube45, {2, 0.5f, 2}, {s2 / 2, 0.5f, s2 / 2}},
        {"sphere surface", sphere(1, {1, 0, 0}), {1, 0, 5}, {1, 0, 1}},
        {"capsule side", upright, {3, 0.5f, 0}, {0.5f, 0.5f, 0}},
        {"capsule cap", upright, {0, 4, 0}, {0, 1.5f, 0}},
        {"inside capsule", upright, {0.1f, 1.2f, 0}, {0.1f, 1.2f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const glm::vec3 q = c.shape.closestPoint(c.p);
        EXPECT_NEAR(q.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(q.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(q.z, c.expected.z, 1e-5f);
    }
}
