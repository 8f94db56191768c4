#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace bw::platform {

// World axes follow the original game's convention: x right, y up, z forward (left-handed).
// Quaternion arithmetic does not care about handedness; only the renderer's view does.
inline constexpr glm::vec3 vecForward{0.0f, 0.0f, 1.0f};
inline constexpr glm::vec3 vecRight{1.0f, 0.0f, 0.0f};
inline constexpr glm::vec3 vecUp{0.0f, 1.0f, 0.0f};
inline constexpr glm::quat quatIdentity{1.0f, 0.0f, 0.0f, 0.0f};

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
