#pragma once

#include "platform/Component.h"

namespace bw {

// The small marker that rises over a counter or truck paying double, gone after a second.
class DoubleIncomeEffect final : public platform::Component {
public:
    void start() override;
    void update() override;
};

} // namespace bw
