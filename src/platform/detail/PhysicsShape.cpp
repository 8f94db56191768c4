/*
 * Places boxes, spheres and capsules in world space and answers bounds, closest-point and overlap
 * queries on them. PhysicsShape::place folds scale into the sizes, so the queries work on
 * world-space data alone. PhysicsShape::overlaps orders a pair by type and hands it to the test
 * for that combination; touching counts as overlapping. The two box distance functions,
 * segmentBoxDistance2 and nearestOnBoxSurface, instead expect points already in the frame of a box
 * centred on the origin, as boxCapsule prepares them.
 */
#include "platform/detail/PhysicsShape.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace bw::platform::detail {

namespace {

float maxComponent(glm::vec3 v) {
    return std::max(v.x, std::max(v.y, v.z));
}

glm::vec3 closestOnSegment(glm::vec3 a, glm::vec3 b, glm::vec3 p) {
    const glm::vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // A segment of zero length has no direction to project on, and dividing by len2 would fail.
    if (len2 <= 0.0f) return a;
    const float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

// Squared distance between segments p1-q1 and p2-q2 (closest points of two segments, clamped
// parameters; degenerate segments fall back to point queries).
float segmentSegmentDistance2(glm::vec3 p1, glm::vec3 q1, glm::vec3 p2, glm::vec3 q2) {
    const glm::vec3 d1 = q1 - p1;
    const glm::vec3 d2 = q2 - p2;
    const glm::vec3 r = p1 - p2;
    const float a = glm::dot(d1, d1);
    const float e = glm::dot(d2, d2);
    const float f = glm::dot(d2, r);
    constexpr float eps = 1e-12f;
    float s = 0.0f;
    float t = 0.0f;
    if (a <= eps && e <= eps) {
        return glm::dot(r, r);
    }
    // The epsilon applies to squared lengths, so a segment shorter than about 1e-6 counts as a
    // point.
    if (a <= eps) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= eps) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2);
            const float denom = a * e - b * b;
            // Parallel segments (denom 0): any s works; take 0 and let t clamp.
            s = denom > eps * a * e ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            // This t is the best one for the chosen s. If it has to be clamped, s is no longer
            // optimal and is solved again for that end of the second segment. For (0,0)-(4,0)
            // against (1,1)-(2,2), s is 0 and t is -1; t becomes 0, s becomes 4/16 = 0.25, and the
            // squared distance is 1.
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    const glm::vec3 diff = (p1 + d1 * s) - (p2 + d2 * t);
    return glm::dot(diff, diff);
}

bool boxSphere(const PhysicsShape& box, glm::vec3 c, float r) {
    // The axes form a rotation matrix, so its transpose is its inverse and brings the centre into
    // the box frame.
    const glm::vec3 local = glm::transpose(box.axes) * (c - box.center);
    const glm::vec3 q = glm::clamp(local, -box.halfExtents, box.halfExtents);
    const glm::vec3 diff = local - q;
    return glm::dot(diff, diff) <= r * r;
}

bool boxCapsule(const PhysicsShape& box, const PhysicsShape& cap) {
    const glm::mat3 toBox = glm::transpose(box.axes);
    // p0 is one end of the capsule's axis and d spans the whole axis; being a direction, d is
    // rotated but not shifted by the box centre.
    const glm::vec3 p0 = toBox * (cap.center - cap.segmentHalf - box.center);
    const glm::vec3 d = toBox * (2.0f * cap.segmentHalf);
    float t;
    return segmentBoxDistance2(p0, d, box.halfExtents, t) <= cap.radius * cap.radius;
}

