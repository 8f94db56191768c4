#include "platform/detail/NavWorld.h"

#include "platform/Log.h"
#include "platform/detail/NavTileBuilder.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace bw::platform::detail {

using bw::platform::log;

static_assert(std::is_same_v<dtPolyRef, std::uint32_t>, "polygon refs are kept as 32-bit values");

namespace {

// Agent ids: generation above, slot + 1 below.
constexpr int slotBits = 12;
constexpr std::uint32_t slotMask = (1u << slotBits) - 1u;

// Within this much of its path's end an agent counts as there, even with a stopping distance of 0:
// Detour slows agents down in proportion to the distance left, so they never quite reach the end.
constexpr float arrivalToleranceMeters = 0.05f;
// Braking towards the stopping distance never goes below this share of the agent's speed, so the
// agent does reach it; what is left of it after stopping is gone within a few centimetres.
constexpr float minApproachSpeedFraction = 0.2f;
// How far a destination off the mesh is searched for a walkable point.
constexpr float destinationSearchMeters = 64.0f;
// How far an agent caught inside a new obstacle is moved out to the nearest walkable point.
constexpr float recoverySearchMeters = 16.0f;
// Corners of a path measured for the remaining distance; beyond them it is a straight line to the end.
constexpr int maxMeasuredCorners = 128;
constexpr int queryNodes = 2048;

const float* ptr(const glm::vec3& v) {
    return &v.x;
}
glm::vec3 vec(const float* p) {
    return {p[0], p[1], p[2]};
}

float horizontalDistance2(glm::vec3 a, glm::vec3 b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

unsigned int nextPow2(unsigned int v) {
    unsigned int p = 1;
    while (p < v) p <<= 1;
    return p;
}

int ilog2(unsigned int v) {
    int r = 0;
    while ((1u << (r + 1)) <= v) ++r;
    return r;
}

} // namespace

struct NavWorld::Agent {
    std::uint32_t generation = 1;
    bool used = false;
    int crowdIndex = -1;
    NavAgentParams params;
    NavAgentState state;
    float yaw = 0.0f;          // radians about +y; 0 faces +z
    bool moving = false;       // pursuing a destination (pending or following a path)
    glm::vec3 requested{0.0f}; // the destination as given, snapped again when tiles change
};

const char* navErrorName(NavError e) {
    switch (e) {
    case NavError::None:
        return "none";
    case NavError::NotBuilt:
        return "navigation mesh not built";
    case NavError::NoSuchAgent:
        return "no such agent";
    case NavError::OffMesh:
        return "no walkable point within reach";
    case NavError::CrowdFull:
        return "no free agent slot";
    }
    return "?";
}

NavWorld::NavWorld(const NavBuildSettings& settings)
    : settings_(settings), filter_(std::make_unique<dtQueryFilter>()), scratchCorners_(maxMeasuredCorners * 3),
      scratchCornerFlags_(maxMeasuredCorners), scratchCornerPolys_(maxMeasuredCorners) {
    // The polygons of our meshes all carry flag 1 (walkable).
    filter_->setIncludeFlags(0xffff);
    filter_->setExcludeFlags(0);
}

NavWorld::~NavWorld() {
    releaseMesh();
}

void NavWorld::releaseMesh() {
    ++meshVersion_;
    dtFreeCrowd(crowd_);
    crowd_ = nullptr;
    dtFreeNavMeshQuery(query_);
    query_ = nullptr;
    dtFreeNavMesh(navMesh_);
    navMesh_ = nullptr;
    for (Agent& a : agents_) {
        if (a.used) ++a.generation;
        a.used = false;
        a.crowdIndex = -1;
    }
    dirtyFlags_.clear();
    dirtyTiles_.clear();
}

bool NavWorld::addFloorBox(const NavBox& box) {
    if (isBuilt()) {
        log().warn("nav: floor added after the mesh was built; ignored");
        return false;
    }
    floors_.push_back(box);
    return true;
}

bool NavWorld::addFloorPlane(glm::vec3 center, glm::vec2 halfSize, glm::quat rotation) {
    return addFloorBox(NavBox{center, {halfSize.x, 0.0f, halfSize.y}, rotation});
}

NavObstacleId NavWorld::addObstacle(const NavBox& box) {
    const std::uint32_t id = nextObstacleId_++;
    obstacles_.emplace(id, box);
    markTilesDirty(box);
    return static_cast<NavObstacleId>(id);
}

bool NavWorld::removeObstacle(NavObstacleId id) {
    const auto it = obstacles_.find(static_cast<std::uint32_t>(id));
    if (it == obstacles_.end()) return false;
    markTilesDirty(it->second);
    obstacles_.erase(it);
    return true;
}

void NavWorld::markTilesDirty(const NavBox& box) {
    if (!isBuilt()) return;
    glm::vec3 lo, hi;
    box.bounds(lo, hi);
    // A tile sees geometry this far outside its edges (its build border).
    const float border = settings_.agentRadius + 4.0f * settings_.cellSize;
    const float tile = builder_->tileWorldSize();
    const int x0 = std::max(0, static_cast<int>(std::floor((lo.x - border - origin_.x) / tile)));
    const int x1 = std::min(tilesX_ - 1, static_cast<int>(std::floor((hi.x + border - origin_.x) / tile)));
    const int z0 = std::max(0, static_cast<int>(std::floor((lo.z - border - origin_.z) / tile)));
    const int z1 = std::min(tilesZ_ - 1, static_cast<int>(std::floor((hi.z + border - origin_.z) / tile)));
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            const int i = x + z * tilesX_;
            if (dirtyFlags_[i]) continue;
            dirtyFlags_[i] = 1;
            dirtyTiles_.push_back(i);
        }
    }
}

