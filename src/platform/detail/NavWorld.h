#pragma once

#include "platform/detail/NavBox.h"
#include "platform/detail/NavBuildSettings.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;
class dtQueryFilter;

namespace bw::platform::detail {

class NavTileBuilder;

/// Agent ids carry a generation: an id of a removed agent never names a later one.
enum class NavAgentId : std::uint32_t { None = 0 };
enum class NavObstacleId : std::uint32_t { None = 0 };

enum class NavError {
    None,
    NotBuilt,    // the mesh has not been built (or had no floor)
    NoSuchAgent, // the id names no live agent
    OffMesh,     // no walkable point within the search radius
    CrowdFull,   // every agent slot is taken
};

const char* navErrorName(NavError e);

/// Movement settings of one agent. Units: metres, seconds, degrees.
struct NavAgentParams {
    float radius = 0.4f; // for keeping apart from other agents; walls use the mesh's radius
    float height = 1.8f;
    float speed = 3.5f;                 // top speed along the path
    float acceleration = 8.0f;          // also the braking rate towards the stopping distance
    float angularSpeedDegrees = 120.0f; // how fast the facing turns towards the direction of travel
    float stoppingDistance = 0.0f;      // the agent stops once its remaining distance is within this
    float placementRadius = 2.0f;       // how far off the mesh an added or warped agent may be snapped from

    bool operator==(const NavAgentParams&) const = default;
};

/// What an agent reads like after the latest update (or call that changed it).
struct NavAgentState {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; // facing about the vertical axis; +z is forward
    glm::vec3 destination{0.0f};                // the walkable point the agent was sent to
    /// Distance left along the path's corners to its end (the destination, or the closest reachable point
    /// when the destination cannot be reached). While a path is pending it is the straight-line distance
    /// to the destination; with no path, 0; after arriving, frozen at the distance of the stop.
    float remainingDistance = 0.0f;
    bool pathPending = false;   // a destination was given and its path is not computed yet
    bool hasPath = false;       // the agent follows a computed path (false again once it has arrived)
    bool isPathPartial = false; // the path ends at the closest reachable point, short of the destination
    bool hasArrived = false;    // it came within its stopping distance of the path's end and stopped
    bool isStopped = false;     // held in place by setStopped; the path is kept
};

struct NavAddAgentResult {
    NavAgentId id = NavAgentId::None;
    NavError error = NavError::None;
    glm::vec3 position{0.0f}; // where the agent was placed (snapped onto the mesh)
};

/// A tiled navigation mesh with a crowd of agents walking on it, over Recast and Detour.
/// Floors are given before build(); obstacles may come and go at any time, and only the tiles they touch
/// are rebuilt (at the next update() or rebuildDirtyTiles()). Agents steer around each other and replan
/// when tiles under their path change. No engine dependency: everything is ids and plain values.
class NavWorld final {
public:
    explicit NavWorld(const NavBuildSettings& settings = {});
    ~NavWorld();
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    const NavBuildSettings& settings() const { return settings_; }

    /// Walkable floor geometry. Only before build(); later calls are refused (false).
    bool addFloorBox(const NavBox& box);
    bool addFloorPlane(glm::vec3 center, glm::vec2 halfSize, glm::quat rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f));

    /// A solid, non-walkable box. After build(), the tiles it touches are marked for rebuilding.
    NavObstacleId addObstacle(const NavBox& box);
    bool removeObstacle(NavObstacleId id);
    std::size_t obstacleCount() const { return obstacles_.size(); }

    /// Builds every tile over the floors' extent. False (with lastError()) when there is no floor or Detour
    /// refuses the mesh. Building again drops every agent.
    bool build();
    bool isBuilt() const { return navMesh_ != nullptr; }
    const std::string& lastError() const { return lastError_; }
    int tileCount() const { return tilesX_ * tilesZ_; }
    /// Polygons over all tiles; for diagnostics and tests.
    int polygonCount() const;

    /// Rebuilds the tiles touched by obstacles added or removed since the last rebuild, then re-sends every
    /// agent whose path crossed a rebuilt tile. Returns the number of tiles rebuilt. update() calls it first.
    int rebuildDirtyTiles();
    bool hasDirtyTiles() const { return !dirtyTiles_.empty(); }

