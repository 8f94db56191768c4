/*
 * Lays out, draws and hit-tests the simulated ads in window pixels, with y growing downward.
 * Rectangles are x, y, width, height, so a vector's w is a height and its z a width. Drawing and
 * pointer handling work out the same rectangles from the window size on each call, which keeps
 * touch areas on the drawn shapes with no stored layout. The one piece of state is the pointer
 * that pressed the banner, held until its release or until a pointer event arrives under a
 * full-screen ad.
 */
#include "render/AdOverlay.h"

#include "platform/AdService.h"
#include "render/UiDrawList.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace bw::render {

// The side is 8% of the short side plus 24 px, set 24 px in from the top and right edges: a 1000 x
// 500 window gives a 64 px square at x = 912.
glm::vec4 AdOverlay::closeButton(int width, int height) {
    const float size = 0.08f * static_cast<float>(std::min(width, height)) + 24.0f;
    return {static_cast<float>(width) - size - 24.0f, 24.0f, size, size};
}

glm::vec4 AdOverlay::card(int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Sized by the short side, so a portrait phone and a landscape window show the same card.
    const float side = std::min(w, h);
    // The 86% cap binds in portrait: 1080 x 1920 gives 928.8 x 540, while 1920 x 1080 gives 1188 x
    // 540.
    const float cw = std::min(w * 0.86f, side * 1.1f), ch = side * 0.5f;
    return {(w - cw) * 0.5f, (h - ch) * 0.5f, cw, ch};
}

glm::vec4 AdOverlay::banner(const platform::AdService& ads, int width, int height) {
    if (!ads.isBannerVisible()) return glm::vec4(0.0f);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Capped at the window's height, so a bottom strip never starts above the top edge.
    const float strip = std::min(h, static_cast<float>(platform::AdService::bannerHeight(width, height)));
    const bool bottom = ads.bannerPosition() == platform::BannerPosition::Bottom;
    return {0.0f, bottom ? h - strip : 0.0f, w, strip};
}

int AdOverlay::bottomInset(const platform::AdService& ads, int width, int height) {
    if (ads.bannerPosition() != platform::BannerPosition::Bottom) return 0;
    return static_cast<int>(banner(ads, width, height).w);
}

// A test banner as the networks serve them: a light strip with a thin top rule, the "Test Ad" badge, a
// headline and an action button, all sized by the strip's height.
void AdOverlay::drawBanner(glm::vec4 s, UiDrawList& out) const {
    out.rect(s, {0.96f, 0.96f, 0.97f, 1.0f});
    out.rect({s.x, s.y, s.z, std::max(1.0f, s.w * 0.04f)}, {0.55f, 0.57f, 0.62f, 1.0f});
    const float pad = s.w * 0.16f;
    const glm::vec4 badge{s.x + pad, s.y + s.w * 0.25f, s.w * 1.5f, s.w * 0.5f};
    out.rect(badge, {0.98f, 0.78f, 0.25f, 1.0f}, badge.w * 0.2f, 0.0f, glm::vec4(0.0f));
    TextStyle label;
    label.size = badge.w * 0.62f;
    label.color = {0.2f, 0.14f, 0.04f, 1.0f};
    label.shrinkToFit = true;
    out.text(badge, "Test Ad", label);
    // The 22% cap keeps the button from filling a narrow strip: at 1000 x 100 it is 220 wide, not
    // 260, and the headline gets the 566 px left between badge and button.
    const float buttonWidth = std::min(s.w * 2.6f, s.z * 0.22f);
    const glm::vec4 action{s.x + s.z - pad - buttonWidth, s.y + s.w * 0.2f, buttonWidth, s.w * 0.6f};
    out.rect(action, {0.16f, 0.45f, 0.9f, 1.0f}, action.w * 0.5f, 0.0f, glm::vec4(0.0f));
    TextStyle open = label;
    open.size = action.w * 0.5f;
    open.color = {1.0f, 1.0f, 1.0f, 1.0f};
    out.text(action, "OPEN", open);
    TextStyle headline = label;
    headline.size = s.w * 0.34f;
    headline.align = TextAlign::Left;
    headline.color = {0.15f, 0.16f, 0.2f, 1.0f};
    const float textX = badge.x + badge.z + pad;
    out.text({textX, s.y, action.x - pad - textX, s.w}, "Nice job! This is a test banner.", headline);
}

