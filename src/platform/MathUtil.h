#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace bw::platform {

// World axes follow the original game's convention: x right, y up, z forward (left-handed).
// Quaternion arithmetic does not care about handedness; only the renderer's view does.
inline constexpr glm::vec3 vecForward{0.0f, 0.0f, 1.0f};
inline constexpr glm::vec3 vecRight{1.0f, 0.0f, 0.0f};
inline constexpr glm::vec3 vecUp{0.0f, 1.0f, 0.0f};
inline constexpr glm::quat quatIdentity{1.0f, 0.0f, 0.0f, 0.0f};

/// Sum and product of 32-bit integers held at the type's limits instead of overflowing: stored counts
/// and amounts are read as the store holds them, however large.
constexpr std::int32_t saturated(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}
constexpr std::int32_t addSaturated(std::int32_t a, std::int32_t b) {
    return saturated(std::int64_t{a} + b);
}
constexpr std::int32_t mulSaturated(std::int32_t a, std::int32_t b) {
    return saturated(std::int64_t{a} * b);
}

/// Rotation from Euler angles in degrees, applied z first, then x, then y (the authoring convention).
glm::quat quatFromEuler(glm::vec3 degrees);
/// Euler angles in degrees, each in [0, 360), of a rotation built as quatFromEuler builds it.
glm::vec3 eulerFromQuat(glm::quat q);
/// Rotation whose forward (+z) points along `forward` and whose up is as close to `up` as possible.
glm::quat quatLookRotation(glm::vec3 forward, glm::vec3 up = vecUp);
/// Rotates `from` towards `to` by at most `maxDegrees`.
glm::quat quatRotateTowards(glm::quat from, glm::quat to, float maxDegrees);
/// Angle in degrees between two rotations.
float quatAngle(glm::quat a, glm::quat b);
/// Moves `current` towards `target` by at most `maxDelta`.
glm::vec3 moveTowards(glm::vec3 current, glm::vec3 target, float maxDelta);
float moveTowards(float current, float target, float maxDelta);
float clamp01(float v);
float lerpUnclamped(float a, float b, float t);
/// Smallest signed difference between two angles in degrees, in (-180, 180].
float deltaAngle(float current, float target);

} // namespace bw::platform