bool NavWorld::build() {
    releaseMesh();
    lastError_.clear();
    if (floors_.empty()) {
        lastError_ = "no floor to build on";
        return false;
    }
    const NavBuildSettings& s = settings_;

    glm::vec3 lo, hi;
    floors_[0].bounds(lo, hi);
    // The main floor (largest footprint) decides the vertical voxel alignment.
    float mainTop = hi.y;
    float mainArea = -1.0f;
    for (const NavBox& f : floors_) {
        glm::vec3 flo, fhi;
        f.bounds(flo, fhi);
        lo = glm::min(lo, flo);
        hi = glm::max(hi, fhi);
        const float area = (fhi.x - flo.x) * (fhi.z - flo.z);
        if (area > mainArea) {
            mainArea = area;
            mainTop = fhi.y;
        }
    }
    float topY = hi.y;
    for (const auto& [id, box] : obstacles_) {
        glm::vec3 olo, ohi;
        box.bounds(olo, ohi);
        topY = std::max(topY, ohi.y);
    }
    topY += s.agentHeight + s.cellHeight;

    // Recast puts a surface at the top of the voxel it falls in. With the main floor a hair above a voxel
    // boundary, the mesh lies on the floor instead of up to a voxel above it.
    const int layersBelow = static_cast<int>(std::ceil((mainTop - lo.y) / s.cellHeight)) + 1;
    origin_ = {lo.x, mainTop - static_cast<float>(layersBelow) * s.cellHeight + 0.01f * s.cellHeight, lo.z};
    builder_ = std::make_unique<NavTileBuilder>(s, origin_, topY);
    const float tile = builder_->tileWorldSize();
    tilesX_ = std::max(1, static_cast<int>(std::ceil((hi.x - lo.x) / tile)));
    tilesZ_ = std::max(1, static_cast<int>(std::ceil((hi.z - lo.z) / tile)));

    const unsigned int maxTiles = nextPow2(static_cast<unsigned int>(tilesX_ * tilesZ_));
    const int tileBits = ilog2(maxTiles);
    // 32-bit polygon refs: tile and polygon bits share 22 bits, the rest is the salt.
    const int polyBits = std::min(16, 22 - tileBits);
    if (polyBits < 8) {
        lastError_ = "floor too large for the tile size (" + std::to_string(tilesX_ * tilesZ_) + " tiles)";
        return false;
    }
    dtNavMeshParams params{};
    dtVcopy(params.orig, ptr(origin_));
    params.tileWidth = tile;
    params.tileHeight = tile;
    params.maxTiles = static_cast<int>(maxTiles);
    params.maxPolys = 1 << polyBits;

    navMesh_ = dtAllocNavMesh();
    query_ = dtAllocNavMeshQuery();
    if (!navMesh_ || !query_ || dtStatusFailed(navMesh_->init(&params))) {
        lastError_ = "detour refused the mesh parameters";
        releaseMesh();
        return false;
    }
    if (dtStatusFailed(query_->init(navMesh_, queryNodes))) {
        lastError_ = "detour query init failed";
        releaseMesh();
        return false;
    }

    scratchObstacles_.clear();
    for (const auto& [id, box] : obstacles_) scratchObstacles_.push_back(box);
    for (int z = 0; z < tilesZ_; ++z) {
        for (int x = 0; x < tilesX_; ++x) {
            if (!buildTile(x, z)) {
                releaseMesh();
                return false;
            }
        }
    }
    dirtyFlags_.assign(static_cast<std::size_t>(tilesX_ * tilesZ_), 0);

    crowd_ = dtAllocCrowd();
    if (!crowd_ || !crowd_->init(s.maxAgents, std::max(1.0f, 2.0f * s.agentRadius), navMesh_)) {
        lastError_ = "detour crowd init failed";
        releaseMesh();
        return false;
    }
    dtObstacleAvoidanceParams avoid = *crowd_->getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 2;
    crowd_->setObstacleAvoidanceParams(0, &avoid);
    agents_.resize(static_cast<std::size_t>(std::min<int>(s.maxAgents, static_cast<int>(slotMask))));
    return true;
}

