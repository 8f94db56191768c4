#pragma once
// Scrolls a texture of its object's mesh renderer (a running belt): after every frame's updates the UV
// offset grows by uvAnimationRate per second and is handed to the renderer's material `materialIndex`.

#include "platform/Component.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>

namespace bw {

class ScrollingTexture final : public platform::Component {
public:
    std::int32_t materialIndex = 0;
    glm::vec2 uvAnimationRate{1.0f, 0.0f};
    std::string textureName = "_MainTex"; // the material's main texture property
    glm::vec2 uvOffset{0.0f, 0.0f};

    void lateUpdate() override;
};

} // namespace bw
