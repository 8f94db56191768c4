/*
 * Generates simple solids and flat shapes from formulas. A generator writes vertices as rings,
 * grid rows or separate quads, joins them with 16-bit indices and ends by calling finish, which
 * needs the complete mesh. Winding is left open until then: finish compares each triangle with its
 * vertex normals and turns those that disagree, so the normals must be right before it runs. Hard
 * edges and texture seams repeat positions with different normals or UVs, and finish ties such
 * copies together again through a common outline direction.
 */
#include "render/MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace bw::render {

namespace {

constexpr float pi = 3.14159265358979f;

// Returns the index of the new vertex. `n` may have any length except zero, which cannot be
// normalised. Indices are 16 bits wide, so a mesh may hold at most 65536 vertices; a later index
// would wrap round to an early vertex.
std::uint16_t addVertex(MeshData& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    m.vertices.push_back({p, glm::normalize(n), uv, glm::vec3(0.0f)});
    return static_cast<std::uint16_t>(m.vertices.size() - 1);
}

void addTriangle(MeshData& m, std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    m.indices.push_back(a);
    m.indices.push_back(b);
    m.indices.push_back(c);
}

// Joins two rows of `count` vertices starting at `rowA` and `rowB` into a strip of quads.
void stitchRows(MeshData& m, std::uint16_t rowA, std::uint16_t rowB, int count) {
    // A ring of 12 segments passes 13 vertices and gets 12 quads. Where one row has shrunk to a
    // point, one triangle of each quad has no area.
    for (int i = 0; i + 1 < count; ++i) {
        const auto a0 = static_cast<std::uint16_t>(rowA + i), a1 = static_cast<std::uint16_t>(rowA + i + 1);
        const auto b0 = static_cast<std::uint16_t>(rowB + i), b1 = static_cast<std::uint16_t>(rowB + i + 1);
        addTriangle(m, a0, b0, b1);
        addTriangle(m, a0, b1, a1);
    }
}

// The cube face with outward normal n: (u, v) span it so that u x v = n, with v pointing up on side faces.
void faceBasis(glm::vec3 n, glm::vec3& u, glm::vec3& v) {
    // For n along y the cross product with the y axis would be zero, so u is fixed to x there. For
    // n = +x the result is u = -z and v = +y.
    u = std::abs(n.y) > 0.5f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), n);
    v = glm::cross(n, u);
}

const glm::vec3 cubeNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

// A ring of vertices around the y axis at height y with radius r; normals from `normalAt`.
template <class F> std::uint16_t addRing(MeshData& m, int segments, float y, float r, float v, F normalAt) {
    const auto first = static_cast<std::uint16_t>(m.vertices.size());
    // The extra last vertex repeats the first position with u = 1 instead of 0; without it the
    // whole texture would run backwards across the closing segment.
    for (int i = 0; i <= segments; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(segments);
        const float a = t * 2.0f * pi;
        const glm::vec3 dir(std::cos(a), 0.0f, std::sin(a));
        addVertex(m, glm::vec3(dir.x * r, y, dir.z * r), normalAt(dir), glm::vec2(t, v));
    }
    return first;
}

// A flat disc at height y facing `up` (+1) or down (-1).
void addCap(MeshData& m, int segments, float y, float r, float up) {
    const glm::vec3 n(0.0f, up, 0.0f);
    // The cap has its own rim vertices, because those of the side carry sideways normals and
    // sharing them would blur the hard edge.
    const std::uint16_t centre = addVertex(m, glm::vec3(0.0f, y, 0.0f), n, glm::vec2(0.5f));
    const auto first = static_cast<std::uint16_t>(m.vertices.size());
    for (int i = 0; i <= segments; ++i) {
        const float a = static_cast<float>(i) / static_cast<float>(segments) * 2.0f * pi;
        addVertex(m, glm::vec3(std::cos(a) * r, y, std::sin(a) * r), n,
                  glm::vec2(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)));
    }
    for (int i = 0; i < segments; ++i)
        addTriangle(m, centre, static_cast<std::uint16_t>(first + i), static_cast<std::uint16_t>(first + i + 1));
}

} // namespace

