#pragma once
// The floating announcement over a character ("SPEED UP", "CARRY MORE", "New Worker"): a world-space text
// that follows its target 2 units above it. Its creator destroys it after a few seconds.

#include "platform/Component.h"
#include "platform/Handle.h"

#include <string>

namespace bw::platform {
class GameObject;
class TextLabel;
} // namespace bw::platform

namespace bw {

class UpgradeEffect final : public platform::Component {
public:
    platform::Handle<platform::TextLabel> tipText; // the shown text (scene setting of the template)
    platform::Handle<platform::GameObject> target;

    void SetTargetAndText(platform::Handle<platform::GameObject> newTarget, std::string text);

    void lateUpdate() override;
};

} // namespace bw
