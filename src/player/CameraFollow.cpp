/*
 * Computes where a follow camera should stand and moves it there a step at a time. The centre of
 * the targets goes into followGoal, and that goal into smoothDamp, whose velocity the caller must
 * keep between steps. Nothing is stored here.
 */
#include "player/CameraFollow.h"

#include <algorithm>
#include <cmath>

namespace bw {

glm::vec3 targetsCentre(const std::vector<glm::vec3>& positions) {
    if (positions.empty()) return glm::vec3(0.0f);
    if (positions.size() == 1) return positions.front();
    glm::vec3 lo = positions.front();
    glm::vec3 hi = positions.front();
    for (const glm::vec3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return (lo + hi) * 0.5f;
}

glm::vec3 followGoal(glm::vec3 centre, glm::vec3 offset, bool keepX) {
    glm::vec3 g(centre.x + offset.x, offset.y, centre.z + offset.z);
    if (keepX) g.x = offset.x;
    return g;
}

glm::vec3 smoothDamp(glm::vec3 current, glm::vec3 goal, glm::vec3& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x) without calling it: smoothTime 0.5 and dt 0.1 give omega 4, x 0.4 and k
    // about 0.67.
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const glm::vec3 d = current - goal;
    const glm::vec3 tmp = (velocity + omega * d) * dt;
    velocity = (velocity - omega * tmp) * k;
    glm::vec3 next = goal + (d + tmp) * k;
    // A positive dot product means next lies beyond the goal as seen from current.
    if (glm::dot(goal - current, next - goal) > 0.0f) {
        next = goal;
        velocity = glm::vec3(0.0f);
    }
    return next;
}

float cameraYawDegrees(glm::vec3 forward) {
    const glm::vec3 f(forward.x, 0.0f, forward.z);
    const glm::vec3 axis(0.0f, 0.0f, 1.0f);
    const float lengths = glm::dot(f, f) * glm::dot(axis, axis);
    if (lengths < 1e-15f) return 0.0f;
    // Rounding can push the quotient just past 1, where acos gives NaN.
    const float cosine = std::clamp(glm::dot(f, axis) / std::sqrt(lengths), -1.0f, 1.0f);
    const float angle = glm::degrees(std::acos(cosine));
    // With the engine's rotation about +y, a positive yaw turns +z towards +x: the sign of up . (z x f).
    const float sign = glm::dot(glm::vec3(0.0f, 1.0f, 0.0f), glm::cross(axis, f)) >= 0.0f ? 1.0f : -1.0f;
    return angle * sign;
}

} // namespace bw
