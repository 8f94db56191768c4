#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <vector>

namespace bw {

// The win panel's flag display: pops up the flag of the factory just won (index = build index - 1).
class WinControl final : public platform::Component {
public:
    std::vector<platform::Handle<platform::GameObject>> Flags;

    void ShowFlag(std::int32_t index);

private:
    platform::Routine flagPop(platform::Handle<platform::GameObject> flag, float speed);
};

} // namespace bw
