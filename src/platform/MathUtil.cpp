/*
 * Converts between Euler angles, directions and quaternions, and steps values towards a target
 * without overshooting. The stepping functions return the target itself once it is within reach,
 * so repeated calls with a positive step settle on it exactly. Quaternions built here are
 * normalized before they are returned.
 */
#include "platform/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace bw::platform {

glm::quat quatFromEuler(glm::vec3 degrees) {
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat qx = glm::angleAxis(r.x, vecRight);
    const glm::quat qy = glm::angleAxis(r.y, vecUp);
    const glm::quat qz = glm::angleAxis(r.z, vecForward);
    return glm::normalize(qy * qx * qz);
}

glm::vec3 eulerFromQuat(glm::quat q) {
    q = glm::normalize(q);
    // For q = qy * qx * qz: the rotated forward gives yaw and pitch, the rotated up gives roll.
    const float sinX = std::clamp(2.0f * (q.w * q.x - q.y * q.z), -1.0f, 1.0f);
    float x, y, z;
    // Beyond about 89.2 degrees of pitch, yaw and roll turn about nearly the same axis, so roll is
    // set to 0 and yaw takes the whole turn.
    if (std::abs(sinX) > 0.9999f) {
        x = std::copysign(glm::half_pi<float>(), sinX);
        y = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
        z = 0.0f;
    } else {
        x = std::asin(sinX);
        y = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        z = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    }
    glm::vec3 d = glm::degrees(glm::vec3{x, y, z});
    for (int i = 0; i < 3; ++i) {
        d[i] = std::fmod(d[i], 360.0f);
        if (d[i] < 0.0f) d[i] += 360.0f;
        // A tiny negative angle such as -0.0001 has just become about 359.9999; snapping it to 0
        // keeps the result below 360.
        if (d[i] >= 359.9995f) d[i] = 0.0f;
    }
    return d;
}

glm::quat quatLookRotation(glm::vec3 forward, glm::vec3 up) {
    const float len = glm::length(forward);
    if (len < 1e-6f) return quatIdentity;
    const glm::vec3 f = forward / len;
    glm::vec3 r = glm::cross(up, f);
    // No sideways axis comes from an `up` parallel to `forward`. Looking straight up with the
    // default `up`, f.y is 1, so vecRight steps in.
    if (glm::length(r) < 1e-6f) {
        r = glm::cross(std::abs(f.y) < 0.99f ? vecUp : vecRight, f);
    }
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    glm::mat3 m;
    m[0] = r;
    m[1] = u;
    m[2] = f;
    return glm::normalize(glm::quat_cast(m));
}

float quatAngle(glm::quat a, glm::quat b) {
    // q and -q are the same rotation, hence the abs; the cap keeps rounding from pushing acos out
    // of its domain.
    const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    // Angles under roughly 0.16 degrees count as 0, which makes quatRotateTowards finish on `to`.
    return d > 0.999999f ? 0.0f : glm::degrees(2.0f * std::acos(d));
}

glm::quat quatRotateTowards(glm::quat from, glm::quat to, float maxDegrees) {
    const float angle = quatAngle(from, to);
    if (angle <= 0.0f) return to;
    const float t = std::min(1.0f, maxDegrees / angle);
    return glm::normalize(glm::slerp(from, to, t));
}

glm::vec3 moveTowards(glm::vec3 current, glm::vec3 target, float maxDelta) {
    const glm::vec3 d = target - current;
    const float dist = glm::length(d);
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + d / dist * maxDelta;
}

float moveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + std::copysign(maxDelta, target - current);
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

float lerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}

float deltaAngle(float current, float target) {
    // From 350 to 10 the raw difference is -340, which becomes 20; exactly -180 becomes 180.
    float d = std::fmod(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

} // namespace bw::platform
