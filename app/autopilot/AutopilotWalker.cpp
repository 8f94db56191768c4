#include "app/autopilot/AutopilotWalker.h"

#include "app/autopilot/AutopilotLog.h"
#include "platform/MathUtil.h"
#include "platform/NavMeshSystem.h"
#include "player/Player.h"

#include <algorithm>
#include <cmath>

namespace bw::app {

namespace {

constexpr float leaveMeters = 0.8f;    // pushed farther than this off the spot, it walks back
constexpr float cornerMeters = 0.3f;   // a path corner this close is passed
constexpr float slowDownMeters = 1.0f; // the stick eases off over the last metre
constexpr float minDeflection = 0.35f; // well above the player's dead zone
constexpr float replanSeconds = 1.0f;  // a walking path is planned again this often
constexpr float stuckSeconds = 2.0f;   // walking this long without getting 0.3 m nearer is stuck
constexpr float stuckProgressMeters = 0.3f;
constexpr float nudgeSeconds = 0.5f; // a stuck walk sidesteps this long

// The joystick axes that walk the player along `direction` (world, horizontal) for a camera of yaw
// `cameraAngleDegrees`: the player turns its axes (h, v) by the yaw, so the autopilot turns back.
glm::vec2 axesFor(glm::vec3 direction, float cameraAngleDegrees, float deflection) {
    const glm::quat yaw = platform::quatFromEuler({0.0f, cameraAngleDegrees, 0.0f});
    const glm::vec3 local = glm::inverse(yaw) * glm::vec3(direction.x, 0.0f, direction.z);
    glm::vec2 axes(local.x, local.z);
    const float length = glm::length(axes);
    if (length < 1e-5f) return glm::vec2(0.0f);
    return glm::clamp(axes / length * deflection, glm::vec2(-1.0f), glm::vec2(1.0f));
}

} // namespace

void AutopilotWalker::restart(glm::vec3 at, glm::vec3 spot) {
    path_.clear();
    pathTime_ = -1.0;
    hasStandAt_ = false;
    bestDistance_ = AutopilotContext::flatDistance(at, spot);
    bestTime_ = now();
}

void AutopilotWalker::plan(glm::vec3 at, AutopilotMemory& memory) {
    path_.clear();
    corner_ = 0;
    pathTime_ = now();
    platform::NavMeshSystem& nav = world_.system<platform::NavMeshSystem>();
    if (!nav.isBuilt()) {
        path_.push_back(memory.current.spot); // no mesh: straight at it
        return;
    }
    path_ = nav.findPath(at, memory.current.spot);
    if (path_.empty()) {
        if (memory.current.target.exists()) memory.shunned.emplace_back(memory.current.target, now() + shunSeconds);
        log_.note(std::string("no path for ") + autopilotGoalName(memory.current.goal) + "; left alone for a while");
        memory.current = Choice{};
        return;
    }
    // The path ends at the spot snapped onto the mesh: a spot inside a machine's footprint or on a table is
    // reached as near as the floor allows, and standing there counts as being there.
    standAt_ = path_.back();
    hasStandAt_ = true;
}

glm::vec2 AutopilotWalker::steer(const Player& p, AutopilotMemory& memory) {
    const glm::vec3 at = p.transform().position();
    float toSpot = AutopilotContext::flatDistance(at, memory.current.spot);
    if (hasStandAt_) toSpot = std::min(toSpot, AutopilotContext::flatDistance(at, standAt_));
    const bool isThere = toSpot <= arriveMeters || (toSpot <= leaveMeters && path_.empty() && pathTime_ >= 0.0);
    if (isThere) {
        path_.clear();
        pathTime_ = 0.0; // arrived: walk again only when pushed off the spot
        return glm::vec2(0.0f);
    }
    if (path_.empty() || now() - pathTime_ >= replanSeconds) plan(at, memory);
    if (path_.empty()) return glm::vec2(0.0f);

    if (toSpot < bestDistance_ - stuckProgressMeters) {
        bestDistance_ = toSpot;
        bestTime_ = now();
    } else if (now() - bestTime_ > stuckSeconds) {
        // Something in the way (a customer, a pile's body): sidestep a moment, then plan again.
        std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
        const float a = angle(random_);
        nudge_ = glm::vec3(std::cos(a), 0.0f, std::sin(a));
        nudgeUntil_ = now() + nudgeSeconds;
        bestTime_ = now();
        bestDistance_ = toSpot;
        pathTime_ = -1.0;
        log_.note("stuck; sidestepping");
    }
    if (now() < nudgeUntil_) return axesFor(nudge_, p.cameraAngle, 1.0f);

    while (corner_ + 1 < path_.size() && AutopilotContext::flatDistance(at, path_[corner_]) <= cornerMeters) ++corner_;
    const glm::vec3 towards = path_[corner_] - at;
    const float deflection = std::clamp(toSpot / slowDownMeters, minDeflection, 1.0f);
    return axesFor(towards, p.cameraAngle, deflection);
}

} // namespace bw::app
