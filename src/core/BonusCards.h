#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"

#include <string>

namespace bw {

class BonusControl;

// What the bonus panel's two cards cost (the bonus control names what each gives). Before the free pick
// both are FREE; once one is picked it reads TAKEN, and the other one's price becomes a video, its tick
// box (a plain white square once both buttons are settled) showing the video picture. Reads the bonus
// choice every frame the panel shows; changes nothing of the choice itself.
class BonusCards final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    // Scene settings.
    platform::Handle<BonusControl> Bonus;
    ObjectRef Card1Price, Card2Price; // UiText at the top of each card
    std::string VideoSprite = "video";

    void update() override;
};

} // namespace bw
