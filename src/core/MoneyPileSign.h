#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"

#include <cstdint>

namespace bw {

namespace platform {
class TextLabel;
}

// The money a pile holds, written over it: a coin and the amount, shown while the pile holds money,
// popping a little each time the amount grows, gone once the player collects it. Reads the pile's
// `MoneyZone` (its `actualAmount`, which the notes only picture) and changes nothing of the pile.
class MoneyPileSign final : public platform::Component {
public:
    // Scene settings.
    platform::Handle<platform::GameObject> Sign;  // the sign's root, hidden while the pile is empty
    platform::Handle<platform::TextLabel> Amount; // the amount, in the world
    float popSeconds = 0.25f;
    float popScale = 1.3f;

    // Run-time state.
    std::int32_t shownAmount = 0;

    void start() override;
    void lateUpdate() override;

private:
    void show(std::int32_t amount);
    float popT_ = 1.0f;
};

} // namespace bw
