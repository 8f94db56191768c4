#pragma once
// A field plant: pops back in whenever its field shows it again after a harvest.

#include "platform/Component.h"

namespace bw {

class WheatAppear final : public platform::Component {
public:
    void Appear();

    void onEnable() override;
};

} // namespace bw
