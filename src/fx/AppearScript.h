#pragma once

#include "platform/Component.h"
#include "platform/Routine.h"

namespace bw {

// The pop-in an unlocked object plays when it is shown. A machine starts working, and a buyer zone starts
// sending customers, only once the pop-in has ended; a machine's input refuses items meanwhile.
class AppearScript final : public platform::Component {
public:
    float orignalDirection = 1.0f; // the local x scale when shown; its sign keeps a mirrored object mirrored

    void SetAllCollidersStatus(bool active);

    void onEnable() override;

private:
    platform::Routine popIn();
};

} // namespace bw