// The corners must go round the quad in order, as it is split along a-c. Either direction will do,
// since finish settles the winding from n.
void MeshBuilder::addQuad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
    const std::uint16_t ia = addVertex(m, a, n, {0.0f, 0.0f});
    const std::uint16_t ib = addVertex(m, b, n, {1.0f, 0.0f});
    const std::uint16_t ic = addVertex(m, c, n, {1.0f, 1.0f});
    const std::uint16_t id = addVertex(m, d, n, {0.0f, 1.0f});
    addTriangle(m, ia, ib, ic);
    addTriangle(m, ia, ic, id);
}

MeshData MeshBuilder::box() {
    MeshData m;
    for (const glm::vec3& n : cubeNormals) {
        glm::vec3 u, v;
        faceBasis(n, u, v);
        const glm::vec3 c = n * 0.5f;
        u *= 0.5f;
        v *= 0.5f;
        addQuad(m, c - u - v, c + u - v, c + u + v, c - u + v, n);
    }
    finish(m);
    return m;
}

MeshData MeshBuilder::roundedBox(float radius, int steps) {
    MeshData m;
    const float r = std::clamp(radius, 0.01f, 0.49f);
    steps = std::max(1, steps);
    // Grid coordinates along one face edge: `steps` segments inside each rounding, one flat span between.
    std::vector<float> coords;
    // The defaults, radius 0.12 and one step, give -0.5, -0.38, 0.38 and 0.5, so 4 x 4 vertices
    // per face. The box has 24 * (steps + 1)^2 vertices, which makes 51 steps the most that 16-bit
    // indices can address.
    for (int k = 0; k <= steps; ++k) coords.push_back(-0.5f + r * static_cast<float>(k) / static_cast<float>(steps));
    for (int k = 0; k <= steps; ++k) coords.push_back(0.5f - r + r * static_cast<float>(k) / static_cast<float>(steps));
    const int count = static_cast<int>(coords.size());
    const glm::vec3 inner(0.5f - r);
    for (const glm::vec3& n : cubeNormals) {
        glm::vec3 u, v;
        faceBasis(n, u, v);
        const auto first = static_cast<std::uint16_t>(m.vertices.size());
        for (int j = 0; j < count; ++j) {
            for (int i = 0; i < count; ++i) {
                const glm::vec3 p =
                    n * 0.5f + u * coords[static_cast<std::size_t>(i)] + v * coords[static_cast<std::size_t>(j)];
                // core is the nearest point of a box smaller by r on each side, and the vertex
                // ends up r away from it towards p. The flat middle of a face stays where it is,
                // while the cube corner at 0.5 has its core at 0.38 and moves in to about 0.449 on
                // each axis. Only p matters here, so neighbouring faces meet without a gap.
                const glm::vec3 core = glm::clamp(p, -inner, inner);
                const glm::vec3 d = p - core;
                const glm::vec3 dir = glm::length(d) > 1e-6f ? glm::normalize(d) : n;
                addVertex(
                    m, core + dir * r, dir,
                    glm::vec2(coords[static_cast<std::size_t>(i)] + 0.5f, coords[static_cast<std::size_t>(j)] + 0.5f));
            }
        }
        for (int j = 0; j + 1 < count; ++j)
            stitchRows(m, static_cast<std::uint16_t>(first + j * count),
                       static_cast<std::uint16_t>(first + (j + 1) * count), count);
    }
    finish(m);
    return m;
}

MeshData MeshBuilder::cylinder(int segments) {
    MeshData m;
    auto side = [](glm::vec3 dir) { return dir; };
    const std::uint16_t bottom = addRing(m, segments, -0.5f, 0.5f, 0.0f, side);
    const std::uint16_t top = addRing(m, segments, 0.5f, 0.5f, 1.0f, side);
    stitchRows(m, bottom, top, segments + 1);
    addCap(m, segments, 0.5f, 0.5f, 1.0f);
    addCap(m, segments, -0.5f, 0.5f, -1.0f);
    finish(m);
    return m;
}

MeshData MeshBuilder::cone(int segments) {
    MeshData m;
    // Side normals lean up by the slope: height 1 over radius 0.5.
    auto slope = [](glm::vec3 dir) { return glm::vec3(dir.x, 0.5f, dir.z); };
    const std::uint16_t base = addRing(m, segments, -0.5f, 0.5f, 0.0f, slope);
    // The apex is a whole ring of radius 0 rather than one vertex, so that each segment keeps its
    // own slanted normal at the tip.
    const std::uint16_t apex = addRing(m, segments, 0.5f, 0.0f, 1.0f, slope);
    stitchRows(m, base, apex, segments + 1);
    addCap(m, segments, -0.5f, 0.5f, -1.0f);
    finish(m);
    return m;
}

