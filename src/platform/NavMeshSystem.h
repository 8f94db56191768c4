#pragma once

#include "platform/World.h"
#include "platform/detail/NavWorld.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace bw::platform {

class NavMeshAgent;
class NavMeshObstacle;
class NavMeshSurface;

/// The world's navigation: one tiled navigation mesh built from the active NavMeshSurface floors and
/// NavMeshObstacle boxes when a scene has loaded (or on first use), kept up to date as obstacles come and
/// go, and the NavMeshAgents walking on it. Once per frame, after the update pass and before animation,
/// it moves every agent by the scaled frame time and writes their transforms. Reach it with
/// `world.system<NavMeshSystem>()`. Format and behaviour: docs/navigation.md.
class NavMeshSystem final : public WorldSystem {
public:
    explicit NavMeshSystem(World& world);
    ~NavMeshSystem() override;

    void sceneLoaded() override;
    void frameUpdate(float unscaledDt) override;
    /// Before animation (100), so walks are posed where the agents stand.
    int order() const override { return 50; }

    /// The walkable point nearest to `point`, no farther than `radius` (horizontally), or nothing.
    std::optional<glm::vec3> nearestWalkable(glm::vec3 point, float radius);
    /// A walkable path from `from` to `to` as its corner points: the start and the end snapped onto the
    /// mesh (within 2 m), and every turn between them, so that each leg is a straight walkable line. A
    /// single point when both ends snap to the same spot; empty when an end is off the mesh or no path
    /// joins them. Searched on a 0.5 m grid of walkable points and pulled straight; a few ms at most.
    std::vector<glm::vec3> findPath(glm::vec3 from, glm::vec3 to);
    /// Whether the straight line from `a` to `b` stays on walkable ground (checked every 0.2 m).
    bool isLineWalkable(glm::vec3 a, glm::vec3 b);
    /// Whether a mesh exists (there is at least one surface and the build worked).
    bool isBuilt();
    /// The navigation world itself; for engine code, tests and benchmarks. Null before the first build.
    detail::NavWorld* navWorld() { return nav_.get(); }

    // Called by the components from onEnable and onDisable, and by the agent's operations.
    void add(NavMeshSurface& surface);
    void remove(NavMeshSurface& surface);
    void add(NavMeshObstacle& obstacle);
    void remove(NavMeshObstacle& obstacle);
    void add(NavMeshAgent& agent);
    void remove(NavMeshAgent& agent);
    bool setDestination(NavMeshAgent& agent, glm::vec3 target);
    void resetPath(NavMeshAgent& agent);
    bool warp(NavMeshAgent& agent, glm::vec3 position);

private:
    // Builds the whole mesh again when surfaces changed, then the tiles of changed obstacles.
    void ensureBuilt();
    void rebuildAll();
    void trackObstacles(float dt);
    void carve(NavMeshObstacle& obstacle, const detail::NavBox& box);
    void uncarve(NavMeshObstacle& obstacle);
    bool place(NavMeshAgent& agent);
    void sendToMesh(NavMeshAgent& agent);
    void readBack(NavMeshAgent& agent, bool writeTransform);

    // The path search's grid as read off the mesh (whether each cell is walkable, and its height), kept while
    // the mesh, the grid and the height it is read at stay the same: searches come every few seconds, the
    // mesh changes when a machine appears, and reading a cell is a search of the mesh.
    struct PathGrid {
        std::uint64_t meshGeneration = 0; // nav_'s build and mesh version the cells were read from
        std::uint64_t meshVersion = 0;
        glm::vec2 lo{0.0f};
        float cell = 0.0f;
        int nx = 0;
        int nz = 0;
        float y = 0.0f;
        std::vector<std::int8_t> walkable; // -1 not read yet, 0 or 1
        std::vector<float> height;
        std::vector<float> cost; // the search's own, kept for their memory
        std::vector<int> cameFrom;
    };

    std::unique_ptr<detail::NavWorld> nav_;
    std::uint64_t meshGeneration_ = 0; // counts builds of nav_
    PathGrid pathGrid_;
    std::uint32_t lineHint_ = 0; // the polygon under the last point a line check found walkable
    bool surfacesChanged_ = false;
    bool buildFailed_ = false;              // logged once until the surfaces change again
    std::vector<NavMeshSurface*> surfaces_; // active and enabled ones; each removes itself in onDisable
    std::vector<NavMeshObstacle*> obstacles_;
    std::vector<NavMeshAgent*> agents_;
    std::vector<NavMeshAgent*> agentWalk_; // snapshot: writing a transform may run no hooks, but be safe
};

} // namespace bw::platform
