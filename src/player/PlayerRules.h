#pragma once
// The player controller's rules as plain functions: steering relative to the camera, the animation
// triggers of each status change, and the walk correction while standing. The Player component applies
// them to its body and animation controller.

#include "core/GameTypes.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <optional>
#include <string_view>
#include <vector>

namespace bw {

inline constexpr float joystickDeadZone = 0.1f;        // deflections up to this count as standing
inline constexpr float turnDegreesPerSecond = 1400.0f; // how fast the character turns to its heading
inline constexpr float dustStartDeflection = 0.75f;    // the dust starts above this deflection

/// The walking direction for joystick axes (h, v), turned by the camera's yaw; its length is the deflection.
glm::vec3 steeringDirection(float horizontal, float vertical, float cameraAngleDegrees);
/// The character's rotation after one step of turning towards `direction` (at most `maxDegrees`).
glm::quat turnTowards(glm::quat current, glm::vec3 direction, float maxDegrees);

/// One change of an animation trigger.
struct TriggerChange {
    bool set = true; // false: reset
    std::string_view name;
    bool operator==(const TriggerChange&) const = default;
};

/// What the animation controller needs when the status becomes `next`, in order. `current` is the
/// controller's current state name. The liftfork and the trolley use no triggers for the status.
std::vector<TriggerChange> statusTriggers(PlayerStatus next, PlayerStatus previous, PlayerOutlook outlook,
                                          bool isBackHolding, std::string_view current);

/// On foot while standing: the "WalkingSpeed" value that stops a walk animation left running under a
/// standing status, or nothing when it is right as it is.
std::optional<float> standingWalkCorrection(PlayerStatus status, float walkingSpeed, std::string_view current);

} // namespace bw
