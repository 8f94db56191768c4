/*
 * Works out headings, turns and animation changes from the arguments alone, so nothing is
 * remembered between calls and the caller must pass in the controller's present state each time.
 */
#include "player/PlayerRules.h"

#include "platform/MathUtil.h"

namespace bw {

// At a camera yaw of 90 a stick pushed fully forward, (0, 1), becomes the direction (1, 0, 0).
glm::vec3 steeringDirection(float horizontal, float vertical, float cameraAngleDegrees) {
    const glm::quat yaw = platform::quatFromEuler({0.0f, cameraAngleDegrees, 0.0f});
    return yaw * glm::vec3(horizontal, 0.0f, vertical);
}

glm::quat turnTowards(glm::quat current, glm::vec3 direction, float maxDegrees) {
    const glm::quat target = platform::quatLookRotation(direction);
    // With maxDegrees 28, a heading 20 degrees away is returned exactly, while one 90 degrees away
    // is approached by 28.
    if (platform::quatAngle(current, target) <= maxDegrees) return target;
    return platform::quatRotateTowards(current, target, maxDegrees);
}

std::vector<TriggerChange> statusTriggers(PlayerStatus next, PlayerStatus previous, PlayerOutlook outlook,
                                          bool isBackHolding, std::string_view current) {
    if (outlook == PlayerOutlook::Car || outlook == PlayerOutlook::Trolley) return {};
    const bool scooter = outlook == PlayerOutlook::Scooter;
    switch (next) {
    case PlayerStatus::Idle:
        return {{false, "Walking"}, {false, "Holding_Scooter"}, {true, "Idle"}};
    case PlayerStatus::Moving:
        if (scooter) return {{false, "Walking"}, {true, "Idle"}};
        return {{false, "Idle"}, {true, "Walking"}};
    case PlayerStatus::Holding_Idle:
        if (isBackHolding) return {{true, "Idle"}};
        return {{true, scooter ? "Holding_Scooter" : "Holding"}};
    case PlayerStatus::Holding_Moving:
        if (scooter) return {{true, isBackHolding ? "Idle" : "Holding_Scooter"}};
        if (isBackHolding) return {{true, "Walking"}};
        // The holding pose is already requested or running, so its trigger is not set again. The
        // state name is spelled "Holidng", the trigger "Holding".
        if (previous == PlayerStatus::Holding_Idle || current == "Holidng") return {};
        return {{true, "Holding"}};
    default:
        return {};
    }
}

// Idle status in state "Holidng" at speed 0 yields 1; once the controller reports "Idle" with that
// 1 still set, the next call yields 0.
std::optional<float> standingWalkCorrection(PlayerStatus status, float walkingSpeed, std::string_view current) {
    if (walkingSpeed > 0.0f) {
        if ((status == PlayerStatus::Idle && current == "Idle") ||
            (status == PlayerStatus::Holding_Idle && current == "Holidng"))
            return 0.0f;
        return std::nullopt;
    }
    if (status == PlayerStatus::Idle && current == "Holidng") return 1.0f;
    return std::nullopt;
}

} // namespace bw
