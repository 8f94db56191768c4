#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bw {

class BuyZone;

// The HUD's top line: the factory's name and its progress through the unlock sequence, as a bar that
// fills by the buy zones paid (all of them once the factory is completed) and a count beside it. Reads
// the scene's level manager every frame; writes nothing.
class FactoryHud final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    // Scene settings.
    ObjectRef NameText;     // UiText: the factory's title
    ObjectRef ProgressFill; // UiRect stretched across the bar's track: its right anchor follows the progress
    ObjectRef ProgressText; // UiText: "3/8"

    // Run-time state.
    std::int32_t zonesPaid = 0;
    std::int32_t zoneCount = 0;

    /// The fraction of the unlock sequence's buy zones paid, in [0, 1].
    float progress() const;

    void start() override;
    void update() override;

private:
    void countZones();
    std::string shownCount_;

    // An entry of the level manager's sequence as last seen: its object and that object's buy zone, if any.
    struct ZoneEntry {
        ObjectRef object;
        platform::Handle<BuyZone> zone;
        bool seen = false;
    };
    std::vector<ZoneEntry> zones_;
};

} // namespace bw
