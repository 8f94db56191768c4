#pragma once

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"

#include <string>

namespace bw {

class BonusControl;

// What the bonus panel's two cards say: each names what its bonus gives ("WALK FASTER") and what it
// costs. Before the free pick both are FREE; once one is picked it reads TAKEN, and the other one's
// price becomes a video, its tick box showing the video picture. Reads the bonus choice every frame the
// panel shows; changes nothing of the choice itself.
class BonusCards final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    // Scene settings.
    platform::Handle<BonusControl> Bonus;
    ObjectRef Card1Price, Card2Price; // UiText at the top of each card
    ObjectRef Card1Gives, Card2Gives; // UiText under each card's picture
    std::string VideoSprite = "video";

    /// What a bonus gives, as its card names it.
    static std::string gives(BonusType bonus);

    void update() override;
};

} // namespace bw
