/*
 * Keeps one navigation mesh in step with the enabled floors and obstacles, moves agents over it
 * and answers path queries. Adding or removing a floor only sets surfacesChanged_; ensureBuilt,
 * called before queries and new destinations, then rebuilds everything or just the dirty tiles. A
 * frame settles obstacles, brings the mesh up to date, sends agent settings and outside moves to
 * it, steps it and reads the results back into agents and transforms. Ids held by agents and
 * obstacles belong to the current nav_, so they are cleared whenever it is replaced. The path
 * search works apart from the agents, on a grid sampled from the same mesh.
 */
#include "platform/NavMeshSystem.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/NavMeshAgent.h"
#include "platform/NavMeshObstacle.h"
#include "platform/NavMeshSurface.h"
#include "platform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>

namespace bw::platform {

namespace {

// An obstacle that moved or changed size is cut out again once it has kept still this long, so a
// machine's pop-in rebuilds its tiles once, at its final size, and not on every frame of the animation.
constexpr float obstacleSettleSeconds = 0.25f;
// Changes smaller than these leave an obstacle's cut-out as it is.
constexpr float obstacleToleranceMeters = 0.02f;
constexpr float obstacleToleranceCos = 0.99996f; // about 1 degree, as |dot| of unit quaternions
// The transform of an agent counts as moved from outside when it is this far from where we put it.
constexpr float teleportToleranceMeters = 1e-3f;

// One half extent under 1 mm is enough, so an obstacle scaled to zero at the start of a pop-in is
// not carved. Floors skip this test, since a plane has zero height.
bool degenerate(const detail::NavBox& b) {
    return b.halfExtents.x < 1e-3f || b.halfExtents.y < 1e-3f || b.halfExtents.z < 1e-3f;
}

// Compares each axis on its own rather than the overall distance. The dot product is taken as an
// absolute value because q and -q are the same rotation.
bool differs(const detail::NavBox& a, const detail::NavBox& b) {
    const glm::vec3 dc = glm::abs(a.center - b.center);
    const glm::vec3 dh = glm::abs(a.halfExtents - b.halfExtents);
    const float tol = obstacleToleranceMeters;
    return dc.x > tol || dc.y > tol || dc.z > tol || dh.x > tol || dh.y > tol || dh.z > tol ||
           std::abs(glm::dot(a.rotation, b.rotation)) < obstacleToleranceCos;
}

detail::NavBox surfaceBox(const NavMeshSurface& s) {
    const Transform& t = s.transform();
    return detail::NavBox{t.transformPoint(s.center), glm::abs(0.5f * s.size * t.lossyScale()), t.rotation()};
}

detail::NavAgentParams paramsOf(const NavMeshAgent& a) {
    detail::NavAgentParams p;
    p.radius = a.radius;
    p.height = a.height;
    p.speed = a.speed;
    p.acceleration = a.acceleration;
    p.angularSpeedDegrees = a.angularSpeed;
    p.stoppingDistance = a.stoppingDistance;
    return p;
}

// Keeps the order of the remaining entries, which matters for surfaces_: its front element
// supplies the clearances for the whole mesh. Does nothing when p is not in the list.
template <class T> void erase(std::vector<T*>& v, T* p) {
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

} // namespace

NavMeshSystem::NavMeshSystem(World& world) : WorldSystem(world) {}

NavMeshSystem::~NavMeshSystem() = default;

void NavMeshSystem::add(NavMeshSurface& surface) {
    surfaces_.push_back(&surface);
    // Only flagged here, so a scene that enables many floors in a row pays for one rebuild at the
    // next ensureBuilt.
    surfacesChanged_ = true;
}

void NavMeshSystem::remove(NavMeshSurface& surface) {
    erase(surfaces_, &surface);
    surfacesChanged_ = true;
}

void NavMeshSystem::add(NavMeshObstacle& obstacle) {
    obstacles_.push_back(&obstacle);
    obstacle.seen_ = obstacle.worldBox();
    obstacle.seenVersion_ = obstacle.transform().version();
    obstacle.stillSeconds_ = 0.0f;
    // A new obstacle is cut out at once, without the settling delay. Before the first build
    // nothing is carved; rebuildAll does it for every registered obstacle.
    if (nav_ && !degenerate(obstacle.seen_)) carve(obstacle, obstacle.seen_);
}

void NavMeshSystem::remove(NavMeshObstacle& obstacle) {
    uncarve(obstacle);
    erase(obstacles_, &obstacle);
}

void NavMeshSystem::carve(NavMeshObstacle& obstacle, const detail::NavBox& box) {
    if (!nav_) return;
    // The old cut-out goes first, as an obstacle owns at most one id. The tiles themselves are
    // rebuilt later, by rebuildDirtyTiles in ensureBuilt.
    if (obstacle.carvedId_ != 0) nav_->removeObstacle(static_cast<detail::NavObstacleId>(obstacle.carvedId_));
    obstacle.carvedId_ = static_cast<std::uint32_t>(nav_->addObstacle(box));
    obstacle.carved_ = box;
}

void NavMeshSystem::uncarve(NavMeshObstacle& obstacle) {
    if (nav_ && obstacle.carvedId_ != 0) nav_->removeObstacle(static_cast<detail::NavObstacleId>(obstacle.carvedId_));
    obstacle.carvedId_ = 0;
}

void NavMeshSystem::add(NavMeshAgent& agent) {
    // With surfacesChanged_ set, the current nav_ is about to be thrown away together with any id
    // given out now; rebuildAll places all registered agents afterwards.
    agents_.push_back(&agent);
    // Placed now if the mesh is ready; otherwise when it is built (scene load, first frame or first use).
    if (nav_ && !surfacesChanged_) place(agent);
}

void NavMeshSystem::remove(NavMeshAgent& agent) {
    if (nav_ && agent.id_ != detail::NavAgentId::None) nav_->removeAgent(agent.id_);
    agent.id_ = detail::NavAgentId::None;
    // Dropping the wish here means an agent enabled again stands still instead of resuming its old
    // destination.
    agent.wantsPath_ = false;
    agent.isOnNavMesh = false;
    agent.pathPending = agent.hasPath = agent.isPathPartial = false;
    agent.velocity = glm::vec3(0.0f);
    agent.remainingDistance = 0.0f;
    erase(agents_, &agent);
}

void NavMeshSystem::sceneLoaded() {
    ensureBuilt();
}

void NavMeshSystem::ensureBuilt() {
    if (surfacesChanged_) rebuildAll();
    if (nav_) nav_->rebuildDirtyTiles();
}

bool NavMeshSystem::isBuilt() {
    ensureBuilt();
    return nav_ != nullptr;
}

void NavMeshSystem::rebuildAll() {
    // Cleared before building, so a failed build is not repeated every frame but waits until a
    // surface is added or removed.
    surfacesChanged_ = false;
    // Ids from the old NavWorld mean nothing in the next one. If they were kept, carve would ask
    // the new world to remove an obstacle it never added, and agents would not be placed again.
    for (NavMeshAgent* a : agents_) a->id_ = detail::NavAgentId::None;
    for (NavMeshObstacle* o : obstacles_) o->carvedId_ = 0;
    nav_.reset();
    // Counted even when no mesh follows, so that the cached path grid can tell a new NavWorld from
    // the old one even if their mesh versions happen to match.
    ++meshGeneration_;
    if (surfaces_.empty()) return;

    const NavMeshSurface& first = *surfaces_.front();
    detail::NavBuildSettings settings;
    settings.agentRadius = first.agentRadius;
    settings.agentHeight = first.agentHeight;
    settings.agentMaxClimb = first.agentClimb;
    settings.agentMaxSlopeDegrees = first.agentSlope;
    auto nav = std::make_unique<detail::NavWorld>(settings);
    for (const NavMeshSurface* s : surfaces_) nav->addFloorBox(surfaceBox(*s));
    // Must be assigned before the obstacle loop, because carve returns early while nav_ is null.
    // The obstacles then go in before build, so the first mesh already has their holes.
    nav_ = std::move(nav);
    for (NavMeshObstacle* o : obstacles_) {
        o->seen_ = o->worldBox();
        o->seenVersion_ = o->transform().version();
        o->stillSeconds_ = 0.0f;
        if (!degenerate(o->seen_)) carve(*o, o->seen_);
    }
    if (!nav_->build()) {
        log().error("navigation: the mesh could not be built ({}); agents stay where they are", nav_->lastError());
        for (NavMeshObstacle* o : obstacles_) o->carvedId_ = 0;
        nav_.reset();
        return;
    }
    // Agents that were pursuing a destination get it again inside place, because wantsPath_ and
    // requested_ survive the rebuild.
    for (NavMeshAgent* a : agents_) place(*a);
}

void NavMeshSystem::trackObstacles(float dt) {
    for (NavMeshObstacle* o : obstacles_) {
        const std::uint64_t version = o->transform().version();
        if (version != o->seenVersion_) {
            o->seenVersion_ = version;
            const detail::NavBox box = o->worldBox();
            // Compared with seen_, not with the previous frame, so slow drift adds up: at 0.01 m
            // per frame the difference passes the 0.02 m tolerance after a few frames and restarts
            // the clock.
            if (differs(box, o->seen_)) {
                o->seen_ = box;
                o->stillSeconds_ = 0.0f;
                continue;
            }
        }
        o->stillSeconds_ += dt;
        // With a cut-out, the mesh is right while the resting box still matches it; without one,
        // it is right only if the box is too thin to carve. After the last change, frames of 0.1 s
        // bring the clock to 0.1, 0.2 and 0.3, so the third one passes the 0.25 s limit and
        // carves.
        const bool carvedRight = o->carvedId_ != 0 ? !differs(o->seen_, o->carved_) : degenerate(o->seen_);
        if (carvedRight || o->stillSeconds_ < obstacleSettleSeconds) continue;
        if (degenerate(o->seen_))
            uncarve(*o);
        else
            carve(*o, o->seen_);
    }
}

// Adds the agent to the mesh at its object's position and, on success, moves the object to the
// snapped point. Failure leaves id_ at None, which makes frameUpdate try again; warnedOffMesh_
// limits the log to one warning until a placement succeeds.
bool NavMeshSystem::place(NavMeshAgent& agent) {
    if (!nav_) {
        if (!agent.warnedOffMesh_)
            log().warn("navigation: agent {} has no mesh to walk on (no active NavMeshSurface)",
                       agent.gameObject().path());
        agent.warnedOffMesh_ = true;
        return false;
    }
    Transform& t = agent.transform();
    // The mesh knows the point under the object: at y 1.5 with baseOffset 0.5 the agent is placed
    // at y 1.0, and readBack adds the 0.5 again.
    const glm::vec3 at = t.position() - glm::vec3(0.0f, agent.baseOffset, 0.0f);
    const detail::NavAddAgentResult r = nav_->addAgent(at, paramsOf(agent));
    if (r.error != detail::NavError::None) {
        if (!agent.warnedOffMesh_)
            log().warn("navigation: agent {} at ({:.2f}, {:.2f}, {:.2f}) not placed: {}; tried again every frame",
                       agent.gameObject().path(), at.x, at.y, at.z, detail::navErrorName(r.error));
        agent.warnedOffMesh_ = true;
        return false;
    }
    agent.warnedOffMesh_ = false;
    agent.id_ = r.id;
    nav_->setFacing(r.id, t.rotation());
    nav_->setStopped(r.id, agent.isStopped);
    // Uses the point as it was requested rather than the snapped destination, which was found on a
    // mesh that may since have changed.
    if (agent.wantsPath_) nav_->setDestination(r.id, agent.requested_);
    readBack(agent, true);
    return true;
}

bool NavMeshSystem::setDestination(NavMeshAgent& agent, glm::vec3 target) {
    if (!agent.isActiveAndEnabled()) return false;
    ensureBuilt();
    // After this line nav_ is not null: place fails without a mesh, and rebuildAll clears the ids
    // whenever it drops one.
    if (agent.id_ == detail::NavAgentId::None && !place(agent)) return false;
    agent.requested_ = target;
    const bool ok = nav_->setDestination(agent.id_, target) == detail::NavError::None;
    // Refreshes the state so the caller can read pathPending or hasPath right away, and sets
    // wantsPath_ from them. The transform waits for the frame update.
    readBack(agent, false);
    return ok;
}

void NavMeshSystem::resetPath(NavMeshAgent& agent) {
    // Cleared before the early return, so an agent not yet on the mesh does not set off for the
    // old destination once it is placed.
    agent.wantsPath_ = false;
    if (!nav_ || agent.id_ == detail::NavAgentId::None) return;
    nav_->resetPath(agent.id_);
    readBack(agent, false);
}

bool NavMeshSystem::warp(NavMeshAgent& agent, glm::vec3 position) {
    if (!agent.isActiveAndEnabled()) return false;
    ensureBuilt();
    agent.wantsPath_ = false;
    if (agent.id_ == detail::NavAgentId::None) {
        // place reads the position from the transform, so the object has to move first. It stays
        // at the new position even if placing fails.
        agent.transform().setPosition(position);
        return place(agent);
    }
    const glm::vec3 at = position - glm::vec3(0.0f, agent.baseOffset, 0.0f);
    if (nav_->warpAgent(agent.id_, at) != detail::NavError::None) return false;
    readBack(agent, true);
    return true;
}

void NavMeshSystem::sendToMesh(NavMeshAgent& agent) {
    Transform& t = agent.transform();
    // readBack stores the version after its own writes, so a different number means that something
    // else touched the transform.
    if (t.version() != agent.writtenVersion_) {
        // Someone moved or turned the object since we last put it: the agent follows.
        const glm::vec3 pos = t.position();
        // Tested apart from the version, because turning the object also changes that; a pure turn
        // must not warp the agent and disturb its path.
        if (glm::distance(pos, agent.writtenPosition_) > teleportToleranceMeters) {
            const glm::vec3 at = pos - glm::vec3(0.0f, agent.baseOffset, 0.0f);
            if (nav_->warpAgent(agent.id_, at) == detail::NavError::None) {
                // A warp drops the path, so an agent still pursuing a destination asks for it
                // again from its new position.
                if (agent.wantsPath_) nav_->setDestination(agent.id_, agent.requested_);
            } else {
                log().warn("navigation: agent {} moved off the mesh; put back where it stood",
                           agent.gameObject().path());
            }
        }
        // As the dot product is the cosine of half the angle, this limit ignores turns below about
        // 0.16 degrees.
        if (std::abs(glm::dot(t.rotation(), agent.writtenRotation_)) < 0.999999f)
            nav_->setFacing(agent.id_, t.rotation());
        agent.writtenVersion_ = t.version();
    }
    const detail::NavAgentParams p = paramsOf(agent);
    if (nav_->agentParams(agent.id_) != p) nav_->setAgentParams(agent.id_, p);
    nav_->setStopped(agent.id_, agent.isStopped);
}

// Copies the simulated state into the agent's public fields and, if asked, into its transform. An
// unknown id leaves everything as it was.
void NavMeshSystem::readBack(NavMeshAgent& agent, bool writeTransform) {
    const std::optional<detail::NavAgentState> s = nav_->agentState(agent.id_);
    if (!s) return;
    agent.isOnNavMesh = true;
    agent.velocity = s->velocity;
    agent.destination = s->destination;
    agent.remainingDistance = s->remainingDistance;
    agent.pathPending = s->pathPending;
    agent.hasPath = s->hasPath;
    agent.isPathPartial = s->isPathPartial;
    // Turns false once the agent has arrived or lost its path, so a later mesh rebuild does not
    // send it off again.
    agent.wantsPath_ = s->pathPending || s->hasPath;
    if (!writeTransform) return;
    Transform& t = agent.transform();
    const glm::vec3 pos = s->position + glm::vec3(0.0f, agent.baseOffset, 0.0f);
    // writtenRotation_ holds what the transform really has, so turns too small to write add up
    // until together they pass the limit.
    const bool turn = agent.updateRotation && std::abs(glm::dot(s->rotation, agent.writtenRotation_)) < 0.999999f;
    if (pos == agent.writtenPosition_ && !turn && t.version() == agent.writtenVersion_) return;
    if (turn)
        t.setPositionAndRotation(pos, s->rotation);
    else
        t.setPosition(pos);
    // Read from the transform after the write rather than copied from the inputs, so the next
    // comparison uses the values and version it actually holds.
    agent.writtenPosition_ = t.position();
    agent.writtenRotation_ = t.rotation();
    agent.writtenVersion_ = t.version();
}

void NavMeshSystem::frameUpdate(float unscaledDt) {
    // Obstacles come first so that their changed tiles are rebuilt by ensureBuilt before agents
    // move. They settle on unscaled time and so also while the game is paused, whereas update uses
    // the scaled time.
    trackObstacles(unscaledDt);
    ensureBuilt();
    if (!nav_) return;
    agentWalk_ = agents_;
    for (NavMeshAgent* a : agentWalk_) {
        if (a->id_ == detail::NavAgentId::None && !place(*a)) continue;
        sendToMesh(*a);
    }
    nav_->update(world_.time().deltaTime());
    for (NavMeshAgent* a : agentWalk_)
        if (a->id_ != detail::NavAgentId::None) readBack(*a, true);
}

std::optional<glm::vec3> NavMeshSystem::nearestWalkable(glm::vec3 point, float radius) {
    ensureBuilt();
    if (!nav_) return std::nullopt;
    return nav_->nearestWalkable(point, radius);
}

namespace {

constexpr float pathCellMeters = 0.5f;   // grid of the path search
constexpr int pathMaxCellsPerSide = 512; // larger floors search on a coarser grid
constexpr float pathSnapMeters = 2.0f;   // how far off the mesh an end of a path may lie
constexpr float lineStepMeters = 0.2f;   // spacing of the points checked along a straight leg
constexpr float lineToleranceMeters = 0.1f;

} // namespace

bool NavMeshSystem::isLineWalkable(glm::vec3 a, glm::vec3 b) {
    ensureBuilt();
    if (!nav_) return false;
    const float length = glm::length(glm::vec2(b.x - a.x, b.z - a.z));
    // A horizontal length of 1.05 m gives 6 steps, so 7 points 0.175 m apart. The minimum of 1
    // avoids dividing by zero and still checks both ends of a vertical line.
    const int steps = std::max(1, static_cast<int>(std::ceil(length / lineStepMeters)));
    // Consecutive points mostly lie over the same polygon; the hint answers for those without a search.
    for (int i = 0; i <= steps; ++i) {
        const glm::vec3 p = glm::mix(a, b, static_cast<float>(i) / static_cast<float>(steps));
        if (!nav_->hasWalkableNear(p, lineToleranceMeters, lineHint_)) return false;
    }
    return true;
}

std::vector<glm::vec3> NavMeshSystem::findPath(glm::vec3 from, glm::vec3 to) {
    std::vector<glm::vec3> corners;
    ensureBuilt();
    if (!nav_ || surfaces_.empty()) return corners;
    const std::optional<glm::vec3> start = nav_->nearestWalkable(from, pathSnapMeters);
    const std::optional<glm::vec3> end = nav_->nearestWalkable(to, pathSnapMeters);
    if (!start || !end) return corners;
    corners.push_back(*start);
    if (glm::length(*end - *start) < 1e-3f) return corners;
    // Open ground needs no grid search: the straight line is already the shortest path.
    if (isLineWalkable(*start, *end)) {
        corners.push_back(*end);
        return corners;
    }

    // The grid covers the floors' extent from above.
    glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const NavMeshSurface* s : surfaces_) {
        const detail::NavBox box = surfaceBox(*s);
        const glm::mat3 axes = glm::mat3_cast(box.rotation);
        // Half the extent of the turned box along each world axis. Half extents (4, 0, 1) turned
        // 45 degrees about y reach 0.707 * 4 + 0.707 * 1 = 3.54 m in x. In lo and hi the y member
        // holds world z.
        const glm::vec3 reach = glm::abs(axes[0]) * box.halfExtents.x + glm::abs(axes[1]) * box.halfExtents.y +
                                glm::abs(axes[2]) * box.halfExtents.z;
        lo = glm::min(lo, glm::vec2(box.center.x - reach.x, box.center.z - reach.z));
        hi = glm::max(hi, glm::vec2(box.center.x + reach.x, box.center.z + reach.z));
    }
    // A floor 100 m wide keeps 0.5 m cells; one 400 m wide gets 400 / 512 = 0.78 m, which bounds
    // the grid's memory and the search.
    const float cell = std::max(pathCellMeters, std::max(hi.x - lo.x, hi.y - lo.y) / pathMaxCellsPerSide);
    const int nx = std::max(1, static_cast<int>(std::ceil((hi.x - lo.x) / cell)));
    const int nz = std::max(1, static_cast<int>(std::ceil((hi.y - lo.y) / cell)));
    auto cellOf = [&](glm::vec3 p) {
        // Clamped because a point on the far edge, or slightly outside the floors, would otherwise
        // index past the grid.
        const int x = std::clamp(static_cast<int>((p.x - lo.x) / cell), 0, nx - 1);
        const int z = std::clamp(static_cast<int>((p.z - lo.y) / cell), 0, nz - 1);
        return x + z * nx;
    };
    const int first = cellOf(*start), last = cellOf(*end);

