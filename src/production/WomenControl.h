#pragma once
// The secretary figure at the secretary desk: every few seconds it may change between calling (phone in
// hand), idling and typing. Decoration only.

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

namespace bw::platform {
class Animator;
class GameObject;
} // namespace bw::platform

namespace bw {

class WomenControl final : public platform::Component {
public:
    platform::Handle<platform::Animator> animator; // found at start
    SecretaryMovement secretaryMovement = SecretaryMovement::Calling;
    SecretaryMovement secretaryMovement_New = SecretaryMovement::Calling;
    platform::Handle<platform::GameObject> phone;
    float targetAngle = 180.0f;

    void start() override;

private:
    platform::Routine cycle();
    void enter(SecretaryMovement movement);
};

} // namespace bw
