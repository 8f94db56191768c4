#include "render/DrawPlan.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace bw::render;

namespace {

// Mesh ids of the fixture: a fine box, its coarse stand-in (also its shadow proxy) and a second fine mesh
// that shares the same proxy.
constexpr MeshId fine = 0, coarse = 1, other = 2;

std::vector<MeshShape> shapes() {
    std::vector<MeshShape> s(3);
    for (MeshShape& m : s) m.halfExtents = glm::vec3(0.5f);
    s[fine] = {glm::vec3(0.0f), glm::vec3(0.5f), 100, coarse, coarse, 20.0f};
    s[coarse] = {glm::vec3(0.0f), glm::vec3(0.5f), 12, coarse, coarse, 0.0f};
    s[other] = {glm::vec3(0.0f), glm::vec3(0.5f), 60, coarse, other, 0.0f};
    return s;
}

// Looks straight down at the origin over a 100 x 100 pixel viewport, 10 units across (10 pixels a unit).
ViewProjection topDown(RenderList& list) {
    list.camera.position = {0.0f, 20.0f, 0.0f};
    list.camera.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    list.camera.orthographicSize = 5.0f;
    return ViewProjection::fromCamera(list.camera, 100, 100);
}

MeshInstance box(MeshId mesh, glm::vec3 pos, float size = 1.0f) {
    MeshInstance m;
    m.mesh = mesh;
    m.world = glm::scale(glm::translate(glm::mat4(1.0f), pos), glm::vec3(size));
    return m;
}

glm::vec3 positionOf(const InstanceData& d) {
    return glm::vec3(d.model[3]);
}

} // namespace

TEST(DrawPlanTest, CullsWhatNeitherCameraNorGroundShadowReaches) {
    RenderList list;
    const ViewProjection vp = topDown(list);
    list.meshes = {box(fine, {0, 1, 0}, 3.0f), box(fine, {30, 1, 0}, 3.0f), box(fine, {9, 4, 0}),
                   box(fine, {0, 0.5f, 2}, 3.0f)};
    list.meshes[3].castsShadow = false;
    const std::vector<MeshShape> meshes = shapes();

    DrawPlan plan;
    DrawPlanSettings settings;
    settings.shadows = ShadowMethod::Ground;
    settings.shadowTravel = glm::normalize(glm::vec3(-1.0f, -1.0f, 0.0f)); // shadows fall towards -x
    plan.build(list, vp, meshes, settings);

    // The one far off screen is culled; the one off the right edge is not drawn, but it stands high and its
    // shadow falls back into the view, so it casts; the one that casts no shadow is drawn only.
    EXPECT_EQ(plan.opaque, (std::vector<std::uint32_t>{0, 3}));
    EXPECT_EQ(plan.culledInstances, 2);
    EXPECT_EQ(plan.casters, (std::vector<std::uint32_t>{0, 2}));

    // Neither a mat on the floor nor a sheet lying on a box casts: their shadows lie under themselves or
    // under what they lie on. A slab as thin as the sheet but standing upright (a sign) still casts.
    MeshInstance mat = box(fine, {0, 0.005f, 0}), sheet = box(fine, {1, 1.6f, 0}), sign = box(fine, {-1, 1, 0});
    mat.world = glm::scale(mat.world, glm::vec3(2.0f, 0.01f, 2.0f));
    sheet.world = glm::scale(sheet.world, glm::vec3(0.5f, 0.004f, 0.5f));
    sign.world =
        glm::scale(glm::rotate(sign.world, glm::radians(90.0f), glm::vec3(1, 0, 0)), glm::vec3(0.5f, 0.004f, 0.5f));
    list.meshes.insert(list.meshes.end(), {mat, sheet, sign});
    plan.build(list, vp, meshes, settings);
    EXPECT_EQ(plan.casters, (std::vector<std::uint32_t>{0, 2, 6}));
    EXPECT_EQ(plan.opaque.size(), 5u);
    list.meshes.resize(4);

    // With no shadows nothing casts; a mesh id the renderer does not know is skipped, not drawn.
    list.meshes.push_back(box(MeshId{99}, {0, 1, 0}));
    plan.build(list, vp, meshes, DrawPlanSettings{});
    EXPECT_TRUE(plan.casters.empty());
    EXPECT_EQ(plan.opaque.size(), 2u);
    EXPECT_EQ(plan.instances.size(), 2u);
}

