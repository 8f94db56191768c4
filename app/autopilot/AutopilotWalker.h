#pragma once

#include "app/autopilot/AutopilotContext.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace bw {
class Player;
}

namespace bw::app {

class AutopilotLog;

// Walks the player to the current goal's spot through the joystick: a path on the navigation mesh, planned
// again every second, steered corner by corner in the camera's frame, a seeded sidestep when stuck, and a
// still stick once there (until pushed off).
class AutopilotWalker {
public:
    static constexpr float arriveMeters = 0.35f; // standing this close to a goal's spot counts as there

    AutopilotWalker(platform::World& world, std::uint64_t seed, AutopilotLog& log)
        : world_(world), random_(seed), log_(log) {}

    // A new goal, or the goal's spot moved: the planned path, the snapped place to stand and the stuck
    // watch start afresh from `at`.
    void restart(glm::vec3 at, glm::vec3 spot);
    // A new scene or player: the path planned is stale.
    void dropPath() { path_.clear(); }
    // The joystick axes that take `p` towards the spot of `memory.current`. A spot found unreachable drops
    // the goal and leaves its target alone a while.
    glm::vec2 steer(const Player& p, AutopilotMemory& memory);

private:
    void plan(glm::vec3 at, AutopilotMemory& memory);
    double now() const { return world_.time().time(); }

    platform::World& world_;
    std::mt19937_64 random_; // the sidesteps' directions
    AutopilotLog& log_;
    std::vector<glm::vec3> path_;
    std::size_t corner_ = 0;
    glm::vec3 standAt_{0.0f}; // the current spot snapped onto the mesh, once a path was planned
    bool hasStandAt_ = false;
    double pathTime_ = -1.0;
    // Stuck detection: the best distance to the spot and when it last improved.
    float bestDistance_ = std::numeric_limits<float>::max();
    double bestTime_ = 0.0;
    double nudgeUntil_ = -1.0;
    glm::vec3 nudge_{0.0f};
};

} // namespace bw::app
