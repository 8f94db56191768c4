#pragma once

#include "platform/Component.h"

#include <string>

namespace bw::platform {

/// Tells the player, in its object's UiText, while the preferences store cannot save progress (a
/// read-only data folder, a full disk); the text is empty once the store has caught up.
class StoreWarning final : public Component {
public:
    std::string message = "Progress cannot be saved";

    void update() override;
};

} // namespace bw::platform