    // Walkability and heights are found on demand, and kept for the next search while they hold: most
    // searches touch a small part of the grid, and the next one much the same part.
    const std::size_t cells = static_cast<std::size_t>(nx) * static_cast<std::size_t>(nz);
    PathGrid& grid = pathGrid_;
    // The start's height is part of the key because cells are probed at that height; a search from
    // another level must read them afresh.
    if (grid.meshGeneration != meshGeneration_ || grid.meshVersion != nav_->meshVersion() || grid.lo != lo ||
        grid.cell != cell || grid.nx != nx || grid.nz != nz || grid.y != start->y) {
        grid.meshGeneration = meshGeneration_;
        grid.meshVersion = nav_->meshVersion();
        grid.lo = lo;
        grid.cell = cell;
        grid.nx = nx;
        grid.nz = nz;
        grid.y = start->y;
        grid.walkable.assign(cells, -1);
        grid.height.assign(cells, start->y);
    }
    std::vector<std::int8_t>& walkable = grid.walkable;
    std::vector<float>& height = grid.height;
    auto isWalkable = [&](int c) {
        if (walkable[c] < 0) {
            const glm::vec3 center(lo.x + (static_cast<float>(c % nx) + 0.5f) * cell, start->y,
                                   lo.y + (static_cast<float>(c / nx) + 0.5f) * cell);
            // Strictly on the mesh, so that the looser line test between neighbouring cells holds.
            const std::optional<glm::vec3> q = nav_->nearestWalkable(center, lineToleranceMeters);
            // The nearest point must lie within 1 cm of the cell centre horizontally, so a centre
            // just beside the mesh does not count.
            walkable[c] = q && glm::length(glm::vec2(q->x - center.x, q->z - center.z)) < 0.01f ? 1 : 0;
            if (q) height[c] = q->y;
        }
        // The start and end are on the mesh even if their cells' centres are not. The exception is
        // not stored, since it holds for this search only.
        return walkable[c] == 1 || c == first || c == last;
    };

