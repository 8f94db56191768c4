#include "render/AdOverlay.h"

#include "platform/AdService.h"
#include "render/UiDrawList.h"

#include <cmath>
#include <string>

namespace bw::render {

glm::vec4 AdOverlay::closeButton(int width, int height) {
    const float size = 0.08f * static_cast<float>(std::min(width, height)) + 24.0f;
    return {static_cast<float>(width) - size - 24.0f, 24.0f, size, size};
}

void AdOverlay::draw(const platform::AdService& ads, int width, int height, UiDrawList& out) const {
    if (!ads.isShowing()) return;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    out.rect({0.0f, 0.0f, w, h}, {0.08f, 0.09f, 0.14f, 0.96f});
    const glm::vec4 card{w * 0.2f, h * 0.25f, w * 0.6f, h * 0.5f};
    out.rect(card, {0.98f, 0.78f, 0.25f, 1.0f}, 28.0f, 6.0f, {1.0f, 1.0f, 1.0f, 1.0f});
    TextStyle title;
    title.size = std::max(28.0f, h * 0.07f);
    title.outlineWidth = 0.1f;
    const bool rewarded = ads.showingKind() == platform::AdKind::RewardedVideo;
    out.text({card.x, card.y + card.w * 0.05f, card.z, card.w * 0.4f}, rewarded ? "REWARDED VIDEO" : "ADVERTISEMENT",
             title);
    TextStyle note = title;
    note.size = title.size * 0.5f;
    note.font = FontStyle::Regular;
    out.text({card.x, card.y + card.w * 0.4f, card.z, card.w * 0.2f}, "a test ad of the simulated ad service", note);
    TextStyle count = title;
    count.size = title.size * 1.2f;
    const int seconds = static_cast<int>(std::ceil(ads.remainingSeconds()));
    out.text({card.x, card.y + card.w * 0.6f, card.z, card.w * 0.35f},
             rewarded ? "reward in " + std::to_string(seconds) + " s" : std::to_string(seconds) + " s", count);
    const glm::vec4 close = closeButton(width, height);
    out.rect(close, {0.2f, 0.2f, 0.25f, 1.0f}, close.z * 0.5f, 3.0f, {1.0f, 1.0f, 1.0f, 1.0f});
    TextStyle cross = title;
    cross.size = close.w * 0.6f;
    out.text(close, "X", cross);
}

bool AdOverlay::handlePointer(const InputEvent& e, platform::AdService& ads, int width, int height) const {
    if (!ads.isShowing()) return false;
    if (e.type == InputEventType::PointerUp) {
        const glm::vec4 r = closeButton(width, height);
        if (e.x >= r.x && e.x <= r.x + r.z && e.y >= r.y && e.y <= r.y + r.w) ads.close();
    }
    return true;
}

} // namespace bw::render