bool NavWorld::buildTile(int tx, int tz) {
    ++meshVersion_;
    NavTileData data = builder_->build(tx, tz, floors_, scratchObstacles_);
    navMesh_->removeTile(navMesh_->getTileRefAt(tx, tz, 0), nullptr, nullptr);
    if (!data.bytes) {
        if (builder_->lastError().empty()) return true; // nothing walkable in this tile
        lastError_ = "tile " + std::to_string(tx) + "," + std::to_string(tz) + ": " + builder_->lastError();
        return false;
    }
    if (dtStatusFailed(navMesh_->addTile(data.bytes, data.size, DT_TILE_FREE_DATA, 0, nullptr))) {
        dtFree(data.bytes);
        lastError_ = "tile " + std::to_string(tx) + "," + std::to_string(tz) + ": detour refused the tile";
        return false;
    }
    return true;
}

int NavWorld::polygonCount() const {
    if (!navMesh_) return 0;
    int n = 0;
    const dtNavMesh* mesh = navMesh_;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* t = mesh->getTile(i);
        if (t && t->header) n += t->header->polyCount;
    }
    return n;
}

int NavWorld::rebuildDirtyTiles() {
    if (!isBuilt() || dirtyTiles_.empty()) return 0;
    scratchObstacles_.clear();
    for (const auto& [id, box] : obstacles_) scratchObstacles_.push_back(box);
    int rebuilt = 0;
    for (int i : dirtyTiles_) {
        dirtyFlags_[i] = 0;
        if (buildTile(i % tilesX_, i / tilesX_)) {
            ++rebuilt;
        } else {
            log().error("nav: {}; the tile is left without a mesh", lastError_);
        }
    }
    dirtyTiles_.clear();
    // Paths through a rebuilt tile hold polygons that are gone: such agents are sent again.
    for (Agent& a : agents_) {
        if (a.used && a.moving && corridorTouchesInvalidPolygon(a)) requestMove(a);
    }
    return rebuilt;
}

std::uint32_t NavWorld::nearestPoly(glm::vec3 point, float radius, glm::vec3& out) const {
    if (!query_) return 0;
    radius = std::max(radius, 0.0f);
    const float ext[3] = {radius, std::max(radius, settings_.agentMaxClimb + settings_.cellHeight), radius};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(query_->findNearestPoly(ptr(point), ext, filter_.get(), &ref, nearest)) || ref == 0) return 0;
    // The search box is a square: its corners reach farther than the radius.
    if (horizontalDistance2(vec(nearest), point) > radius * radius + 1e-6f) return 0;
    out = vec(nearest);
    return ref;
}

