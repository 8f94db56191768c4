#pragma once

#include "render/RenderList.h"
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

    /// Plans `list` seen through `vp`; `meshes` is indexed by MeshId (instances of an unknown id are
    /// skipped).
    void build(const RenderList& list, const ViewProjection& vp, std::span<const MeshShape> meshes,
               const DrawPlanSettings& settings);

    /// The mesh an instance of `mesh` draws with when its bounding sphere is `diameterPixels` across.
    static MeshId detailFor(std::span<const MeshShape> meshes, MeshId mesh, float diameterPixels);

private:
    std::vector<MeshId> drawnMesh_;     // per list instance: the mesh it draws with (level of detail)
    std::vector<float> diameterPixels_; // per list instance: its bounding sphere's diameter on screen
    std::vector<float> depthKey_;       // per list instance: distance along the view

    void cull(const RenderList& list, const ViewProjection& vp, std::span<const MeshShape> meshes,
              const DrawPlanSettings& settings);
    int countTriangles(std::span<const MeshShape> meshes) const;
    void keepTriangleBudget(const RenderList& list, std::span<const MeshShape> meshes, int budget);
    void sortPasses(const RenderList& list, std::span<const MeshShape> meshes);
    void pack(const RenderList& list, std::span<const MeshShape> meshes);
};

} // namespace bw::render
