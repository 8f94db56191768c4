#pragma once
// Turns its object about its own axes at a constant rate: eulerAngles x speed degrees per second.

#include "platform/Component.h"

#include <glm/glm.hpp>

namespace bw {

class Rotate final : public platform::Component {
public:
    float speed = 1.0f;
    glm::vec3 eulerAngles{0.0f}; // degrees per second at speed 1

    void update() override;
};

} // namespace bw
