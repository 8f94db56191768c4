/*
 * Polls the game flow in update and, once it reports a win, shows the banner and scales it up
 * until a panel opens. shown records that the banner is up, done_ that it has had its turn, after
 * which update returns at once.
 */
#include "core/WinBanner.h"

#include "core/GameManager.h"
#include "core/GameTypes.h"
#include "platform/Reflection.h"
#include "platform/World.h"

#include <algorithm>
#include <cmath>

namespace bw {

namespace {
bool isOpen(const GameManager::ObjectRef& panel) {
    const platform::GameObject* go = panel.get();
    return go != nullptr && go->activeInHierarchy();
}
} // namespace

void WinBanner::update() {
    platform::GameObject* banner = Banner.get();
    if (banner == nullptr || done_) return;
    const platform::GameObject* flowObject = world().findWithTag(tags::GameManager);
    const GameManager* flow = flowObject != nullptr ? flowObject->getComponent<GameManager>() : nullptr;
    if (flow == nullptr || !flow->isWin) return;
    if (isOpen(flow->BonusPanel) || isOpen(flow->WellDonePanel) || isOpen(flow->WinPanel) || isOpen(flow->MapPanel)) {
        // Once another panel has taken over, the banner's moment is over for this scene.
        banner->setActive(false);
        // If a panel was open before the banner ever showed, done_ stays false and the banner can
        // still appear once no panel is open.
        done_ = shown;
        shown = false;
        return;
    }
    if (!shown) {
        banner->setActive(true);
        shown = true;
    }
    // A pop: over-grow to 1.15, settle at 1.
    t_ += time().unscaledDeltaTime();
    const float u = std::clamp(t_ / popSeconds, 0.0f, 1.0f);
    // With popSeconds at 0.35, 0.21 s gives u = 0.6 and scale 1.15; u = 0.8 gives 1.075.
    const float scale = u < 0.6f ? 1.15f * (u / 0.6f) : 1.15f - 0.15f * ((u - 0.6f) / 0.4f);
    banner->transform().setLocalScale(glm::vec3(std::max(scale, 1e-4f), std::max(scale, 1e-4f), 1.0f));
}

BW_REGISTER_COMPONENT(WinBanner) {
    r.field("Banner", &WinBanner::Banner);
    r.field("popSeconds", &WinBanner::popSeconds);
    r.field("shown", &WinBanner::shown);
}

} // namespace bw