void AdOverlay::draw(const platform::AdService& ads, int width, int height, UiDrawList& out) const {
    // The banner goes first so that the full-screen backdrop covers it.
    if (const glm::vec4 strip = banner(ads, width, height); strip.w > 0.0f) drawBanner(strip, out);
    if (!ads.isShowing()) return;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    out.rect({0.0f, 0.0f, w, h}, {0.08f, 0.09f, 0.14f, 0.96f});
    const glm::vec4 c = card(width, height);
    out.rect(c, {0.98f, 0.78f, 0.25f, 1.0f}, 28.0f, 6.0f, {1.0f, 1.0f, 1.0f, 1.0f});
    // Texts keep to the card with a margin, and shrink rather than run over its edge.
    const float margin = c.w * 0.08f;
    const float inner = c.z - 2.0f * margin;
    TextStyle title;
    title.size = c.w * 0.16f;
    title.outlineWidth = 0.1f;
    title.shrinkToFit = true;
    const bool rewarded = ads.showingKind() == platform::AdKind::RewardedVideo;
    out.text({c.x + margin, c.y + c.w * 0.06f, inner, c.w * 0.3f}, rewarded ? "REWARDED VIDEO" : "ADVERTISEMENT",
             title);
    TextStyle note = title;
    note.size = title.size * 0.45f;
    note.font = FontStyle::Regular;
    note.color = {0.25f, 0.17f, 0.05f, 1.0f}; // dark on the yellow card
    note.outlineWidth = 0.0f;
    out.text({c.x + margin, c.y + c.w * 0.36f, inner, c.w * 0.2f}, "a test ad of the simulated ad service", note);
    TextStyle count = title;
    count.size = title.size * 1.2f;
    // Rounded up, so 4.2 s reads 5 and 0 appears only once no time is left.
    const int seconds = static_cast<int>(std::ceil(ads.remainingSeconds()));
    out.text({c.x + margin, c.y + c.w * 0.58f, inner, c.w * 0.34f},
             rewarded ? "reward in " + std::to_string(seconds) + " s" : std::to_string(seconds) + " s", count);
    const glm::vec4 close = closeButton(width, height);
    out.rect(close, {0.2f, 0.2f, 0.25f, 1.0f}, close.z * 0.5f, 3.0f, {1.0f, 1.0f, 1.0f, 1.0f});
    TextStyle cross = title;
    cross.size = close.w * 0.6f;
    out.text(close, "X", cross);
}

bool AdOverlay::handlePointer(const InputEvent& e, platform::AdService& ads, int width, int height) {
    if (!ads.isShowing()) {
        const glm::vec4 b = banner(ads, width, height);
        const bool on = b.w > 0.0f && e.x >= b.x && e.x < b.x + b.z && e.y >= b.y && e.y < b.y + b.w;
        // A press claims the banner only while no pointer holds it; a second finger falls through
        // and is left for the game.
        if (e.type == InputEventType::PointerDown && on && bannerPointer_ < 0) {
            bannerPointer_ = e.pointerId;
            return true;
        }
        // Past this check the event belongs to the pointer that pressed the banner: its moves are
        // taken even off the strip, and its release clicks only when still over it.
        if (e.pointerId != bannerPointer_) return false;
        if (e.type == InputEventType::PointerUp) {
            bannerPointer_ = -1;
            if (on) ads.clickBanner();
        }
        return true;
    }
    // Dropping the claim here keeps a press held while the ad came up from becoming a banner click
    // after the ad closes.
    bannerPointer_ = -1;
    if (e.type == InputEventType::PointerUp) {
        const glm::vec4 r = closeButton(width, height);
        if (e.x >= r.x && e.x <= r.x + r.z && e.y >= r.y && e.y <= r.y + r.w) ads.close();
    }
    return true;
}

} // namespace bw::render