    /// The walkable point nearest to `point` no farther than `radius` horizontally (and within the larger of
    /// `radius` and a step vertically), or nothing.
    std::optional<glm::vec3> nearestWalkable(glm::vec3 point, float radius) const;
    /// Whether nearestWalkable(point, radius) finds a point, answered faster along a run of nearby points:
    /// `hint` is a polygon found before (0 for none) and is set to the polygon found. A point over the hinted
    /// polygon or one of its neighbours, within a step of its surface, is answered without a search; the
    /// answer is always the same.
    bool hasWalkableNear(glm::vec3 point, float radius, std::uint32_t& hint) const;
    /// Changes whenever a tile of the mesh is built, rebuilt or dropped: what was read off the mesh before
    /// holds while it stays the same.
    std::uint64_t meshVersion() const { return meshVersion_; }

    /// Adds an agent at `position`, snapped onto the mesh within params.placementRadius; refused with
    /// OffMesh (nothing added) when there is no walkable point that close.
    NavAddAgentResult addAgent(glm::vec3 position, const NavAgentParams& params = {});
    bool removeAgent(NavAgentId id);
    bool hasAgent(NavAgentId id) const;
    /// Moves the agent to `position` (snapped as on add) and drops its path; refused with OffMesh.
    NavError warpAgent(NavAgentId id, glm::vec3 position);
    /// Sends the agent towards `target`, first moved onto the mesh (the nearest walkable point, searched
    /// ever wider). An unreachable target gives a partial path to the closest reachable point.
    NavError setDestination(NavAgentId id, glm::vec3 target);
    /// Drops the agent's path; it decelerates to a standstill.
    NavError resetPath(NavAgentId id);
    /// A stopped agent keeps its path but does not move along it (it decelerates to a standstill).
    NavError setStopped(NavAgentId id, bool stopped);
    NavError setAgentParams(NavAgentId id, const NavAgentParams& params);
    /// Turns the agent's facing at once (it then keeps turning towards its direction of travel).
    NavError setFacing(NavAgentId id, glm::quat rotation);
    std::optional<NavAgentParams> agentParams(NavAgentId id) const;
    std::optional<NavAgentState> agentState(NavAgentId id) const;
    int agentCount() const;

    /// Advances agents by `dt` seconds (nothing moves for dt <= 0), after rebuilding dirty tiles.
    void update(float dt);

private:
    struct Agent;

    Agent* findAgent(NavAgentId id);
    const Agent* findAgent(NavAgentId id) const;
    void releaseMesh();
    bool buildTile(int tx, int tz);
    void markTilesDirty(const NavBox& box);
    // Nearest walkable point within `radius` (horizontal), with its polygon; 0 when none.
    std::uint32_t nearestPoly(glm::vec3 point, float radius, glm::vec3& out) const;
    // Nearest walkable point searched in growing squares up to `maxRadius`.
    std::uint32_t snapTarget(glm::vec3 point, float maxRadius, glm::vec3& out) const;
    int placeInCrowd(Agent& a, glm::vec3 position);
    void relocate(Agent& a, glm::vec3 position, std::uint32_t ref);
    void applyCrowdParams(Agent& a, float maxSpeed, bool avoidOthers);
    bool requestMove(Agent& a);
    bool corridorTouchesInvalidPolygon(const Agent& a) const;
    float corridorLength(const Agent& a);
    void refreshState(Agent& a, float dt);

    NavBuildSettings settings_;
    std::vector<NavBox> floors_;
    std::map<std::uint32_t, NavBox> obstacles_;
    std::uint32_t nextObstacleId_ = 1;
    std::vector<NavBox> scratchObstacles_;

    std::unique_ptr<NavTileBuilder> builder_;
    dtNavMesh* navMesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    dtCrowd* crowd_ = nullptr;
    std::unique_ptr<dtQueryFilter> filter_;
    glm::vec3 origin_{0.0f};
    int tilesX_ = 0;
    int tilesZ_ = 0;
    std::uint64_t meshVersion_ = 0;
    std::vector<char> dirtyFlags_; // per tile, x + z * tilesX_
    std::vector<int> dirtyTiles_;
    std::string lastError_;

    std::vector<Agent> agents_; // slot per crowd capacity; the id's low bits are the slot
    std::vector<float> scratchCorners_;
    std::vector<unsigned char> scratchCornerFlags_;
    std::vector<std::uint32_t> scratchCornerPolys_;
};

} // namespace bw::platform::detail
