/*
 * Turns floor and obstacle boxes into the Detour bytes of one navigation mesh tile by running the
 * Recast pipeline. build() picks the boxes that reach the tile or its border, lets TriangleSoup
 * make triangles of them, voxelises those and refines the result through compact heightfield,
 * regions, contours, polygons and detail mesh. Each stage reads what earlier ones left, so their
 * order is fixed. Between calls only the constructor's values persist, as lastError_ is cleared at
 * the start of each build. No bytes and an empty lastError_ mean nothing to walk on; no bytes with
 * a message mean that a stage failed.
 */
#include "platform/detail/NavTileBuilder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace bw::platform::detail {

namespace {

// Polygon flag every walkable polygon carries; Detour's default query filter includes it.
constexpr unsigned short walkFlag = 1;

// Recast's default context drops every message; this one keeps the last error for the caller.
class NavBuildContext final : public rcContext {
public:
    // Passing true turns logging on; with it off, rcContext never calls doLog and failures would
    // carry no detail.
    NavBuildContext() : rcContext(true) {}
    std::string lastError;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        // A negative length would turn into a huge std::size_t, so it is clamped to 0.
        if (category == RC_LOG_ERROR) lastError.assign(msg, static_cast<std::size_t>(std::max(len, 0)));
    }
};

// Recast objects must go back through Recast's own free functions. With these deleters, each early
// return in build() releases whatever was allocated up to then.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Triangles of a set of boxes, wound so that Recast sees each face's normal pointing out of the box.
struct TriangleSoup {
    std::vector<float> verts;
    std::vector<int> tris;

    // The cross product gives the normal of the current winding; if it points against `outward`,
    // swapping two corners flips it. Callers therefore need not care about winding. Vertices are
    // not shared between triangles.
    void addTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 outward) {
        if (glm::dot(glm::cross(b - a, c - a), outward) < 0.0f) std::swap(b, c);
        const int base = static_cast<int>(verts.size() / 3);
        for (const glm::vec3& p : {a, b, c}) {
            verts.push_back(p.x);
            verts.push_back(p.y);
            verts.push_back(p.z);
        }
        tris.push_back(base);
        tris.push_back(base + 1);
        tris.push_back(base + 2);
    }

    // The four indices must run around the quad's edge: it is split along the diagonal q[0]-q[2],
    // and a crossed order would give overlapping triangles.
    void addQuad(const std::array<glm::vec3, 8>& c, std::array<int, 4> q, glm::vec3 outward) {
        addTriangle(c[q[0]], c[q[1]], c[q[2]], outward);
        addTriangle(c[q[0]], c[q[2]], c[q[3]], outward);
    }

    void addBox(const NavBox& box) {
        const auto c = box.corners();
        // The box's own y axis after rotation. For a plane turned upside down it points downwards
        // and is negated below, so the face still counts as upward.
        const glm::vec3 up = box.rotation * glm::vec3(0.0f, 1.0f, 0.0f);
        if (box.halfExtents.y <= 0.0f) {
            // A plane: only its upper side exists.
            addQuad(c, {2, 3, 7, 6}, up.y >= 0.0f ? up : -up);
            return;
        }
        const glm::vec3 ax = box.rotation * glm::vec3(1.0f, 0.0f, 0.0f);
        const glm::vec3 az = box.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
        // The index lists rely on the corner numbering: bit 0 selects the +x side, bit 1 +y and
        // bit 2 +z. Corners 1, 3, 5 and 7, for example, form the +x face.
        addQuad(c, {0, 2, 6, 4}, -ax);
        addQuad(c, {1, 3, 7, 5}, ax);
        addQuad(c, {0, 1, 5, 4}, -up);
        addQuad(c, {2, 3, 7, 6}, up);
        addQuad(c, {0, 1, 3, 2}, -az);
        addQuad(c, {4, 5, 7, 6}, az);
    }

    int vertCount() const { return static_cast<int>(verts.size() / 3); }
    int triCount() const { return static_cast<int>(tris.size() / 3); }
};