    // A* with octile distances; diagonal moves only where both side cells are walkable.
    std::vector<float>& cost = grid.cost;
    std::vector<int>& cameFrom = grid.cameFrom;
    cost.assign(cells, std::numeric_limits<float>::max());
    cameFrom.assign(cells, -1);
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    const int lastX = last % nx, lastZ = last / nx;
    auto estimate = [&](int c) {
        const float dx = static_cast<float>(std::abs(c % nx - lastX)),
                    dz = static_cast<float>(std::abs(c / nx - lastZ));
        // Three cells across and one along at 0.5 m give (3 + 0.414) * 0.5 = 1.71 m. It never
        // exceeds the real cost of the grid moves, so the first time the goal is popped its path
        // is the shortest on the grid.
        return (std::max(dx, dz) + 0.41421356f * std::min(dx, dz)) * cell;
    };
    cost[first] = 0.0f;
    open.push({estimate(first), first});
    bool found = false;
    while (!open.empty()) {
        const auto [f, c] = open.top();
        open.pop();
        if (c == last) {
            found = true;
            break;
        }
        // The queue cannot lower an entry's priority, so a cheaper route pushes a second one. f
        // minus the estimate is the cost at push time; if it is above the current cost, the cell
        // was already improved. The small margin absorbs rounding.
        if (f - estimate(c) > cost[c] + 1e-4f) continue; // a stale entry
        const int cx = c % nx, cz = c / nx;
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dz == 0) continue;
                const int x = cx + dx, z = cz + dz;
                if (x < 0 || z < 0 || x >= nx || z >= nz) continue;
                const int n = x + z * nx;
                if (!isWalkable(n)) continue;
                // Without this test a diagonal step could cut across the corner of an obstacle.
                if (dx != 0 && dz != 0 && (!isWalkable(cx + dx + cz * nx) || !isWalkable(cx + (cz + dz) * nx)))
                    continue;
                const float step = (dx != 0 && dz != 0 ? 1.41421356f : 1.0f) * cell;
                if (cost[c] + step >= cost[n]) continue;
                cost[n] = cost[c] + step;
                cameFrom[n] = c;
                open.push({cost[n] + estimate(n), n});
            }
        }
    }
    if (!found) {
        // Drops the start pushed earlier; a single point would tell the caller that both ends are
        // the same spot.
        corners.clear();
        return corners;
    }

    std::vector<glm::vec3> points;
    points.push_back(*end);
    // Walks back from the goal, using the exact start and end in place of their cell centres. If
    // both share a cell, cameFrom is -1 and only those two points remain.
    for (int c = cameFrom[last]; c >= 0 && c != first; c = cameFrom[c])
        points.push_back({lo.x + (static_cast<float>(c % nx) + 0.5f) * cell, height[c],
                          lo.y + (static_cast<float>(c / nx) + 0.5f) * cell});
    points.push_back(*start);
    std::reverse(points.begin(), points.end());

    // Pulled straight: from each corner, on along the cells while the line from the corner stays walkable.
    std::size_t anchor = 0;
    while (anchor + 1 < points.size()) {
        // The next point is taken without a line test, so each round advances. If the lines from
        // point 0 reach points 2 and 3 but not 4, point 3 becomes the corner and the next anchor.
        // The start is already in corners.
        std::size_t next = anchor + 1;
        while (next + 1 < points.size() && isLineWalkable(points[anchor], points[next + 1])) ++next;
        corners.push_back(points[next]);
        anchor = next;
    }
    return corners;
}

} // namespace bw::platform
