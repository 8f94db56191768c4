// The real program's ad banner: shown once the ad service is ready, and never with no ads to serve.
#include "support/ControlledGame.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Banner, ShowsOnceTheAdServiceIsReadyAndNeverWithAdsNone) {
    // Each mode gets its own data folder and its own process, so nothing stored in the "ready" run
    // reaches the "none" run.
    for (const std::string mode : {"ready", "none"}) {
        SCOPED_TRACE(mode);
        bw::test::TempDir data;
        bw::test::ControlledGame game({"--data-dir", data.path().string(), "--content", bw::test::repoContentDir(),
                                       "--scene", "2", "--ads", mode},
                                      data.path() / "game.log");
        ASSERT_TRUE(game.started());
        const nlohmann::json before = game.ask({{"op", "ads"}});
        ASSERT_TRUE(before.value("ok", false)) << before;
        // The fallback is true, so a reply lacking the field fails here instead of passing as a
        // hidden banner.
        EXPECT_FALSE(before.value("bannerVisible", true)) << "no banner before the service reports it is ready";
        ASSERT_TRUE(game.step(3));
        const nlohmann::json after = game.ask({{"op", "ads"}});
        // Expected in both modes: with "none" the service still finishes initializing, and only
        // the banner stays away.
        EXPECT_TRUE(after.value("initialized", false)) << after;
        EXPECT_EQ(after.value("bannerVisible", false), mode == "ready") << after;
        // Ten more seconds at 60 frames a second.
        ASSERT_TRUE(game.step(600)); // and it stays so
        EXPECT_EQ(game.ask({{"op", "ads"}}).value("bannerVisible", false), mode == "ready");
        EXPECT_EQ(game.quit(), 0);
    }
}

} // namespace
