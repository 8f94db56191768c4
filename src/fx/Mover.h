#pragma once
// Moves its object back and forth between two local positions on the enabled axes, waiting at each end;
// machines switch it on while they work (a press, a drill, saw guides). Field names are part of the scene
// format (tagetX, tagetY, tagetZ are spelled so); keep them.

#include "platform/Component.h"

#include <glm/glm.hpp>

namespace bw {

class Mover final : public platform::Component {
public:
    glm::vec3 targetPos{0.0f};   // the first target, local
    glm::vec3 targetPos_2{0.0f}; // the second target, local
    bool IsPushing = false;      // heading for targetPos; starts false, so the first move goes to targetPos_2
    float tagetX = 0.0f, targetX_2 = 0.0f;
    float tagetY = 0.0f, tagetY_2 = 0.0f;
    float tagetZ = 0.0f, tagetZ_2 = 0.0f;
    float waitTime = 0.0f;
    float currentWaitingTime = 0.0f;
    float pushSpeed = 1.0f;   // units per second toward targetPos
    float unPushSpeed = 1.0f; // units per second toward targetPos_2
    float startDelay = 0.0f;
    bool UpAndDown = false;
    bool LeftAndRight = false;
    bool Forward = false;

    void onEnable() override;
    void update() override;
};

} // namespace bw
