#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"

#include <string>

namespace bw {

class BuyZone;

namespace platform {
class SpriteRenderer;
class TextLabel;
} // namespace platform

// What a buy zone is for and how far it is paid, shown on the zone: a bubble over the plate with a
// picture of what paying unlocks (the machine, counter or helper as it will stand) and a caption naming
// it, and a fill that grows across the plate from its front edge as the price is paid. Reads the zone's
// `BuyZone` every frame and changes nothing of the paying.
class BuyZoneSign final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    // Scene settings.
    ObjectRef Sign;                                     // the bubble's root; hidden when nothing is there to picture
    platform::Handle<platform::SpriteRenderer> Picture; // in the bubble
    platform::Handle<platform::TextLabel> Caption;      // under the bubble
    ObjectRef Fill;                                     // the plate's fill: scaled along z by the share paid
    float fillDepth = 2.3f;                             // the fill's full length along z, world units
    std::string picture;                                // an image in place of the one found ("icon:helpers/Worker")
    std::string words;                                  // a caption in place of the one found

    // Run-time state.
    float paidShare = 0.0f; // 0 nothing paid .. 1 paid in full
    std::string shownPicture, shownWords;

    // What a zone unlocks, as the sign names it: the caption and the image (empty when the zone opens
    // only further zones, or completes the factory).
    struct Unlock {
        std::string words;
        std::string picture;
    };
    static Unlock unlockOf(const BuyZone& zone);
    static float shareOf(const BuyZone& zone);

    void start() override;
    void lateUpdate() override;

private:
    BuyZone* zone() const;
    void showShare(float share);
    float shownShare_ = -1.0f;
};

} // namespace bw