std::uint32_t NavWorld::snapTarget(glm::vec3 point, float maxRadius, glm::vec3& out) const {
    if (!query_) return 0;
    for (float r = 0.5f; r <= maxRadius * 2.0f; r *= 2.0f) {
        const float ext[3] = {r, std::max(r, settings_.agentHeight), r};
        dtPolyRef ref = 0;
        float nearest[3];
        if (dtStatusFailed(query_->findNearestPoly(ptr(point), ext, filter_.get(), &ref, nearest)) || ref == 0)
            continue;
        // Something lies in the square; the nearest point lies within the found one's distance.
        const float d = std::sqrt(horizontalDistance2(vec(nearest), point));
        if (d > r * 0.5f) {
            const float ext2[3] = {d, std::max(d, settings_.agentHeight), d};
            dtPolyRef ref2 = 0;
            float nearest2[3];
            if (dtStatusSucceed(query_->findNearestPoly(ptr(point), ext2, filter_.get(), &ref2, nearest2)) &&
                ref2 != 0 && horizontalDistance2(vec(nearest2), point) < d * d) {
                ref = ref2;
                dtVcopy(nearest, nearest2);
            }
        }
        out = vec(nearest);
        return ref;
    }
    return 0;
}

std::optional<glm::vec3> NavWorld::nearestWalkable(glm::vec3 point, float radius) const {
    glm::vec3 p;
    if (nearestPoly(point, radius, p) == 0) return std::nullopt;
    return p;
}

namespace {

// Whether `point` lies over the polygon `ref` within the tile's climb height of its surface, the polygon
// passing `filter`: what Detour's nearest-polygon search ranks at distance 0. The height is Detour's own
// (its detail triangles), except over a polygon whose vertices and detail vertices all share one height:
// there every triangle and edge Detour would interpolate gives that height exactly, and the test is
// Detour's point-in-polygon alone.
bool liesOver(const dtNavMesh& mesh, const dtNavMeshQuery& query, const dtQueryFilter& filter, dtPolyRef ref,
              glm::vec3 point) {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(mesh.getTileAndPolyByRef(ref, &tile, &poly))) return false;
    if (poly->getType() != DT_POLYTYPE_GROUND || (poly->flags & filter.getIncludeFlags()) == 0 ||
        (poly->flags & filter.getExcludeFlags()) != 0)
        return false;
    const int nv = poly->vertCount;
    float verts[DT_VERTS_PER_POLYGON * 3];
    bool flat = true;
    const float y0 = tile->verts[poly->verts[0] * 3 + 1];
    for (int i = 0; i < nv; ++i) {
        dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
        flat = flat && verts[i * 3 + 1] == y0;
    }
    const dtPolyDetail& pd = tile->detailMeshes[poly - tile->polys];
    for (unsigned int i = 0; flat && i < pd.vertCount; ++i) flat = tile->detailVerts[(pd.vertBase + i) * 3 + 1] == y0;
    float height = y0;
    if (flat) {
        if (!dtPointInPolygon(&point.x, verts, nv)) return false;
    } else if (dtStatusFailed(query.getPolyHeight(ref, &point.x, &height))) {
        return false;
    }
    return std::abs(point.y - height) - tile->header->walkableClimb <= 0.0f;
}

} // namespace

bool NavWorld::hasWalkableNear(glm::vec3 point, float radius, std::uint32_t& hint) const {
    if (!query_) return false;
    // Detour's nearest-polygon search ranks a polygon the point lies over, within the tile's climb height of
    // its surface, at distance 0: whichever polygon the search then returns, its nearest point lies straight
    // below or above the point, inside any radius. Such a polygon found before, or one of its neighbours (a
    // run of points leaves a polygon into the next), answers for the search.
    if (hint != 0) {
        if (liesOver(*navMesh_, *query_, *filter_, hint, point)) return true;
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        if (dtStatusSucceed(navMesh_->getTileAndPolyByRef(hint, &tile, &poly))) {
            for (unsigned int k = poly->firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
                const dtPolyRef next = tile->links[k].ref;
                if (next != 0 && liesOver(*navMesh_, *query_, *filter_, next, point)) {
                    hint = next;
                    return true;
                }
            }
        }
    }
    glm::vec3 found;
    hint = nearestPoly(point, radius, found);
    return hint != 0;
}

NavWorld::Agent* NavWorld::findAgent(NavAgentId id) {
    const auto v = static_cast<std::uint32_t>(id);
    const std::uint32_t slot = (v & slotMask) - 1u;
    if ((v & slotMask) == 0 || slot >= agents_.size()) return nullptr;
    Agent& a = agents_[slot];
    return a.used && a.generation == (v >> slotBits) ? &a : nullptr;
}

const NavWorld::Agent* NavWorld::findAgent(NavAgentId id) const {
    return const_cast<NavWorld*>(this)->findAgent(id);
}

bool NavWorld::hasAgent(NavAgentId id) const {
    return findAgent(id) != nullptr;
}

