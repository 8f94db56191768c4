#pragma once

#include "render/RenderList.h"

#include <glm/glm.hpp>

namespace bw::render {

// The matrices of one camera over one viewport, plus the conversions between world and screen that
// layout, picking and billboards need. Screen positions are drawable pixels, origin top-left, y down.
struct ViewProjection {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 viewProjection{1.0f};
    glm::vec3 position{0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f}; // world direction of the screen's +x
    glm::vec3 up{0.0f, 1.0f, 0.0f};    // world direction of the screen's up
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    float viewportWidth = 1.0f;
    float viewportHeight = 1.0f;
    float pixelWorldSize = 1.0f; // world units per pixel

    static ViewProjection fromCamera(const RenderCamera& camera, int viewportWidth, int viewportHeight);
    /// Pixel position of a world point; z is the distance along the view direction.
    glm::vec3 worldToScreen(glm::vec3 world) const;
    /// The world point on the near plane under a pixel; the ray from it runs along `forward`.
    glm::vec3 screenToWorld(glm::vec2 pixel) const;
    /// Where the ray under a pixel meets the horizontal plane y = `height`.
    glm::vec3 screenToGround(glm::vec2 pixel, float height = 0.0f) const;
};

} // namespace bw::render