// Separating-axis test for two oriented boxes: the 3 + 3 face normals and the 9 edge cross products.
// A small epsilon on the rotation terms keeps near-parallel edge axes from reporting false separation.
bool boxBox(const PhysicsShape& a, const PhysicsShape& b) {
    constexpr float eps = 1e-6f;
    float R[3][3];
    float AbsR[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // R holds the cosines between the axes of both boxes, which lets every later test work
            // in a's frame without transforming corners.
            R[i][j] = glm::dot(a.axes[i], b.axes[j]);
            AbsR[i][j] = std::abs(R[i][j]) + eps;
        }
    }
    const glm::vec3 tw = b.center - a.center;
    const float t[3] = {glm::dot(tw, a.axes[0]), glm::dot(tw, a.axes[1]), glm::dot(tw, a.axes[2])};
    const glm::vec3& ea = a.halfExtents;
    const glm::vec3& eb = b.halfExtents;
    for (int i = 0; i < 3; ++i) {
        const float ra = ea[i];
        const float rb = eb[0] * AbsR[i][0] + eb[1] * AbsR[i][1] + eb[2] * AbsR[i][2];
        // The boxes are apart on this axis when the centre distance exceeds both projected half
        // sizes. Aligned boxes of half size 1 with centres 2.5 apart give 2.5 > 2, so they are
        // separated.
        if (std::abs(t[i]) > ra + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ea[0] * AbsR[0][j] + ea[1] * AbsR[1][j] + ea[2] * AbsR[2][j];
        const float rb = eb[j];
        if (std::abs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + rb) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            // The axis is the cross product of a's axis i and b's axis j. It is perpendicular to
            // both, so each box contributes only its other two extents. It is not normalised, but
            // both sides of the comparison carry the same factor.
            const float ra = ea[i1] * AbsR[i2][j] + ea[i2] * AbsR[i1][j];
            const float rb = eb[j1] * AbsR[i][j2] + eb[j2] * AbsR[i][j1];
            if (std::abs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

} // namespace

// The distance is a convex, piecewise quadratic function of t whose pieces change where the segment
// crosses a face plane; each piece is minimised in closed form.
float segmentBoxDistance2(glm::vec3 p0, glm::vec3 d, glm::vec3 h, float& tOut) {
    // Room for the two ends plus at most two face crossings on each of three axes.
    float ts[8];
    int n = 0;
    ts[n++] = 0.0f;
    ts[n++] = 1.0f;
    for (int i = 0; i < 3; ++i) {
        // A segment parallel to a pair of faces crosses neither, and the division below would blow
        // up.
        if (std::abs(d[i]) < 1e-12f) continue;
        for (float bound : {-h[i], h[i]}) {
            const float t = (bound - p0[i]) / d[i];
            if (t > 0.0f && t < 1.0f) ts[n++] = t;
        }
    }
    // At most eight values: an insertion sort.
    for (int i = 1; i < n; ++i) {
        const float v = ts[i];
        int j = i;
        for (; j > 0 && ts[j - 1] > v; --j) ts[j] = ts[j - 1];
        ts[j] = v;
    }
    float best = INFINITY;
    tOut = 0.0f;
    for (int k = 0; k + 1 < n; ++k) {
        const float ta = ts[k];
        const float tb = ts[k + 1];
        // No face plane is crossed inside a piece, so its midpoint tells which side of each slab
        // the entire piece is on.
        const float tm = 0.5f * (ta + tb);
        // On this piece every axis is either inside its slab (no contribution) or beyond one face.
        float num = 0.0f;
        float den = 0.0f;
        glm::vec3 off{0.0f};
        glm::vec3 dir{0.0f};
        for (int i = 0; i < 3; ++i) {
            const float x = p0[i] + d[i] * tm;
            if (x > h[i]) {
                // off + dir * t is how far the point at t lies beyond the face.
                off[i] = p0[i] - h[i];
                dir[i] = d[i];
            } else if (x < -h[i]) {
                off[i] = p0[i] + h[i];
                dir[i] = d[i];
            }
            num += off[i] * dir[i];
            den += dir[i] * dir[i];
        }
        // The squared length of off + dir * t is smallest at -num / den, held to this piece. With
        // p0 (-2,3,0), d (4,0,0) and h (1,1,1), the first piece runs from 0 to 0.25; num is -4 and
        // den 16, so t is 0.25 and the squared distance 4. When den is 0 the distance is constant
        // and ta serves.
        const float t = den > 0.0f ? std::clamp(-num / den, ta, tb) : ta;
        const glm::vec3 v = off + dir * t;
        const float d2 = glm::dot(v, v);
        // The strict comparison keeps the smallest t when several pieces tie, as along a face
        // parallel to the segment.
        if (d2 < best) {
            best = d2;
            tOut = t;
        }
        if (best <= 0.0f) return 0.0f;
    }
    return best;
}

PhysicsShape PhysicsShape::place(ShapeType type, glm::vec3 halfExtents, float radius, float height, int axis,
                                 glm::vec3 localCenter, glm::vec3 position, glm::quat rotation, glm::vec3 scale) {
    const glm::vec3 s = glm::abs(scale);
    PhysicsShape shape;
    shape.type = type;
    // The local centre is scaled before it is rotated, so scale acts along the object's own axes.
    shape.center = position + rotation * (s * localCenter);
    switch (type) {
    case ShapeType::Box:
        shape.axes = glm::mat3_cast(rotation);
        shape.halfExtents = glm::abs(halfExtents) * s;
        break;
    case ShapeType::Sphere:
        // A sphere stays round under uneven scale by taking the largest factor.
        shape.radius = std::abs(radius) * maxComponent(s);
        break;
    case ShapeType::Capsule: {
        const int a = std::clamp(axis, 0, 2);
        const float r = std::abs(radius) * std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
        // The height includes both caps, so the radius is taken off each half. Height 2 and radius
        // 0.5 at scale 1 leave 0.5; scaling only the axis by 0.4 gives 0.4 - 0.5, which clamps to
        // 0 and makes the shape a sphere.
        const float half = std::max(0.5f * std::abs(height) * s[a] - r, 0.0f);
        shape.radius = r;
        if (half <= 0.0f) {
            shape.type = ShapeType::Sphere;
        } else {
            glm::vec3 dir{0.0f};
            dir[a] = half;
            shape.segmentHalf = rotation * dir;
        }
        break;
    }
    }
    return shape;
}

Aabb PhysicsShape::bounds() const {
    switch (type) {
    case ShapeType::Box: {
        glm::vec3 e;
        for (int i = 0; i < 3; ++i) {
            // Adds the reach of all three box axes along world axis i. A box of half size 1 turned
            // 45 degrees about y reaches about 1.414 along x.
            e[i] = std::abs(axes[0][i]) * halfExtents.x + std::abs(axes[1][i]) * halfExtents.y +
                   std::abs(axes[2][i]) * halfExtents.z;
        }
        return {center - e, center + e};
    }
    case ShapeType::Sphere:
        return {center - glm::vec3(radius), center + glm::vec3(radius)};
    case ShapeType::Capsule: {
        const glm::vec3 e = glm::abs(segmentHalf) + glm::vec3(radius);
        return {center - e, center + e};
    }
    }
    return {center, center};
}

glm::vec3 PhysicsShape::closestPoint(glm::vec3 p) const {
    switch (type) {
    case ShapeType::Box: {
        const glm::vec3 local = glm::transpose(axes) * (p - center);
        const glm::vec3 q = glm::clamp(local, -halfExtents, halfExtents);
        // Clamping leaves an inside point unchanged, so exact equality is a valid test, and
        // returning p avoids rounding from the trip through the box frame.
        if (q == local) return p;
        return center + axes * q;
    }
    case ShapeType::Sphere:
    case ShapeType::Capsule: {
        const glm::vec3 core =
            type == ShapeType::Sphere ? center : closestOnSegment(center - segmentHalf, center + segmentHalf, p);
        const glm::vec3 d = p - core;
        const float len2 = glm::dot(d, d);
        if (len2 <= radius * radius) return p;
        // The check above guarantees that len2 is greater than zero here, even for a radius of 0.
        return core + d * (radius / std::sqrt(len2));
    }
    }
    return p;
}

bool PhysicsShape::overlaps(const PhysicsShape& other) const {
    const PhysicsShape* a = this;
    const PhysicsShape* b = &other;
    // Overlap is symmetric, so ordering the pair leaves six combinations to handle instead of
    // nine.
    if (a->type > b->type) std::swap(a, b);
    // a->type <= b->type: Box < Sphere < Capsule.
    switch (a->type) {
    case ShapeType::Box:
        switch (b->type) {
        case ShapeType::Box:
            return boxBox(*a, *b);
        case ShapeType::Sphere:
            return boxSphere(*a, b->center, b->radius);
        case ShapeType::Capsule:
            return boxCapsule(*a, *b);
        }
        break;
    case ShapeType::Sphere: {
        const float r = a->radius + b->radius;
        if (b->type == ShapeType::Sphere) {
            const glm::vec3 d = a->center - b->center;
            return glm::dot(d, d) <= r * r;
        }
        const glm::vec3 q = closestOnSegment(b->center - b->segmentHalf, b->center + b->segmentHalf, a->center);
        const glm::vec3 d = a->center - q;
        return glm::dot(d, d) <= r * r;
    }
    case ShapeType::Capsule: {
        const float r = a->radius + b->radius;
        // Two capsules meet exactly when their axes come within the sum of the radii.
        return segmentSegmentDistance2(a->center - a->segmentHalf, a->center + a->segmentHalf,
                                       b->center - b->segmentHalf, b->center + b->segmentHalf) <= r * r;
    }
    }
    return false;
}

// Outside the box, the normal points from the box to p and the distance is positive. Inside, p is
// pushed out through the nearest face and the distance is negative.
BoxSurfacePoint nearestOnBoxSurface(glm::vec3 p, glm::vec3 h) {
    const glm::vec3 q = glm::clamp(p, -h, h);
    const glm::vec3 d = p - q;
    const float len2 = glm::dot(d, d);
    // Closer than about 1e-6 the difference gives no reliable direction, so the point is handled
    // as an inside one.
    if (len2 > 1e-12f) {
        const float len = std::sqrt(len2);
        return {d / len, q, len};
    }
    int axis = 0;
    float depth = h.x - std::abs(p.x);
    for (int i = 1; i < 3; ++i) {
        const float di = h[i] - std::abs(p[i]);
        // Finds the face with the least depth; ties keep the earlier axis. For h (1,1,1) and p
        // (0.2,0.9,0) the depths are 0.8, 0.1 and 1, giving normal +y, surface point (0.2,1,0) and
        // distance -0.1.
        if (di < depth) {
            depth = di;
            axis = i;
        }
    }
    glm::vec3 n{0.0f};
    // A coordinate of exactly 0 picks the positive face, so the normal is never zero.
    n[axis] = p[axis] < 0.0f ? -1.0f : 1.0f;
    glm::vec3 onBox = p;
    onBox[axis] = n[axis] * h[axis];
    return {n, onBox, -depth};
}

} // namespace bw::platform::detail
