#pragma once
// The follow camera's arithmetic: the centre of its targets, its goal, and the critically damped
// smoothing that moves it there. Plain functions, shared by the camera component and its tests.

#include <glm/glm.hpp>

#include <vector>

namespace bw {

/// One target: its position; more: the centre of the axis-aligned box around all of them. Empty: (0, 0, 0).
glm::vec3 targetsCentre(const std::vector<glm::vec3>& positions);
/// Where the camera wants to be: x and z follow the centre, the height stays `offset.y`; a map camera
/// also keeps its x.
glm::vec3 followGoal(glm::vec3 centre, glm::vec3 offset, bool keepX);
/// One step of the critically damped spring towards `goal` (no speed limit). Updates `velocity`; never
/// overshoots: when the step would pass the goal it lands on it with zero velocity.
glm::vec3 smoothDamp(glm::vec3 current, glm::vec3 goal, glm::vec3& velocity, float smoothTime, float dt);
/// The yaw in degrees of a camera looking along `forward`: rotating (0, 0, 1) about the up axis by this
/// angle gives the flattened forward direction. 0 when the direction is (nearly) vertical.
float cameraYawDegrees(glm::vec3 forward);

} // namespace bw
