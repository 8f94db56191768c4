/*
 * Builds the matrices of an orthographic camera and converts points between the world and drawable
 * pixels. fromCamera fills in the struct, and the conversions read its viewProjection, viewport
 * size and directions. screenToGround starts at screenToWorld's point and follows forward, as view
 * rays are parallel in this projection.
 */
#include "render/ViewProjection.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace bw::render {

ViewProjection ViewProjection::fromCamera(const RenderCamera& camera, int width, int height) {
    ViewProjection vp;
    // A size of zero or less becomes 1, which keeps the divisions by it finite.
    vp.viewportWidth = static_cast<float>(std::max(1, width));
    vp.viewportHeight = static_cast<float>(std::max(1, height));
    const float aspect = camera.aspect > 0.0f ? camera.aspect : vp.viewportWidth / vp.viewportHeight;
    const glm::quat q = glm::normalize(camera.rotation);
    vp.position = camera.position;
    vp.right = q * glm::vec3(1.0f, 0.0f, 0.0f);
    vp.up = q * glm::vec3(0.0f, 1.0f, 0.0f);
    vp.forward = q * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::mat4 cameraToWorld = glm::translate(glm::mat4(1.0f), camera.position) * glm::mat4_cast(q);
    // The world is left-handed and the camera looks along +z; GL's eye space looks along -z.
    const glm::mat4 flipZ = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f));
    vp.view = flipZ * glm::inverse(cameraToWorld);
    const float h = camera.orthographicSize, w = h * aspect;
    vp.projection = glm::ortho(-w, w, -h, h, camera.nearPlane, camera.farPlane);
    vp.viewProjection = vp.projection * vp.view;
    // orthographicSize is half the visible height: with h = 9 and 720 pixels, a pixel covers 18 /
    // 720 = 0.025 units.
    vp.pixelWorldSize = 2.0f * h / vp.viewportHeight;
    return vp;
}

glm::vec3 ViewProjection::worldToScreen(glm::vec3 world) const {
    const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * viewportWidth, (0.5f - ndc.y * 0.5f) * viewportHeight,
            glm::dot(world - position, forward)};
}

glm::vec3 ViewProjection::screenToWorld(glm::vec2 pixel) const {
    // Pixel (0, 0) maps to (-1, 1) because y is flipped; z = -1 selects the near plane.
    const glm::vec4 ndc(pixel.x / viewportWidth * 2.0f - 1.0f, 1.0f - pixel.y / viewportHeight * 2.0f, -1.0f, 1.0f);
    const glm::vec4 w = glm::inverse(viewProjection) * ndc;
    return glm::vec3(w) / w.w;
}

glm::vec3 ViewProjection::screenToGround(glm::vec2 pixel, float height) const {
    const glm::vec3 origin = screenToWorld(pixel);
    // A ray almost parallel to the plane has no usable crossing, so the near-plane point is
    // returned unchanged.
    if (std::abs(forward.y) < 1e-6f) return origin;
    const float t = (height - origin.y) / forward.y;
    return origin + forward * t;
}

} // namespace bw::render