// Stacks rings + 1 rows from pole to pole. Both counts are divisors and must be at least 1. With 6
// rings, row 1 has y = -0.433 and r = 0.25.
MeshData MeshBuilder::sphere(int segments, int rings) {
    MeshData m;
    std::uint16_t prev = 0;
    for (int j = 0; j <= rings; ++j) {
        const float phi = pi * static_cast<float>(j) / static_cast<float>(rings); // 0 at the bottom pole
        const float y = -0.5f * std::cos(phi), r = 0.5f * std::sin(phi);
        const std::uint16_t row = addRing(m, segments, y, r, static_cast<float>(j) / static_cast<float>(rings),
                                          [&](glm::vec3 dir) { return glm::vec3(dir.x * r, y, dir.z * r); });
        if (j > 0) stitchRows(m, prev, row, segments + 1);
        prev = row;
    }
    // Pole vertices have zero-length normals from the ring formula; point them along the axis.
    for (MeshVertex& v : m.vertices) {
        // The tolerance is needed because sin(pi) is not exactly zero in float. This must come
        // before finish, which reads the normals for both winding and outline.
        if (std::abs(v.position.x) < 1e-6f && std::abs(v.position.z) < 1e-6f)
            v.normal = glm::vec3(0.0f, v.position.y > 0 ? 1.0f : -1.0f, 0.0f);
    }
    finish(m);
    return m;
}

MeshData MeshBuilder::capsule(int segments, int capRings) {
    MeshData m;
    std::uint16_t prev = 0;
    bool hasPrev = false;
    // Bottom hemisphere from the pole up to the equator, then the top one: each equator ring is a row,
    // so the straight middle is the quad strip between the two equators.
    for (int half = 0; half < 2; ++half) {
        const float centreY = half == 0 ? -0.5f : 0.5f;
        for (int j = 0; j <= capRings; ++j) {
            // phi covers 0 to 90 degrees in the bottom half and 90 to 180 in the top half, so the
            // equator is built twice. With 3 cap rings that makes 8 rows and 7 strips.
            const float phi =
                0.5f * pi * static_cast<float>(j) / static_cast<float>(capRings) + (half == 0 ? 0.0f : 0.5f * pi);
            const float ny = -std::cos(phi), r = 0.5f * std::sin(phi);
            const float y = centreY + 0.5f * ny;
            const std::uint16_t row = addRing(m, segments, y, r, (y + 1.0f) * 0.5f, [&](glm::vec3 dir) {
                // The normal is measured from the centre of its own hemisphere, not from the
                // origin, so it is level at both equators and the middle shades like a cylinder.
                return glm::vec3(dir.x * std::sin(phi), ny, dir.z * std::sin(phi));
            });
            if (hasPrev) stitchRows(m, prev, row, segments + 1);
            prev = row;
            hasPrev = true;
        }
    }
    for (MeshVertex& v : m.vertices) {
        if (std::abs(v.position.x) < 1e-6f && std::abs(v.position.z) < 1e-6f)
            v.normal = glm::vec3(0.0f, v.position.y > 0 ? 1.0f : -1.0f, 0.0f);
    }
    finish(m);
    return m;
}

MeshData MeshBuilder::torus(float tubeDiameter, int segments, int tubeSegments) {
    MeshData m;
    // tube is a radius, and major, the circle the tube's centre follows, takes the rest of 0.5 to
    // keep the outer diameter at 1. The default 0.3 gives 0.15 and 0.35; the clamp keeps the hole
    // open.
    const float tube = std::clamp(tubeDiameter, 0.02f, 0.98f) * 0.5f;
    const float major = 0.5f - tube;
    for (int i = 0; i <= segments; ++i) {
        const float a = 2.0f * pi * static_cast<float>(i) / static_cast<float>(segments);
        const glm::vec3 dir(std::cos(a), 0.0f, std::sin(a));
        for (int j = 0; j <= tubeSegments; ++j) {
            const float b = 2.0f * pi * static_cast<float>(j) / static_cast<float>(tubeSegments);
            const glm::vec3 n = dir * std::cos(b) + glm::vec3(0.0f, std::sin(b), 0.0f);
            addVertex(m, dir * major + n * tube, n,
                      glm::vec2(static_cast<float>(i) / static_cast<float>(segments),
                                static_cast<float>(j) / static_cast<float>(tubeSegments)));
        }
    }
    for (int i = 0; i < segments; ++i)
        stitchRows(m, static_cast<std::uint16_t>(i * (tubeSegments + 1)),
                   static_cast<std::uint16_t>((i + 1) * (tubeSegments + 1)), tubeSegments + 1);
    finish(m);
    return m;
}

