#include "render/DrawPlan.h"

#include <algorithm>
#include <cmath>

namespace bw::render {

namespace {

// The box an orthographic view-projection keeps, with how far one world unit reaches along each clip axis.
struct OrthoBox {
    glm::mat4 viewProj;
    glm::vec3 unitReach;

    explicit OrthoBox(const glm::mat4& m)
        // For an orthographic matrix w stays 1 and each clip axis scales world lengths by its row's length.
        : viewProj(m), unitReach(glm::length(glm::vec3(m[0][0], m[1][0], m[2][0])),
                                 glm::length(glm::vec3(m[0][1], m[1][1], m[2][1])),
                                 glm::length(glm::vec3(m[0][2], m[1][2], m[2][2]))) {}

    // Whether a sphere (world centre and radius) touches the box.
    bool touches(glm::vec3 centre, float radius) const {
        const glm::vec4 c = viewProj * glm::vec4(centre, 1.0f);
        return std::abs(c.x) <= 1.0f + radius * unitReach.x && std::abs(c.y) <= 1.0f + radius * unitReach.y &&
               std::abs(c.z) <= 1.0f + radius * unitReach.z;
    }
};

// Whether a part's flattened shadow can show on the ground. Not when its top is within a couple of
// centimetres of the ground (a mat, a floor marking: its shadow lies under itself), nor when it is a
// horizontal sheet under a centimetre thick (a money band, a gold leaf): lying on something, that casts
// the same shadow. Half the part's height comes from its world matrix's y row and the box's half extents.
bool castsOnGround(const glm::mat4& world, const MeshShape& shape, glm::vec3 centre, const DrawPlanSettings& settings) {
    constexpr float thinnestCasterMetres = 0.01f, lowestTopMetres = 0.02f;
    const float halfHeight = std::abs(world[0].y) * shape.halfExtents.x + std::abs(world[1].y) * shape.halfExtents.y +
                             std::abs(world[2].y) * shape.halfExtents.z;
    return 2.0f * halfHeight >= thinnestCasterMetres &&
           centre.y + halfHeight >= settings.groundHeight + lowestTopMetres;
}

// How far above the ground a surface still shows the shadows that fall on the ground.
constexpr float groundLayerTopMetres = 0.02f;

bool isOpaque(const MeshInstance& m) {
    return m.material.color.a >= 0.999f;
}

// Appends one run per stretch of `order` whose records share a mesh (and pattern, when `byPattern`);
// `meshOf` gives an entry's mesh, `base` the buffer index of the order's first record.
// `ground`, when given, splits runs by the per-instance flag of the ground the shadow layer darkens.
template <class MeshOf>
void appendRuns(const std::vector<std::uint32_t>& order, const RenderList& list, std::uint32_t base, bool byPattern,
                MeshOf meshOf, std::vector<DrawRun>& runs, const std::vector<std::uint8_t>* ground = nullptr) {
    std::size_t start = 0;
    const auto groundOf = [ground](std::uint32_t i) { return ground != nullptr && (*ground)[i] != 0; };
    while (start < order.size()) {
        const MeshId mesh = meshOf(order[start]);
        const TextureKind pattern = byPattern ? list.meshes[order[start]].material.texture : TextureKind::None;
        const bool onGround = groundOf(order[start]);
        std::size_t end = start + 1;
        while (end < order.size() && meshOf(order[end]) == mesh &&
               (!byPattern || list.meshes[order[end]].material.texture == pattern) && groundOf(order[end]) == onGround)
            ++end;
        runs.push_back({mesh, pattern, base + static_cast<std::uint32_t>(start),
                        static_cast<std::uint32_t>(end - start), onGround});
        start = end;
    }
}

} // namespace

MeshId DrawPlan::detailFor(std::span<const MeshShape> meshes, MeshId mesh, float diameterPixels) {
    // Bounded: a chain set up in a loop stops after a few steps instead of spinning.
    for (int step = 0; step < 4; ++step) {
        const MeshShape& s = meshes[mesh];
        if (s.lod == mesh || s.lod >= meshes.size() || diameterPixels >= s.lodPixels) break;
        mesh = s.lod;
    }
    return mesh;
}

void DrawPlan::build(const RenderList& list, const ViewProjection& vp, std::span<const MeshShape> meshes,
                     const DrawPlanSettings& settings) {
    cull(list, vp, meshes, settings);
    plannedTriangles = countTriangles(meshes);
    keepTriangleBudget(list, meshes, settings.triangleBudget);
    joinSmallDetailRuns(list, meshes);
    coarseInstances = 0;
    for (const std::vector<std::uint32_t>* pass : {&opaque, &transparent}) {
        for (std::uint32_t i : *pass)
            if (drawnMesh_[i] != list.meshes[i].mesh) ++coarseInstances;
    }
    sortPasses(list, meshes);
    pack(list, meshes);
}

// Sorts instances into the passes; what neither the camera nor the light sees is skipped.
void DrawPlan::cull(const RenderList& list, const ViewProjection& vp, std::span<const MeshShape> meshes,
                    const DrawPlanSettings& settings) {
    opaque.clear();
    outlined.clear();
    transparent.clear();
    casters.clear();
    stillCasters.clear();
    stillShapes.clear();
    stillFootprints.clear();
    stillCasterRuns.clear();
    stillBounds = glm::vec4(1e30f, 1e30f, -1e30f, -1e30f);
    culledInstances = 0;
    const std::size_t n = list.meshes.size();
    depthKey_.assign(n, 0.0f);
    drawnMesh_.assign(n, 0);
    diameterPixels_.assign(n, 0.0f);
    groundLayer_.assign(n, 0);
    const float pixelsPerUnit = 1.0f / std::max(vp.pixelWorldSize, 1e-6f);
    const glm::vec3 travel = settings.shadowTravel;
    const OrthoBox view(vp.viewProjection), light(settings.lightViewProj);
    for (std::size_t i = 0; i < n; ++i) {
        const MeshInstance& m = list.meshes[i];
        if (m.mesh >= meshes.size()) continue;
        const MeshShape& shape = meshes[m.mesh];
        const glm::vec3 centre(m.world * glm::vec4(shape.centre, 1.0f));
        // The sphere through the corners of the scaled (and rotated) bounding box.
        const glm::vec3 scaled =
            shape.halfExtents * glm::vec3(glm::length(glm::vec3(m.world[0])), glm::length(glm::vec3(m.world[1])),
                                          glm::length(glm::vec3(m.world[2])));
        const float radius = glm::length(scaled);
        const auto index = static_cast<std::uint32_t>(i);
        // The view is orthographic: an instance's size on screen does not depend on its distance.
        diameterPixels_[i] = 2.0f * radius * pixelsPerUnit;
        drawnMesh_[i] = detailFor(meshes, m.mesh, diameterPixels_[i]);
        const bool mayCast = m.castsShadow && isOpaque(m);
        if (mayCast && settings.shadows == ShadowMethod::Map && light.touches(centre, radius)) casters.push_back(index);
        if (mayCast && settings.shadows == ShadowMethod::Ground && castsOnGround(m.world, shape, centre, settings)) {
            // The shadow lies within the sphere around the caster's and its shadow's bounds; its centre lands
            // where the light carries the caster's down to the ground.
            const glm::vec3 landed = centre + travel * (std::max(centre.y - settings.groundHeight, 0.0f) / -travel.y);
            const float reach = glm::length(landed - centre) * 0.5f + radius / std::min(1.0f, -travel.y);
            const glm::vec3 middle = (centre + landed) * 0.5f;
            bool drawnPerFrame = true; // not shown by the layer: drawn this frame when it reaches the view
            std::uint64_t shape = 0;
            const glm::vec4& r = settings.stillRegion;
            if (settings.stillness != nullptr && m.key != 0 &&
                settings.stillness->isStill(m.key, shape = m.shape != 0 ? m.shape
                                                                        : StillnessTracker::shapeOf(m.mesh, m.world))) {
                stillBounds =
                    glm::vec4(glm::min(glm::vec2(stillBounds), glm::vec2(middle.x, middle.z) - reach),
                              glm::max(glm::vec2(stillBounds.z, stillBounds.w), glm::vec2(middle.x, middle.z) + reach));
                if (middle.x - reach >= r.x && middle.x + reach <= r.z && middle.z - reach >= r.y &&
                    middle.z + reach <= r.w) {
                    stillCasters.push_back(index);
                    stillShapes.push_back(shape);
                    stillFootprints.emplace_back(middle.x - reach, middle.z - reach, middle.x + reach,
                                                 middle.z + reach);
                    drawnPerFrame = false;
                }
            }
            if (drawnPerFrame && view.touches(middle, reach)) casters.push_back(index);
        }
        if (!view.touches(centre, radius)) {
            ++culledInstances;
            continue;
        }
        depthKey_[i] = glm::dot(centre - vp.position, vp.forward);
        if (settings.stillness != nullptr && isOpaque(m)) {
            // Flattened shadows show on what lies within the depth offset of the ground (a floor, a mat, a
            // marking): a part whose top is that low shows the layer's.
            const float halfHeight = std::abs(m.world[0].y) * shape.halfExtents.x +
                                     std::abs(m.world[1].y) * shape.halfExtents.y +
                                     std::abs(m.world[2].y) * shape.halfExtents.z;
            const float top = centre.y + halfHeight - settings.groundHeight;
            groundLayer_[i] = top >= -0.005f && top <= groundLayerTopMetres ? 1 : 0;
        }
        (isOpaque(m) ? opaque : transparent).push_back(index);
        if (m.outline) outlined.push_back(index);
    }
}

int DrawPlan::countTriangles(std::span<const MeshShape> meshes) const {
    int total = 0;
    for (const std::vector<std::uint32_t>* pass : {&opaque, &transparent, &outlined}) {
        for (std::uint32_t i : *pass) total += meshes[drawnMesh_[i]].triangles;
    }
    for (std::uint32_t i : casters) total += meshes[meshes[drawnMesh_[i]].shadowProxy].triangles;
    return total;
}

// Over the budget, every part is drawn as if it were smaller on screen, by halves, until the frame fits
// or the coarsest meshes are reached: the parts that lose detail first are the smallest ones.
void DrawPlan::keepTriangleBudget(const RenderList& list, std::span<const MeshShape> meshes, int budget) {
    constexpr float maxDetailScale = 16.0f;
    detailScale = 1.0f;
    if (budget <= 0) return;
    for (float scale = 2.0f; plannedTriangles > budget && scale <= maxDetailScale; scale *= 2.0f) {
        for (std::size_t i = 0; i < list.meshes.size(); ++i) {
            if (list.meshes[i].mesh < meshes.size())
                drawnMesh_[i] = detailFor(meshes, list.meshes[i].mesh, diameterPixels_[i] / scale);
        }
        detailScale = scale;
        plannedTriangles = countTriangles(meshes);
    }
}

// A level of detail that only a few opaque parts of the frame draw with costs a draw call for the triangles
// of a handful: those parts draw with the next finer level of their chain that the frame draws anyway.
void DrawPlan::joinSmallDetailRuns(const RenderList& list, std::span<const MeshShape> meshes) {
    constexpr int fewest = 3;
    detailCounts_.assign(meshes.size(), 0);
    for (std::uint32_t i : opaque) ++detailCounts_[drawnMesh_[i]];
    for (std::uint32_t i : opaque) {
        const MeshId drawn = drawnMesh_[i], listed = list.meshes[i].mesh;
        if (drawn == listed || detailCounts_[drawn] >= fewest) continue;
        // The chain from the listed mesh down to the one drawn; the last used level above it, if any.
        MeshId finer = listed, used = listed;
        bool found = detailCounts_[listed] > 0;
        for (int step = 0; step < 4 && meshes[finer].lod != finer && meshes[finer].lod != drawn; ++step) {
            finer = meshes[finer].lod;
            if (detailCounts_[finer] > 0) {
                used = finer;
                found = true;
            }
        }
        if (found) drawnMesh_[i] = used;
    }
}

void DrawPlan::sortPasses(const RenderList& list, std::span<const MeshShape> meshes) {
    const auto& items = list.meshes;
    const auto& drawn = drawnMesh_;
    // By mesh and pattern, then near to far, so that the software rasteriser's early depth test skips
    // shading hidden pixels.
    std::sort(opaque.begin(), opaque.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (drawn[a] != drawn[b]) return drawn[a] < drawn[b];
        if (items[a].material.texture != items[b].material.texture)
            return items[a].material.texture < items[b].material.texture;
        if (groundLayer_[a] != groundLayer_[b]) return groundLayer_[a] < groundLayer_[b];
        return depthKey_[a] < depthKey_[b];
    });
    std::sort(outlined.begin(), outlined.end(), [&](std::uint32_t a, std::uint32_t b) { return drawn[a] < drawn[b]; });
    // Far to near; equal distances keep the list's order.
    std::stable_sort(transparent.begin(), transparent.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return depthKey_[a] > depthKey_[b]; });
    // Casters draw by their stand-in mesh, so every mesh that shares one shares the draw call.
    std::sort(casters.begin(), casters.end(), [&](std::uint32_t a, std::uint32_t b) {
        return meshes[drawn[a]].shadowProxy < meshes[drawn[b]].shadowProxy;
    });
}

