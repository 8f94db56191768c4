#pragma once
// A door that opens for customers, helpers and the engineer (not the player): it opens on the first
// character that enters its trigger volume and closes when the last one has left.

#include "platform/Component.h"
#include "platform/Handle.h"

#include <cstdint>

namespace bw::platform {
class Animation;
class GameObject;
} // namespace bw::platform

namespace bw {

class Door final : public platform::Component {
public:
    bool isOpened = false;
    std::int32_t stayCount = 0;
    platform::Handle<platform::Animation> animation; // its clip player, taken at start

    void OpenDoor();
    void CloseDoor();

    /// What the trigger volume's enter and exit events run for the body concerned.
    void bodyEntered(const platform::GameObject& body);
    void bodyLeft(const platform::GameObject& body);
    static bool opensFor(const platform::GameObject& body);

    void start() override;
    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;
};

} // namespace bw
