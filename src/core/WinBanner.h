#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"

namespace bw {

// The moment of winning, seen at once: as soon as the game flow has won, `Banner` ("FACTORY COMPLETE!")
// pops in over the play (no dimming, so the character's dance and the win effect stay in view) and stays
// until the bonus panel or the tutorial's well-done panel takes over. Watches the game flow; changes
// nothing of the win itself.
class WinBanner final : public platform::Component {
public:
    platform::Handle<platform::GameObject> Banner; // scene setting: hidden until the win
    float popSeconds = 0.35f;

    // Run-time state.
    bool shown = false;

    void update() override;

private:
    float t_ = 0.0f;
    bool done_ = false;
};

} // namespace bw