int NavWorld::agentCount() const {
    return static_cast<int>(std::count_if(agents_.begin(), agents_.end(), [](const Agent& a) { return a.used; }));
}

void NavWorld::applyCrowdParams(Agent& a, float maxSpeed, bool avoidOthers) {
    dtCrowdAgentParams p{};
    p.radius = a.params.radius;
    p.height = a.params.height;
    p.maxAcceleration = a.params.acceleration;
    p.maxSpeed = maxSpeed;
    p.collisionQueryRange = a.params.radius * 12.0f;
    p.pathOptimizationRange = a.params.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (avoidOthers) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    crowd_->updateAgentParameters(a.crowdIndex, &p);
}

int NavWorld::placeInCrowd(Agent& a, glm::vec3 position) {
    dtCrowdAgentParams p{};
    p.radius = a.params.radius;
    p.height = a.params.height;
    const int idx = crowd_->addAgent(ptr(position), &p);
    if (idx < 0) return -1;
    if (crowd_->getAgent(idx)->state != DT_CROWDAGENT_STATE_WALKING) {
        crowd_->removeAgent(idx);
        return -1;
    }
    a.crowdIndex = idx;
    applyCrowdParams(a, a.state.isStopped ? 0.0f : a.params.speed, false);
    return idx;
}

NavAddAgentResult NavWorld::addAgent(glm::vec3 position, const NavAgentParams& params) {
    if (!crowd_) return {NavAgentId::None, NavError::NotBuilt, position};
    glm::vec3 snapped;
    if (nearestPoly(position, params.placementRadius, snapped) == 0)
        return {NavAgentId::None, NavError::OffMesh, position};
    const auto free = std::find_if(agents_.begin(), agents_.end(), [](const Agent& a) { return !a.used; });
    if (free == agents_.end()) return {NavAgentId::None, NavError::CrowdFull, position};
    Agent& a = *free;
    const std::uint32_t generation = a.generation;
    a = Agent{};
    a.generation = generation;
    a.params = params;
    if (placeInCrowd(a, snapped) < 0) return {NavAgentId::None, NavError::CrowdFull, position};
    a.used = true;
    a.state.position = vec(crowd_->getAgent(a.crowdIndex)->npos);
    a.state.destination = a.state.position;
    const auto slot = static_cast<std::uint32_t>(free - agents_.begin());
    return {static_cast<NavAgentId>((generation << slotBits) | (slot + 1u)), NavError::None, a.state.position};
}

bool NavWorld::removeAgent(NavAgentId id) {
    Agent* a = findAgent(id);
    if (!a) return false;
    crowd_->removeAgent(a->crowdIndex);
    a->used = false;
    a->crowdIndex = -1;
    ++a->generation;
    return true;
}

NavError NavWorld::warpAgent(NavAgentId id, glm::vec3 position) {
    Agent* a = findAgent(id);
    if (!a) return NavError::NoSuchAgent;
    glm::vec3 snapped;
    const dtPolyRef ref = nearestPoly(position, a->params.placementRadius, snapped);
    if (ref == 0) return NavError::OffMesh;
    relocate(*a, snapped, ref);
    a->moving = false;
    a->state.destination = a->state.position;
    a->state.remainingDistance = 0.0f;
    a->state.pathPending = a->state.hasPath = a->state.isPathPartial = a->state.hasArrived = false;
    return NavError::None;
}

void NavWorld::relocate(Agent& a, glm::vec3 position, std::uint32_t ref) {
    // What dtCrowd::addAgent does to a fresh agent, done in place so the agent keeps its slot.
    crowd_->resetMoveTarget(a.crowdIndex);
    dtCrowdAgent* ag = crowd_->getEditableAgent(a.crowdIndex);
    ag->corridor.reset(ref, ptr(position));
    ag->boundary.reset();
    ag->partial = false;
    ag->topologyOptTime = 0.0f;
    ag->targetReplanTime = 0.0f;
    ag->nneis = 0;
    dtVset(ag->dvel, 0.0f, 0.0f, 0.0f);
    dtVset(ag->nvel, 0.0f, 0.0f, 0.0f);
    dtVset(ag->vel, 0.0f, 0.0f, 0.0f);
    dtVcopy(ag->npos, ptr(position));
    ag->desiredSpeed = 0.0f;
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    a.state.position = position;
    a.state.velocity = glm::vec3(0.0f);
}