TEST(DrawPlanTest, TransparentDrawsFarToNearAfterOpaqueAndOutlines) {
    RenderList list;
    ViewProjection vp = topDown(list);
    MeshInstance near = box(fine, {0, 3, 0}, 2.0f), far = box(fine, {1, -3, 0}, 2.0f),
                 mid = box(fine, {-1, 0, 0}, 2.0f);
    MeshInstance midTwin = mid;
    for (MeshInstance* m : {&near, &far, &mid, &midTwin}) m->material.color.a = 0.5f;
    midTwin.material.color = {0.0f, 1.0f, 0.0f, 0.5f};
    MeshInstance solid = box(fine, {0, 0, 0}, 2.0f);
    solid.outline = true;
    list.meshes = {near, mid, solid, far, midTwin};

    DrawPlan plan;
    plan.build(list, vp, shapes(), DrawPlanSettings{});
    // The camera looks down: lower is farther. Equal depths keep the list's order.
    EXPECT_EQ(plan.transparent, (std::vector<std::uint32_t>{3, 1, 4, 0}));
    ASSERT_EQ(plan.instances.size(), 6u); // solid, its outline, four transparent
    EXPECT_EQ(plan.outlineRuns.at(0).first, 1u);
    // One mesh and pattern throughout: a single run over the transparent records, in drawing order.
    ASSERT_EQ(plan.transparentRuns.size(), 1u);
    EXPECT_EQ(plan.transparentRuns[0].first, 2u);
    EXPECT_EQ(plan.transparentRuns[0].count, 4u);
    EXPECT_FLOAT_EQ(positionOf(plan.instances[2]).y, -3.0f);
    EXPECT_EQ(plan.instances[4].color, midTwin.material.color);
    EXPECT_FLOAT_EQ(positionOf(plan.instances[5]).y, 3.0f);
}

TEST(DrawPlanTest, PacksRunsByMeshAndPatternNearToFarWithCastersByProxy) {
    RenderList list;
    const ViewProjection vp = topDown(list);
    // Fine boxes drawn large enough to keep their own mesh (30 pixels across the bounding sphere at 10
    // pixels a unit), two with stripes, plus a small one that drops to the coarse mesh and another mesh.
    MeshInstance a = box(fine, {0, 0, 0}, 2.0f), b = box(fine, {1, 2, 1}, 2.0f), c = box(fine, {-1, 1, 0}, 2.0f);
    MeshInstance d = box(fine, {2, 4, -1}, 2.0f), tiny = box(fine, {3, 0, 3}, 0.5f), o = box(other, {-3, 0, -3});
    b.material.texture = TextureKind::Stripes;
    d.material.texture = TextureKind::Stripes;
    list.meshes = {a, b, c, d, tiny, o};

    DrawPlan plan;
    DrawPlanSettings settings;
    settings.shadows = ShadowMethod::Ground;
    plan.build(list, vp, shapes(), settings);

    // The small one would draw with the coarse mesh, but alone: it joins the fine run the frame draws anyway.
    ASSERT_EQ(plan.opaqueRuns.size(), 3u);
    const auto run = [&](std::size_t k) { return plan.opaqueRuns[k]; };
    EXPECT_EQ(run(0).mesh, fine);
    EXPECT_EQ(run(0).pattern, TextureKind::None);
    EXPECT_EQ(run(0).count, 3u);
    EXPECT_EQ(run(1).pattern, TextureKind::Stripes);
    EXPECT_EQ(run(1).count, 2u);
    EXPECT_EQ(run(2).mesh, other);
    for (std::size_t k = 1; k < plan.opaqueRuns.size(); ++k)
        EXPECT_EQ(run(k).first, run(k - 1).first + run(k - 1).count);
    // Within a run, nearest first (highest, under this camera): the early depth test skips what is behind.
    EXPECT_FLOAT_EQ(positionOf(plan.instances[0]).y, 1.0f);
    EXPECT_FLOAT_EQ(positionOf(plan.instances[1]).y, 0.0f);
    EXPECT_FLOAT_EQ(positionOf(plan.instances[3]).y, 4.0f);
    EXPECT_EQ(plan.instances[3].params.x, static_cast<float>(TextureKind::Stripes));
    EXPECT_EQ(plan.coarseInstances, 0);

    // Three small ones are a run of their own at the coarse level.
    list.meshes.push_back(box(fine, {3, 0, -3}, 0.5f));
    list.meshes.push_back(box(fine, {-3, 0, 3}, 0.5f));
    plan.build(list, vp, shapes(), settings);
    ASSERT_EQ(plan.opaqueRuns.size(), 4u);
    EXPECT_EQ(plan.opaqueRuns[2].mesh, coarse);
    EXPECT_EQ(plan.opaqueRuns[2].count, 3u);
    EXPECT_EQ(plan.coarseInstances, 3);
    list.meshes.resize(6);
    plan.build(list, vp, shapes(), settings);

    // Casters follow the lit records; every mesh shares the coarse proxy, so a single run draws them all.
    ASSERT_EQ(plan.casterRuns.size(), 1u);
    EXPECT_EQ(plan.casterRuns[0].mesh, coarse);
    EXPECT_EQ(plan.casterRuns[0].first, 6u);
    EXPECT_EQ(plan.casterRuns[0].count, 6u);
    EXPECT_EQ(plan.instances.size(), 12u);
    EXPECT_EQ(plan.plannedTriangles, 4 * 100 + 12 + 60 + 6 * 12);
}