MeshData MeshBuilder::plane() {
    MeshData m;
    addQuad(m, {-0.5f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.5f}, {0.5f, 0.0f, -0.5f}, {-0.5f, 0.0f, -0.5f}, {0.0f, 1.0f, 0.0f});
    finish(m);
    return m;
}

MeshData MeshBuilder::quad() {
    MeshData m;
    // These corners run against the normal: the first triangle's face vector is (0, 0, 1) and the
    // normals sum to (0, 0, -3), so the dot product is negative and finish swaps two indices.
    addQuad(m, {-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.0f, 0.0f, -1.0f});
    finish(m);
    return m;
}

MeshData MeshBuilder::wedge() {
    MeshData m;
    const float h = 0.5f;
    // Bottom, back, slope.
    addQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0.0f, -1.0f, 0.0f});
    addQuad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0.0f, 0.0f, 1.0f});
    addQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, h, h}, {-h, h, h}, {0.0f, 1.0f, -1.0f});
    // The two triangular sides.
    for (float sx : {-h, h}) {
        const glm::vec3 n(sx > 0 ? 1.0f : -1.0f, 0.0f, 0.0f);
        const std::uint16_t a = addVertex(m, {sx, -h, -h}, n, {0.0f, 0.0f});
        const std::uint16_t b = addVertex(m, {sx, -h, h}, n, {1.0f, 0.0f});
        const std::uint16_t c = addVertex(m, {sx, h, h}, n, {1.0f, 1.0f});
        addTriangle(m, a, b, c);
    }
    finish(m);
    return m;
}

// Must run again after any change to positions or normals. Calling it twice in a row changes
// nothing, since the triangles already agree with their normals.
void MeshBuilder::finish(MeshData& m) {
    // Wind every triangle so that it faces the way its vertex normals point; generators then need not
    // care about the order of their rows.
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const MeshVertex& a = m.vertices[m.indices[t]];
        const MeshVertex& b = m.vertices[m.indices[t + 1]];
        const MeshVertex& c = m.vertices[m.indices[t + 2]];
        const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::dot(face, a.normal + b.normal + c.normal) < 0.0f) std::swap(m.indices[t + 1], m.indices[t + 2]);
    }
    // Outline directions: mean normal over coincident positions (quantised to merge float noise).
    std::map<std::tuple<int, int, int>, glm::vec3> sums;
    auto key = [](glm::vec3 p) {
        return std::make_tuple(static_cast<int>(std::lround(p.x * 1e4f)), static_cast<int>(std::lround(p.y * 1e4f)),
                               static_cast<int>(std::lround(p.z * 1e4f)));
    };
    // At a box corner three face normals add up to a vector like (1, 1, 1), so the outline grows
    // along the diagonal.
    for (const MeshVertex& v : m.vertices) sums[key(v.position)] += v.normal;
    // The bounds start inverted so that the first vertex sets both. A mesh without vertices keeps
    // these values, with the minimum above the maximum.
    m.boundsMin = glm::vec3(1e30f);
    m.boundsMax = glm::vec3(-1e30f);
    for (MeshVertex& v : m.vertices) {
        const glm::vec3 s = sums[key(v.position)];
        // Opposite normals at one position can cancel out and leave no direction to normalise; the
        // vertex then falls back to its own normal.
        v.outlineDir = glm::length(s) > 1e-6f ? glm::normalize(s) : v.normal;
        m.boundsMin = glm::min(m.boundsMin, v.position);
        m.boundsMax = glm::max(m.boundsMax, v.position);
    }
}

} // namespace bw::render
