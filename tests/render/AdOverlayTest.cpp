#include "render/AdOverlay.h"

#include "platform/AdService.h"
#include "render/FontAtlas.h"
#include "render/UiDrawList.h"

#include <gtest/gtest.h>

#include <vector>

using namespace bw;

TEST(AdOverlay, CoversTheGameWhileAnAdShowsAndItsCloseButtonClosesIt) {
    platform::AdService ads(platform::AdMode::Ready);
    ads.initialize("key");
    ads.update(0.016f);
    render::AdOverlay overlay;
    render::UiDrawList list;
    render::InputEvent down;
    down.type = render::InputEventType::PointerDown;
    down.x = 640.0f;
    down.y = 360.0f;
    overlay.draw(ads, 1280, 720, list);
    EXPECT_TRUE(list.commands().empty());                      // nothing shows: nothing drawn
    EXPECT_FALSE(overlay.handlePointer(down, ads, 1280, 720)); // and the game gets the pointer

    bool rewarded = false;
    ads.addListener(
        [&](const platform::AdEvent& e) { rewarded |= e.type == platform::AdEventType::RewardedVideoRewarded; });
    ads.showRewardedVideo();
    ads.update(0.016f);
    ASSERT_TRUE(ads.isShowing());
    overlay.draw(ads, 1280, 720, list);
    EXPECT_FALSE(list.commands().empty());
    EXPECT_TRUE(overlay.handlePointer(down, ads, 1280, 720)); // a press anywhere is the overlay's
    EXPECT_TRUE(ads.isShowing());

    const glm::vec4 close = render::AdOverlay::closeButton(1280, 720);
    render::InputEvent up;
    up.type = render::InputEventType::PointerUp;
    up.x = close.x + close.z * 0.5f;
    up.y = close.y + close.w * 0.5f;
    EXPECT_TRUE(overlay.handlePointer(up, ads, 1280, 720));
    ads.update(0.016f);
    EXPECT_FALSE(ads.isShowing());
    EXPECT_FALSE(rewarded); // closed before its end: no reward
}

// The ad's texts stay on its card, and the card on the screen, in a landscape window and on portrait phones.
TEST(AdOverlay, ItsTextsFitTheCardAtAnyWindowShape) {
    render::FontAtlas font;
    std::string error;
    ASSERT_TRUE(font.load(error)) << error;
    platform::AdService ads(platform::AdMode::Ready);
    ads.initialize("key");
    ads.update(0.016f);
    ads.showRewardedVideo();
    ads.update(0.016f);
    ASSERT_TRUE(ads.isShowing());
    const glm::ivec2 windows[] = {{1280, 720}, {720, 1280}, {480, 854}, {1920, 1080}, {2400, 1080}};
    for (const glm::ivec2 size : windows) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        render::UiDrawList list;
        render::AdOverlay().draw(ads, size.x, size.y, list);
        const glm::vec4 card = render::AdOverlay::card(size.x, size.y);
        EXPECT_GE(card.x, 0.0f);
        EXPECT_LE(card.x + card.z, static_cast<float>(size.x));
        EXPECT_GE(card.y, 0.0f);
        EXPECT_LE(card.y + card.w, static_cast<float>(size.y));
        const glm::vec4 close = render::AdOverlay::closeButton(size.x, size.y);
        int texts = 0;
        for (const render::UiDrawList::Command& cmd : list.commands()) {
            if (cmd.kind != render::UiDrawList::Kind::Text) continue;
            std::vector<render::FontAtlas::GlyphQuad> glyphs;
            font.layout(list.textOf(cmd), cmd.text, cmd.rect, glyphs);
            ASSERT_FALSE(glyphs.empty());
            // The close button's cross sits on the button; every other text on the card.
            const bool onButton = cmd.rect == close;
            const glm::vec4 holder = onButton ? close : card;
            // Glyph quads carry the distance field's transparent spread around the ink.
            const float pad = render::FontAtlas::spreadPixels *
                              font.fittedSize(list.textOf(cmd), cmd.text, {cmd.rect.z, cmd.rect.w}) /
                              render::FontAtlas::bakeSize;
            for (const render::FontAtlas::GlyphQuad& g : glyphs) {
                EXPECT_GE(g.p0.x + pad, holder.x) << list.textOf(cmd);
                EXPECT_LE(g.p1.x - pad, holder.x + holder.z) << list.textOf(cmd);
                EXPECT_GE(g.p0.y + pad, holder.y) << list.textOf(cmd);
                EXPECT_LE(g.p1.y - pad, holder.y + holder.w) << list.textOf(cmd);
            }
            ++texts;
        }
        EXPECT_EQ(texts, 4);
    }
}

// The banner strip is drawn along the bottom while the service shows it; a press that starts on it is the
// banner's (released on it, a click), and a press elsewhere is the game's.
TEST(AdOverlay, BannerIsDrawnAlongTheBottomAndTakesThePressesOnIt) {
    platform::AdService ads(platform::AdMode::Ready);
    int clicks = 0;
    ads.addListener([&](const platform::AdEvent& e) {
        if (e.type == platform::AdEventType::InitializationCompleted) ads.loadBanner();
        clicks += e.type == platform::AdEventType::BannerClicked;
    });
    ads.initialize("key");
    ads.update(0.016f);
    ASSERT_TRUE(ads.isBannerVisible());
    const glm::vec4 strip = render::AdOverlay::banner(ads, 720, 1280);
    EXPECT_EQ(strip, glm::vec4(0.0f, 1180.0f, 720.0f, 100.0f));
    EXPECT_EQ(render::AdOverlay::bottomInset(ads, 720, 1280), 100);
    render::UiDrawList list;
    render::AdOverlay overlay;
    overlay.draw(ads, 720, 1280, list);
    ASSERT_FALSE(list.commands().empty());
    for (const render::UiDrawList::Command& c : list.commands()) EXPECT_GE(c.rect.y, strip.y);

    render::InputEvent e;
    e.pointerId = 4;
    e.x = 360.0f;
    e.y = 600.0f;
    e.type = render::InputEventType::PointerDown;
    EXPECT_FALSE(overlay.handlePointer(e, ads, 720, 1280)); // above the strip: the game's
    e.type = render::InputEventType::PointerUp;
    e.y = 1230.0f;
    EXPECT_FALSE(overlay.handlePointer(e, ads, 720, 1280)); // a drag of the game's ending over it stays the game's
    e.type = render::InputEventType::PointerDown;
    EXPECT_TRUE(overlay.handlePointer(e, ads, 720, 1280));
    e.type = render::InputEventType::PointerUp;
    EXPECT_TRUE(overlay.handlePointer(e, ads, 720, 1280));
    ads.update(0.016f);
    EXPECT_EQ(clicks, 1);
    ads.hideBanner();
    EXPECT_EQ(render::AdOverlay::bottomInset(ads, 720, 1280), 0);
}
