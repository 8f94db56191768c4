#pragma once
// The rare, well-paying customer the buyer zone sends to the VIP point: a plain walker with the customer's
// walking rules but no random look and no queue. Its entry walk ends at the VIP counter, where it tells the
// point it has arrived; once served or sent away it walks out towards world +z and is destroyed.

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

namespace bw::platform {
class Animator;
} // namespace bw::platform

namespace bw {

class VIPPoint;

class VIPCustomer final : public platform::Component {
public:
    platform::Handle<platform::Animator> animator;
    CustomerStatus customerStatus = CustomerStatus::Entering;
    glm::vec3 doorPos{0.0f}; // the point it entered through; it leaves through it

    void EnterFactory(glm::vec3 pointA, glm::vec3 pointB, platform::Handle<VIPPoint> Vpoint);
    void Hold();
    void Leave();
    /// Sets an animation trigger on its own controller (the VIP point's skip uses "Walking").
    void setTrigger(const char* name);

    // Callers start the walks through the operations above, so that they stop with the VIP.
    platform::Routine EnterFactoryCoro(glm::vec3 pointA, glm::vec3 pointB, platform::Handle<VIPPoint> vIPPoint);
    platform::Routine FakeMovingCoro();

    void start() override;

private:
    platform::Animator* ownAnimator();
};

} // namespace bw
