#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>

namespace bw::platform::detail {

enum class ShapeType : std::uint8_t { Box, Sphere, Capsule };

/// Axis-aligned bounds in world space.
struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};

    bool overlaps(const Aabb& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y && min.z <= o.max.z &&
               o.min.z <= max.z;
    }
};

/// A collider's shape placed in world space with its scale applied: what the trigger tests and the
/// closest-point query work on. Built from the collider's settings by `PhysicsShape::place`.
struct PhysicsShape {
    ShapeType type = ShapeType::Box;
    glm::vec3 center{0.0f};      // world position of the shape's centre
    glm::mat3 axes{1.0f};        // box: world directions of its local x, y, z (columns, orthonormal)
    glm::vec3 halfExtents{0.0f}; // box
    float radius = 0.0f;         // sphere and capsule
    glm::vec3 segmentHalf{0.0f}; // capsule: the cap centres are center ± segmentHalf

    /// Places a shape authored in an object's local frame. `scale` is the object's world scale (absolute
    /// values are used); `localCenter` is in the object's unscaled local frame, as authored. A capsule's
    /// `height` is its full length including both caps, along local `axis` (0 = x, 1 = y, 2 = z); when it is
    /// shorter than the diameter the capsule is a sphere.
    static PhysicsShape place(ShapeType type, glm::vec3 halfExtents, float radius, float height, int axis,
                              glm::vec3 localCenter, glm::vec3 position, glm::quat rotation, glm::vec3 scale);

    Aabb bounds() const;
    /// The point of the shape (surface or inside) nearest to `p`; `p` itself when it lies inside.
    glm::vec3 closestPoint(glm::vec3 p) const;
    /// True when the shapes touch or intersect (distance <= 0).
    bool overlaps(const PhysicsShape& other) const;
};

/// Closest approach of the segment p0 + t d (t in [0, 1]) to an origin-centred box with half extents h, all
/// in the box's frame: the squared distance (0 when they intersect), and in `t` a parameter where it occurs.
float segmentBoxDistance2(glm::vec3 p0, glm::vec3 d, glm::vec3 h, float& t);

/// The point of an origin-centred box's surface (half extents h, box frame) nearest to `p`: the outward
/// normal there, the point, and the signed distance from it to `p` (negative inside, where the shallowest
/// face wins).
struct BoxSurfacePoint {
    glm::vec3 normal;
    glm::vec3 onBox;
    float distance;
};
BoxSurfacePoint nearestOnBoxSurface(glm::vec3 p, glm::vec3 h);

} // namespace bw::platform::detail
