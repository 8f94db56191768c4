#include "render/AdOverlay.h"

#include "platform/AdService.h"
#include "render/UiDrawList.h"

#include <gtest/gtest.h>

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