bool NavWorld::requestMove(Agent& a) {
    glm::vec3 target;
    const dtPolyRef ref = snapTarget(a.requested, destinationSearchMeters, target);
    if (ref == 0 || !crowd_->requestMoveTarget(a.crowdIndex, ref, ptr(target))) {
        crowd_->resetMoveTarget(a.crowdIndex);
        a.moving = false;
        a.state.pathPending = a.state.hasPath = a.state.isPathPartial = false;
        a.state.remainingDistance = 0.0f;
        return false;
    }
    a.moving = true;
    a.state.destination = target;
    a.state.pathPending = true;
    a.state.hasArrived = false;
    a.state.remainingDistance = glm::distance(a.state.position, target);
    return true;
}

NavError NavWorld::setDestination(NavAgentId id, glm::vec3 target) {
    Agent* a = findAgent(id);
    if (!a) return NavError::NoSuchAgent;
    a->requested = target;
    return requestMove(*a) ? NavError::None : NavError::OffMesh;
}

NavError NavWorld::resetPath(NavAgentId id) {
    Agent* a = findAgent(id);
    if (!a) return NavError::NoSuchAgent;
    crowd_->resetMoveTarget(a->crowdIndex);
    a->moving = false;
    a->state.pathPending = a->state.hasPath = a->state.isPathPartial = a->state.hasArrived = false;
    a->state.remainingDistance = 0.0f;
    return NavError::None;
}

NavError NavWorld::setStopped(NavAgentId id, bool stopped) {
    Agent* a = findAgent(id);
    if (!a) return NavError::NoSuchAgent;
    a->state.isStopped = stopped;
    return NavError::None;
}

NavError NavWorld::setAgentParams(NavAgentId id, const NavAgentParams& params) {
    Agent* a = findAgent(id);
    if (!a) return NavError::NoSuchAgent;
    a->params = params;
    applyCrowdParams(*a, a->state.isStopped ? 0.0f : params.speed, false);
    return NavError::None;
}

