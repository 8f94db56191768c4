#pragma once
// A pulse: while enabled the local scale swings between (2 - targetScale) and targetScale times the scale
// it had when enabled, effectSpeed halves per second. Its owner stops it by disabling it and resetting the
// scale. Field names are part of the scene format (orignalScale is spelled so); keep them.

#include "platform/Component.h"

#include <glm/glm.hpp>

namespace bw {

class BiggerAndSmaller final : public platform::Component {
public:
    float effectSpeed = 2.0f;
    float targetScale = 1.05f;
    glm::vec3 orignalScale{1.0f};
    glm::vec3 bigScale{1.0f};
    glm::vec3 smallScale{1.0f};

    void onEnable() override;

private:
    platform::Routine pulse();
};

} // namespace bw
