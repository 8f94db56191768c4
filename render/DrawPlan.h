#pragma once

#include "render/RenderList.h"
#include "render/StillnessTracker.h"
#include "render/ViewProjection.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace bw::render {

// What planning needs to know of an uploaded mesh: its bounding box and the meshes drawn in its place.
struct MeshShape {
    glm::vec3 centre{0.0f};      // of the bounding box, mesh space
    glm::vec3 halfExtents{0.0f}; // of the bounding box
    int triangles = 0;
    MeshId shadowProxy = 0; // drawn in its place by the shadow casters (itself by default)
    MeshId lod = 0;         // drawn in its place below lodPixels on screen (itself: none)
    float lodPixels = 0.0f;
};

// How shadows are cast this frame, which decides who the casters are.
enum class ShadowMethod {
    None,
    Map,    // into a depth map seen from the light: casters are what the light's box holds
    Ground, // flattened onto the ground plane: casters are those whose shadow reaches the view
};

struct DrawPlanSettings {
    ShadowMethod shadows = ShadowMethod::None;
    glm::mat4 lightViewProj{1.0f};             // Map: the light's view-projection
    glm::vec3 shadowTravel{0.0f, -1.0f, 0.0f}; // Ground: the way the flattened shadow falls (y below 0)
    float groundHeight = 0.0f;                 // Ground: the plane it falls on
    int triangleBudget = 0;                    // triangles over all passes; 0: none
    /// Ground: casters that stand still (by their keys) and whose shadow lies inside `stillRegion` (x0, z0,
    /// x1, z1 on the ground) go to `stillCasters` for the cached shadow layer instead of the frame's casters.
    StillnessTracker* stillness = nullptr;
    glm::vec4 stillRegion{0.0f};
};

// One instance as the mesh shader reads it (attribute locations 4 to 10).
struct InstanceData {
    glm::mat4 model;
    glm::vec4 color;
    glm::vec4 uv;
    glm::vec4 params;
};

// One instanced draw: `count` records of the instance buffer from `first`, all drawn with `mesh`.
struct DrawRun {
    MeshId mesh = 0;
    TextureKind pattern = TextureKind::None;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    bool groundLayer = false; // the ground: darkened by the cached layer of still shadows where it lies
};

// The frame's mesh instances culled, sorted into their passes and packed into one instance buffer, with
// no GL call: the renderer uploads `instances` and issues one draw per run. Passes pack in drawing order:
// opaque, outlines, transparent, shadow casters. Scratch is kept between frames (build clears it).
struct DrawPlan {
    // Indices into RenderList::meshes, in the order each pass draws them.
    std::vector<std::uint32_t> opaque, outlined, transparent, casters;
    std::vector<InstanceData> instances;
    std::vector<DrawRun> opaqueRuns, outlineRuns, transparentRuns, casterRuns;
    int culledInstances = 0;  // outside the camera's view
    int coarseInstances = 0;  // opaque and transparent instances drawn with a coarser mesh than listed
    float detailScale = 1.0f; // above 1: the triangle budget chose meshes as if parts were this many times smaller
    int plannedTriangles = 0; // over all passes, with the meshes chosen
    // Casters standing still within the shadow layer's region; beside each, what it is and where (a hash of
    // its mesh and matrix) and the box its shadow lies in (x0, z0, x1, z1).
    std::vector<std::uint32_t> stillCasters;
    std::vector<std::uint64_t> stillShapes;
    std::vector<glm::vec4> stillFootprints;
    std::vector<DrawRun> stillCasterRuns;
    // Where the shadows of every still caster lie, inside the region or not (x0, z0, x1, z1; empty when
    // x0 > x1): the region the next frames' layer should cover.
    glm::vec4 stillBounds{1e30f, 1e30f, -1e30f, -1e30f};

    /// Plans `list` seen through `vp`; `meshes` is indexed by MeshId (instances of an unknown id are
    /// skipped).
    void build(const RenderList& list, const ViewProjection& vp, std::span<const MeshShape> meshes,
               const DrawPlanSettings& settings);

    /// The mesh an instance of `mesh` draws with when its bounding sphere is `diameterPixels` across.
    static MeshId detailFor(std::span<const MeshShape> meshes, MeshId mesh, float diameterPixels);

    /// Appends the records of the still casters at `which` (positions in stillCasters) to `instances` and
    /// their runs to `stillCasterRuns` (each by the shadow stand-in of its detail for its size on screen),
    /// for drawing them into the layer.
    void packStillCasters(const RenderList& list, std::span<const MeshShape> meshes,
                          std::span<const std::uint32_t> which);

private:
    std::vector<MeshId> drawnMesh_;     // per list instance: the mesh it draws with (level of detail)
    std::vector<float> diameterPixels_; // per list instance: its bounding sphere's diameter on screen
    std::vector<float> depthKey_;       // per list instance: distance along the view
    std::vector<std::uint32_t> stillOrder_;
    std::vector<int> detailCounts_;         // per mesh id: the opaque parts drawing with it
    std::vector<std::uint8_t> groundLayer_; // per list instance: its top is the ground, which the layer darkens

    void cull(const RenderList& list, const ViewProjection& vp, std::span<const MeshShape> meshes,
              const DrawPlanSettings& settings);
    int countTriangles(std::span<const MeshShape> meshes) const;
    void keepTriangleBudget(const RenderList& list, std::span<const MeshShape> meshes, int budget);
    void joinSmallDetailRuns(const RenderList& list, std::span<const MeshShape> meshes);
    void sortPasses(const RenderList& list, std::span<const MeshShape> meshes);
    void pack(const RenderList& list, std::span<const MeshShape> meshes);
};

} // namespace bw::render