TEST(DrawPlanTest, TriangleBudgetCoarsensBeforeItDropsAnything) {
    RenderList list;
    const ViewProjection vp = topDown(list);
    // 3 units a box: about 52 pixels across its sphere, well above the fine mesh's 20-pixel threshold.
    for (int i = 0; i < 4; ++i) list.meshes.push_back(box(fine, {-3.0f + 2.0f * static_cast<float>(i), 0, 0}, 3.0f));
    const std::vector<MeshShape> meshes = shapes();
    DrawPlan plan;
    DrawPlanSettings settings;
    plan.build(list, vp, meshes, settings);
    EXPECT_EQ(plan.plannedTriangles, 400);
    EXPECT_EQ(plan.detailScale, 1.0f);

    settings.triangleBudget = 100;
    plan.build(list, vp, meshes, settings);
    EXPECT_EQ(plan.opaque.size(), 4u);
    EXPECT_EQ(plan.opaqueRuns.at(0).mesh, coarse);
    EXPECT_EQ(plan.plannedTriangles, 48);
    EXPECT_EQ(plan.detailScale, 4.0f); // halved twice: 52 -> 26 (still fine) -> 13 (coarse)

    // A budget no mesh can meet leaves every part at its coarsest and keeps them all.
    settings.triangleBudget = 10;
    plan.build(list, vp, meshes, settings);
    EXPECT_EQ(plan.opaque.size(), 4u);
    EXPECT_EQ(plan.plannedTriangles, 48);
    EXPECT_EQ(plan.detailScale, 16.0f);
}

TEST(DrawPlanTest, StillCastersLeaveTheFrameForTheLayerAndTheGroundReadsIt) {
    RenderList list;
    const ViewProjection vp = topDown(list);
    MeshInstance floor = box(fine, {0, -0.5f, 0});
    floor.world = glm::scale(floor.world, glm::vec3(20.0f, 1.0f, 20.0f));
    floor.castsShadow = false;
    // A machine that stands, a walker, one without a key, a machine standing outside the layer's region.
    list.meshes = {box(fine, {0, 1, 0}), box(fine, {2, 1, 0}), box(fine, {-2, 1, 0}), box(fine, {4, 1, 3}), floor};
    list.meshes[0].key = 1;
    list.meshes[1].key = 2;
    list.meshes[3].key = 4;
    const std::vector<MeshShape> meshes = shapes();

    StillnessTracker stillness;
    DrawPlan plan;
    DrawPlanSettings settings;
    settings.shadows = ShadowMethod::Ground;
    settings.shadowTravel = glm::normalize(glm::vec3(-1.0f, -1.0f, 0.0f));
    settings.stillness = &stillness;
    settings.stillRegion = {-6.0f, -6.0f, 6.0f, 2.0f};
    for (std::uint64_t f = 0; f <= StillnessTracker::settleFrames; ++f) {
        list.meshes[1].world = glm::translate(glm::mat4(1.0f), glm::vec3(2.0f, 1.0f, 0.01f * static_cast<float>(f)));
        stillness.beginFrame();
        plan.build(list, vp, meshes, settings);
    }
    EXPECT_EQ(plan.stillCasters, (std::vector<std::uint32_t>{0}));
    std::vector<std::uint32_t> perFrame = plan.casters;
    std::sort(perFrame.begin(), perFrame.end());
    EXPECT_EQ(perFrame, (std::vector<std::uint32_t>{1, 2, 3})) << "the walker, the unknown, the one outside";
    // The layer should grow to hold the machine outside it too.
    EXPECT_GE(plan.stillBounds.w, 3.0f);
    EXPECT_LE(plan.stillBounds.x, -1.0f) << "the shadow falls towards -x";

    // The floor (its top is the ground) draws in a run of its own that reads the layer; the boxes do not.
    int groundRuns = 0;
    for (const DrawRun& run : plan.opaqueRuns) {
        if (run.groundLayer) {
            ++groundRuns;
            EXPECT_EQ(run.count, 1u);
            EXPECT_EQ(positionOf(plan.instances[run.first]), glm::vec3(0.0f, -0.5f, 0.0f));
        }
    }
    EXPECT_EQ(groundRuns, 1);

    // Packed for the layer, by shadow stand-in, after the frame's records.
    const std::size_t frameRecords = plan.instances.size();
    const std::uint32_t all[] = {0};
    plan.packStillCasters(list, meshes, all);
    ASSERT_EQ(plan.stillCasterRuns.size(), 1u);
    EXPECT_EQ(plan.stillCasterRuns[0].mesh, coarse);
    EXPECT_EQ(plan.stillCasterRuns[0].first, frameRecords);
    EXPECT_EQ(positionOf(plan.instances[frameRecords]), glm::vec3(0.0f, 1.0f, 0.0f));

    // The machine moved: its shadow is drawn each frame again (and the layer drawn without it).
    list.meshes[0].world = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 1.0f, 0.0f));
    stillness.beginFrame();
    plan.build(list, vp, meshes, settings);
    EXPECT_TRUE(plan.stillCasters.empty());
    EXPECT_EQ(plan.casters.size(), 4u);
}
