#pragma once

#include "platform/Component.h"

namespace bw {

// The boot scene's loader: at start it loads the factory scene to resume (the save data's buildLvIndex,
// the tutorial factory on a first run). This is where the game begins.
class Landing final : public platform::Component {
public:
    void start() override;
};

} // namespace bw