NavError NavWorld::setFacing(NavAgentId id, glm::quat rotation) {
    Agent* a = findAgent(id);
    if (!a) return NavError::NoSuchAgent;
    const glm::vec3 f = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    if (f.x * f.x + f.z * f.z > 1e-8f) a->yaw = std::atan2(f.x, f.z);
    a->state.rotation = glm::angleAxis(a->yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    return NavError::None;
}

std::optional<NavAgentParams> NavWorld::agentParams(NavAgentId id) const {
    const Agent* a = findAgent(id);
    if (!a) return std::nullopt;
    return a->params;
}

std::optional<NavAgentState> NavWorld::agentState(NavAgentId id) const {
    const Agent* a = findAgent(id);
    if (!a) return std::nullopt;
    return a->state;
}

bool NavWorld::corridorTouchesInvalidPolygon(const Agent& a) const {
    const dtCrowdAgent* ag = crowd_->getAgent(a.crowdIndex);
    if (ag->targetRef != 0 && !navMesh_->isValidPolyRef(ag->targetRef)) return true;
    const dtPolyRef* path = ag->corridor.getPath();
    for (int i = 0; i < ag->corridor.getPathCount(); ++i)
        if (!navMesh_->isValidPolyRef(path[i])) return true;
    return false;
}

float NavWorld::corridorLength(const Agent& a) {
    const dtCrowdAgent* ag = crowd_->getAgent(a.crowdIndex);
    const dtPathCorridor& c = ag->corridor;
    const glm::vec3 pos = vec(c.getPos());
    const glm::vec3 end = vec(c.getTarget());
    int n = 0;
    const dtStatus st =
        query_->findStraightPath(c.getPos(), c.getTarget(), c.getPath(), c.getPathCount(), scratchCorners_.data(),
                                 scratchCornerFlags_.data(), scratchCornerPolys_.data(), &n, maxMeasuredCorners, 0);
    if (dtStatusFailed(st) || n == 0) return glm::distance(pos, end);
    float length = 0.0f;
    glm::vec3 prev = pos;
    for (int i = 0; i < n; ++i) {
        const glm::vec3 p = vec(&scratchCorners_[static_cast<std::size_t>(i) * 3]);
        length += glm::distance(prev, p);
        prev = p;
    }
    if (!(scratchCornerFlags_[static_cast<std::size_t>(n) - 1] & DT_STRAIGHTPATH_END))
        length += glm::distance(prev, end);
    return length;
}

void NavWorld::refreshState(Agent& a, float dt) {
    const dtCrowdAgent* ag = crowd_->getAgent(a.crowdIndex);
    if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
        // Its polygon vanished with nothing walkable close by (an obstacle appeared on top of it):
        // move it out to the nearest walkable point and send it on again.
        glm::vec3 free;
        const dtPolyRef ref = nearestPoly(vec(ag->npos), recoverySearchMeters, free);
        if (ref == 0) {
            a.moving = false;
            a.state.pathPending = a.state.hasPath = a.state.isPathPartial = false;
            a.state.remainingDistance = 0.0f;
            a.state.velocity = glm::vec3(0.0f);
            return;
        }
        const bool wasMoving = a.moving;
        relocate(a, free, ref);
        if (wasMoving) requestMove(a);
    }

    a.state.position = vec(ag->npos);
    a.state.velocity = vec(ag->vel);

    if (a.moving) {
        switch (ag->targetState) {
        case DT_CROWDAGENT_TARGET_REQUESTING:
        case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE:
        case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH:
            a.state.pathPending = true;
            a.state.remainingDistance = glm::distance(a.state.position, a.state.destination);
            break;
        case DT_CROWDAGENT_TARGET_VALID: {
            a.state.pathPending = false;
            a.state.hasPath = true;
            a.state.isPathPartial = ag->partial;
            const float remaining = corridorLength(a);
            a.state.remainingDistance = remaining;
            if (remaining <= std::max(a.params.stoppingDistance, arrivalToleranceMeters)) {
                crowd_->resetMoveTarget(a.crowdIndex);
                a.moving = false;
                a.state.hasPath = false;
                a.state.hasArrived = true;
                a.state.remainingDistance = std::min(remaining, a.params.stoppingDistance);
            }
            break;
        }
        case DT_CROWDAGENT_TARGET_NONE:
            // The crowd dropped the target: its polygon vanished with nothing walkable near it.
            requestMove(a);
            break;
        default: // failed: no path from here at all
            a.moving = false;
            a.state.pathPending = a.state.hasPath = a.state.isPathPartial = false;
            a.state.remainingDistance = 0.0f;
            break;
        }
    }

    const glm::vec2 flat{a.state.velocity.x, a.state.velocity.z};
    if (glm::dot(flat, flat) > 1e-4f && dt > 0.0f) {
        const float want = std::atan2(flat.x, flat.y);
        float delta = std::remainder(want - a.yaw, 2.0f * glm::pi<float>());
        const float maxTurn = glm::radians(a.params.angularSpeedDegrees) * dt;
        delta = std::clamp(delta, -maxTurn, maxTurn);
        a.yaw = std::remainder(a.yaw + delta, 2.0f * glm::pi<float>());
        a.state.rotation = glm::angleAxis(a.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    }
}

void NavWorld::update(float dt) {
    rebuildDirtyTiles();
    if (!crowd_ || dt <= 0.0f) return;
    for (Agent& a : agents_) {
        if (!a.used) continue;
        float speed = a.params.speed;
        // Detour's velocity sampling also shies away from walls: an agent alone slows to a crawl on paths
        // that run along an edge, and every destination beside a machine lies on one. Avoidance is only
        // used while another agent is near and the end of the path is not.
        const bool nearEnd =
            a.state.hasPath && a.state.remainingDistance < a.params.stoppingDistance + 2.0f * a.params.radius + 0.5f;
        const bool avoid = crowd_->getAgent(a.crowdIndex)->nneis > 0 && !nearEnd;
        if (a.state.isStopped) {
            speed = 0.0f;
        } else if (a.moving && a.state.hasPath && !a.state.pathPending) {
            // Brake so as to come to the stopping distance at the approach speed, not overshoot it.
            const float vmin = minApproachSpeedFraction * a.params.speed;
            const float left = std::max(0.0f, a.state.remainingDistance - a.params.stoppingDistance);
            speed = std::min(speed, std::sqrt(vmin * vmin + 2.0f * a.params.acceleration * left));
        }
        applyCrowdParams(a, speed, avoid);
    }
    crowd_->update(dt, nullptr);
    for (Agent& a : agents_)
        if (a.used) refreshState(a, dt);
}

} // namespace bw::platform::detail