void DrawPlan::packStillCasters(const RenderList& list, std::span<const MeshShape> meshes,
                                std::span<const std::uint32_t> which) {
    const auto proxy = [&](std::uint32_t i) {
        return meshes[detailFor(meshes, list.meshes[i].mesh, diameterPixels_[i])].shadowProxy;
    };
    stillOrder_.clear();
    for (std::uint32_t k : which) stillOrder_.push_back(stillCasters[k]);
    std::sort(stillOrder_.begin(), stillOrder_.end(),
              [&](std::uint32_t a, std::uint32_t b) { return proxy(a) < proxy(b); });
    appendRuns(stillOrder_, list, static_cast<std::uint32_t>(instances.size()), false, proxy, stillCasterRuns);
    for (std::uint32_t i : stillOrder_)
        instances.push_back({list.meshes[i].world, glm::vec4(1.0f), glm::vec4(0.0f), glm::vec4(0.0f)});
}

void DrawPlan::pack(const RenderList& list, std::span<const MeshShape> meshes) {
    const auto& items = list.meshes;
    instances.clear();
    instances.reserve(opaque.size() + outlined.size() + transparent.size() + casters.size());
    auto pushLit = [&](const MeshInstance& m) {
        const Material& mat = m.material;
        instances.push_back(
            {m.world, mat.color, glm::vec4(mat.uvOffset, mat.uvScale),
             glm::vec4(static_cast<float>(mat.texture), mat.patternStrength, mat.emission, mat.lit ? 1.0f : 0.0f)});
    };
    const auto drawn = [this](std::uint32_t i) { return drawnMesh_[i]; };
    opaqueRuns.clear();
    outlineRuns.clear();
    transparentRuns.clear();
    casterRuns.clear();

    appendRuns(opaque, list, static_cast<std::uint32_t>(instances.size()), true, drawn, opaqueRuns, &groundLayer_);
    for (std::uint32_t i : opaque) pushLit(items[i]);

    appendRuns(outlined, list, static_cast<std::uint32_t>(instances.size()), false, drawn, outlineRuns);
    for (std::uint32_t i : outlined) {
        const MeshInstance& m = items[i];
        instances.push_back({m.world, m.outlineColor, glm::vec4(0.0f), glm::vec4(m.outlineWidth, 0.0f, 0.0f, 0.0f)});
    }

    // Back to front; consecutive equal meshes still share a draw call.
    appendRuns(transparent, list, static_cast<std::uint32_t>(instances.size()), true, drawn, transparentRuns);
    for (std::uint32_t i : transparent) pushLit(items[i]);

    const auto proxy = [this, meshes](std::uint32_t i) { return meshes[drawnMesh_[i]].shadowProxy; };
    appendRuns(casters, list, static_cast<std::uint32_t>(instances.size()), false, proxy, casterRuns);
    for (std::uint32_t i : casters)
        instances.push_back({items[i].world, glm::vec4(1.0f), glm::vec4(0.0f), glm::vec4(0.0f)});
}

} // namespace bw::render
