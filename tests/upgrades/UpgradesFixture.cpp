/*
 * Collects announcement texts by object name from the live objects, passing over prototypes so
 * that the template's own label is not counted as an announcement.
 */
#include "UpgradesFixture.h"

#include "platform/TextLabel.h"
#include "upgrades/UpgradeEffect.h"

namespace bw::test {

std::vector<std::string> UpgradesFixture::announcements() {
    std::vector<std::string> out;
    for (platform::GameObject* go : world().liveObjects()) {
        if (go->name() != "UpgradeText" || go->isPrototype()) continue;
        if (const platform::TextLabel* label = go->getComponent<platform::TextLabel>()) out.push_back(label->text);
    }
    return out;
}

} // namespace bw::test
