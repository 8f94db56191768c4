#include "render/MeshBuilder.h"
#include "BusiestFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace bw::render;

namespace {

struct Primitive {
    const char* name;
    std::function<MeshData()> build;
    glm::vec3 expectedMin, expectedMax;
    bool closed;
};

const Primitive primitives[] = {
    {"box", [] { return MeshBuilder::box(); }, glm::vec3(-0.5f), glm::vec3(0.5f), true},
    {"roundedBox", [] { return MeshBuilder::roundedBox(); }, glm::vec3(-0.5f), glm::vec3(0.5f), true},
    {"cylinder", [] { return MeshBuilder::cylinder(); }, glm::vec3(-0.5f), glm::vec3(0.5f), true},
    {"cone", [] { return MeshBuilder::cone(); }, glm::vec3(-0.5f), glm::vec3(0.5f), true},
    {"sphere", [] { return MeshBuilder::sphere(); }, glm::vec3(-0.5f), glm::vec3(0.5f), true},
    {"capsule", [] { return MeshBuilder::capsule(); }, glm::vec3(-0.5f, -1.0f, -0.5f), glm::vec3(0.5f, 1.0f, 0.5f),
     true},
    {"torus", [] { return MeshBuilder::torus(); }, glm::vec3(-0.5f, -0.15f, -0.5f), glm::vec3(0.5f, 0.15f, 0.5f), true},
    {"plane", [] { return MeshBuilder::plane(); }, glm::vec3(-0.5f, 0.0f, -0.5f), glm::vec3(0.5f, 0.0f, 0.5f), false},
    {"quad", [] { return MeshBuilder::quad(); }, glm::vec3(-0.5f, -0.5f, 0.0f), glm::vec3(0.5f, 0.5f, 0.0f), false},
    {"wedge", [] { return MeshBuilder::wedge(); }, glm::vec3(-0.5f), glm::vec3(0.5f), true},
};

} // namespace

// Bounds are what lets a scene size a part by its scale alone.
TEST(MeshBuilder, PrimitivesFillTheirDocumentedBounds) {
    for (const Primitive& p : primitives) {
        SCOPED_TRACE(p.name);
        const MeshData m = p.build();
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(m.boundsMin[a], p.expectedMin[a], 1e-3f) << "axis " << a;
            EXPECT_NEAR(m.boundsMax[a], p.expectedMax[a], 1e-3f) << "axis " << a;
        }
        for (std::uint16_t i : m.indices) ASSERT_LT(i, m.vertices.size());
    }
}

// Back-face culling relies on every face winding the same way relative to its outside.
TEST(MeshBuilder, TrianglesFaceOutwardsAndClosedMeshesEncloseVolume) {
    for (const Primitive& p : primitives) {
        SCOPED_TRACE(p.name);
        const MeshData m = p.build();
        double signedVolume = 0.0;
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            const MeshVertex& a = m.vertices[m.indices[t]];
            const MeshVertex& b = m.vertices[m.indices[t + 1]];
            const MeshVertex& c = m.vertices[m.indices[t + 2]];
            const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
            if (glm::length(face) < 1e-7f) continue; // degenerate triangles at poles and apexes
            EXPECT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0.0f) << "triangle " << t / 3;
            signedVolume += glm::dot(a.position, glm::cross(b.position, c.position)) / 6.0;
        }
        // Counter-clockwise outward triangles give a positive divergence-theorem volume.
        if (p.closed) {
            EXPECT_GT(signedVolume, 0.01);
        }
    }
}

// The outline hull must not split at hard edges: coincident vertices share one push direction.
TEST(MeshBuilder, OutlineDirectionsAgreeAtSharedPositions) {
    const MeshData m = MeshBuilder::box();
    for (const MeshVertex& a : m.vertices) {
        EXPECT_NEAR(glm::length(a.outlineDir), 1.0f, 1e-4f);
        for (const MeshVertex& b : m.vertices) {
            if (glm::length(a.position - b.position) < 1e-5f) {
                EXPECT_LT(glm::length(a.outlineDir - b.outlineDir), 1e-4f);
            }
        }
    }
    // A box corner pushes out along the diagonal.
    EXPECT_NEAR(std::abs(m.vertices[0].outlineDir.x), 1.0f / std::sqrt(3.0f), 1e-4f);
}

// The windowed benchmark ranks factories by the triangles their parts draw; its table must be the meshes'
// own counts, at full detail and in the small form a pile's items draw with.
TEST(MeshBuilder, TheBenchmarksTriangleTableMatchesTheMeshes) {
    const auto triangles = [](const MeshData& m) { return static_cast<int>(m.indices.size() / 3); };
    const struct {
        const char* name;
        MeshData full, small;
    } cases[] = {
        {"box", MeshBuilder::box(), MeshBuilder::box()},
        {"roundedbox", MeshBuilder::roundedBox(), MeshBuilder::box()},
        {"cylinder", MeshBuilder::cylinder(), MeshBuilder::cylinder(8)},
        {"cone", MeshBuilder::cone(), MeshBuilder::cone(8)},
        {"sphere", MeshBuilder::sphere(), MeshBuilder::sphere(6, 3)},
        {"capsule", MeshBuilder::capsule(), MeshBuilder::capsule(8, 2)},
        {"torus", MeshBuilder::torus(), MeshBuilder::torus(0.3f, 8, 4)},
        {"plane", MeshBuilder::plane(), MeshBuilder::plane()},
        {"quad", MeshBuilder::quad(), MeshBuilder::quad()},
        {"wedge", MeshBuilder::wedge(), MeshBuilder::wedge()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bench_factory::primitiveTriangles(c.name, false), triangles(c.full)) << c.name;
        EXPECT_EQ(bench_factory::primitiveTriangles(c.name, true), triangles(c.small)) << c.name;
    }
}
