#pragma once
// One fish of a pool: swims slowly around its home spot while the pool produces, and grows into view or
// shrinks away (stopping where it is) when the pool starts or stops. Invisible until the pool first starts.

#include "platform/Component.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

namespace bw {

class FishMovement final : public platform::Component {
public:
    glm::vec3 startPos{0.0f};
    glm::vec3 targetPos{0.0f};
    float moveSpeed = 0.0f;
    float radius = 0.25f;
    glm::vec3 orignalScale{0.4f, 0.165f, 0.2f}; // spelling is part of the scene format; keep it
    bool isDisappear = false;

    void Appear();
    void Disappear();
    void GetNewPos();

    void start() override;
    void update() override;

private:
    platform::Routine scaleTo(glm::vec3 from, glm::vec3 to);

    bool appeared_ = false;
};

} // namespace bw