// Convex outline of a box seen from above (x, z), as Recast's area marking wants it (y ignored).
std::vector<float> footprint(const NavBox& box) {
    auto c = box.corners();
    std::array<glm::vec2, 8> pts{};
    for (int i = 0; i < 8; ++i) pts[i] = {c[i].x, c[i].z};
    // The hull needs its points ordered by x, with ties broken by z (held in y here).
    std::sort(pts.begin(), pts.end(), [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    // Andrew's monotone chain.
    std::array<glm::vec2, 16> hull{};
    int k = 0;
    for (int i = 0; i < 8; ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.0f) --k;
        hull[k++] = pts[i];
    }
    // Walks back for the other half of the outline. `lower` stops it from popping points of the
    // first half. Popping on a cross product of 0 also removes duplicates: an upright box projects
    // its 8 corners onto 4 points, and 4 remain.
    for (int i = 6, lower = k + 1; i >= 0; --i) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.0f) --k;
        hull[k++] = pts[i];
    }
    std::vector<float> out;
    // The last hull point repeats the first, hence k - 1.
    for (int i = 0; i < k - 1; ++i) {
        out.push_back(hull[i].x);
        out.push_back(0.0f);
        out.push_back(hull[i].y);
    }
    return out;
}

// Compares axis-aligned bounds in x and z only, with touching counted as overlap. A rotated box
// may be accepted without reaching the tile, which costs time but changes nothing in the mesh.
bool overlaps(const NavBox& box, const float* lo, const float* hi) {
    glm::vec3 blo, bhi;
    box.bounds(blo, bhi);
    return blo.x <= hi[0] && bhi.x >= lo[0] && blo.z <= hi[2] && bhi.z >= lo[2];
}

} // namespace

// The tile edge is rounded to whole cells, at least 8, so tileWorldSize() can differ from the
// setting: 10 m with 0.3 m cells gives 33 cells, or 9.9 m. Tile positions must be computed from
// tileWorldSize().
NavTileBuilder::NavTileBuilder(const NavBuildSettings& settings, glm::vec3 origin, float topY)
    : settings_(settings), origin_(origin), topY_(topY),
      tileCells_(std::max(8, static_cast<int>(std::lround(settings.tileSizeMeters / settings.cellSize)))) {}

NavTileData NavTileBuilder::build(int tx, int tz, std::span<const NavBox> floors, std::span<const NavBox> obstacles) {
    lastError_.clear();
    const NavBuildSettings& s = settings_;

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlopeDegrees;
    // Metres become cells, rounded to the strict side: height and radius up, climb down. The
    // defaults give 18 layers of headroom, 3 of climb and 2 cells of radius.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(2.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = tileCells_;
    // The border lets a tile see the obstacles just outside it, so its edges erode like its inside.
    cfg.borderSize = cfg.walkableRadius + 3;
    // With the defaults the border is 2 + 3 = 5 cells, so the grid is 50 + 2 * 5 = 60 cells wide.
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;

    const float tileWorld = tileWorldSize();
    // With the defaults, tile (1, 0) spans 10 to 20 m from the origin in x, and its grid 9 to 21
    // m. The lower y is the same for all tiles, so their voxel layers line up.
    cfg.bmin[0] = origin_.x + static_cast<float>(tx) * tileWorld - static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[1] = origin_.y;
    cfg.bmin[2] = origin_.z + static_cast<float>(tz) * tileWorld - static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[0] = origin_.x + static_cast<float>(tx + 1) * tileWorld + static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[1] = topY_;
    cfg.bmax[2] = origin_.z + static_cast<float>(tz + 1) * tileWorld + static_cast<float>(cfg.borderSize) * cfg.cs;

    TriangleSoup floorTris;
    for (const NavBox& b : floors)
        if (overlaps(b, cfg.bmin, cfg.bmax)) floorTris.addBox(b);
    // Obstacles are never walkable, so without a floor the tile is empty, which is not an error.
    if (floorTris.triCount() == 0) return {};
    TriangleSoup obstacleTris;
    std::vector<const NavBox*> tileObstacles;
    for (const NavBox& b : obstacles) {
        if (!overlaps(b, cfg.bmin, cfg.bmax)) continue;
        obstacleTris.addBox(b);
        // Points into the caller's span, which has to stay alive until build() returns.
        tileObstacles.push_back(&b);
    }

    NavBuildContext ctx;
    auto fail = [&](const char* step) {
        lastError_ = std::string(step) + (ctx.lastError.empty() ? "" : ": " + ctx.lastError);
        return NavTileData{};
    };

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("heightfield");

    // Floors go in first: where an obstacle span later merges with a floor span, the obstacle's top wins
    // and keeps its non-walkable area.
    std::vector<unsigned char> areas(static_cast<std::size_t>(floorTris.triCount()), RC_NULL_AREA);
    // Only triangles whose normal is close enough to straight up become walkable, which is why
    // TriangleSoup fixes the winding. Sides and undersides of floor boxes keep RC_NULL_AREA.
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, floorTris.verts.data(), floorTris.vertCount(),
                            floorTris.tris.data(), floorTris.triCount(), areas.data());
    if (!rcRasterizeTriangles(&ctx, floorTris.verts.data(), floorTris.vertCount(), floorTris.tris.data(), areas.data(),
                              floorTris.triCount(), *solid, cfg.walkableClimb))
        return fail("rasterise floors");
    if (obstacleTris.triCount() > 0) {
        areas.assign(static_cast<std::size_t>(obstacleTris.triCount()), RC_NULL_AREA);
        if (!rcRasterizeTriangles(&ctx, obstacleTris.verts.data(), obstacleTris.vertCount(), obstacleTris.tris.data(),
                                  areas.data(), obstacleTris.triCount(), *solid, cfg.walkableClimb))
            return fail("rasterise obstacles");
    }

    // This filter can turn an obstacle top within climbing height walkable again; the footprint
    // clearing further down undoes that. It runs before the ledge filter so that it cannot restore
    // spans rejected as ledges.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return fail("compact heightfield");
    // The compact heightfield holds all that later stages need, so the voxel spans can be freed
    // early.
    solid.reset();

    // An obstacle lower than a step would merge into the floor as walkable; its footprint is cleared
    // explicitly, before erosion, so the agent radius is kept around it too.
    for (const NavBox* b : tileObstacles) {
        glm::vec3 lo, hi;
        b->bounds(lo, hi);
        const std::vector<float> outline = footprint(*b);
        // The range reaches one climb below the box, to clear floor it hovers just above, and one
        // layer over its top, as voxelising may round the top up. A box from 0 to 1 m clears -0.3
        // to 1.1 m with the defaults.
        rcMarkConvexPolyArea(&ctx, outline.data(), static_cast<int>(outline.size() / 3), lo.y - s.agentMaxClimb,
                             hi.y + s.cellHeight, RC_NULL_AREA, *chf);
    }
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("erode");

    if (!rcBuildDistanceField(&ctx, *chf)) return fail("distance field");
    // Needs the distance field from the step before. Border cells get regions of their own that
    // yield no contours, so the polygons end at the tile's edge.
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("regions");

    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return fail("contours");
    // lastError_ stays empty here, which NavWorld::buildTile takes as a tile with nothing walkable
    // instead of a failure.
    if (cset->nconts == 0) return {};

    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail("polygon mesh");
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    // Samples surface heights from the compact heightfield, so chf must live until here.
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail("detail mesh");
    if (pmesh->npolys == 0) return {};

    // Detour's filters match nothing on flags 0.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? walkFlag : 0;

    dtNavMeshCreateParams params;
    // Fields not set below stay zero, so the tile has no off-mesh connections.
    std::memset(&params, 0, sizeof(params));
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour wants these three in metres, not in the cell counts held by cfg. The climb ends up in
    // the tile header, where NavWorld's liesOver() reads it.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    params.tileX = tx;
    // Detour's tile y is the world z axis; NavWorld looks tiles up by the same pair.
    params.tileY = tz;
    params.tileLayer = 0;
    // Recast has already taken the border off the mesh's bounds. Using cfg.bmin instead would
    // shift the tile by the border, 1 m with the defaults.
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    NavTileData out;
    // Copies everything into a single new buffer, so the Recast meshes may be freed on return
    // while the caller owns the bytes. Detour does not log to ctx, so there is no detail for
    // fail() to add.
    if (!dtCreateNavMeshData(&params, &out.bytes, &out.size)) {
        lastError_ = "detour tile data";
        return {};
    }
    return out;
}

} // namespace bw::platform::detail
