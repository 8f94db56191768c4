// A headless run nobody watches (no control channel, no record, no replay) leaves the animated children's
// transforms alone to save time. Play must not notice: the same factory with the same seed, once as such a
// run and once under the control channel (which keeps the poses), gives the same autopilot log, decision for
// decision, and stores the same keys.
#include "BusiestFactory.h"

#include "support/ControlledGame.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <string>

TEST(UnwatchedHeadless, PlaysTheLargestFactoryExactlyAsARunThatKeepsThePoses) {
    std::string description;
    const std::optional<int> scene = bench_factory::largestFinishedFactory(bw::test::repoContentDir(), description);
    ASSERT_TRUE(scene.has_value());
    constexpr int frames = 3 * 3600; // three game minutes: customers, helpers and the player all walk
    bw::test::TempDir data;
    const auto args = [&](const std::string& run) {
        return std::vector<std::string>{"--autopilot",     "--quiet",
                                        "--seed",          "1",
                                        "--scene",         std::to_string(*scene),
                                        "--data-dir",      (data.path() / run).string(),
                                        "--content",       bw::test::repoContentDir(),
                                        "--autopilot-log", (data.path() / (run + ".log")).string()};
    };
    std::vector<std::string> unwatched = args("unwatched");
    for (const char* a : {"--headless", "--frames", "10800"}) unwatched.emplace_back(a);
    const auto run = bw::test::runProcess(bw::test::beltworksBinary(), unwatched);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    {
        bw::test::ControlledGame game(args("watched"), data.path() / "watched.err");
        ASSERT_TRUE(game.started());
        ASSERT_TRUE(game.step(frames));
        game.quit();
    }
    const std::string unwatchedLog = bw::test::readFile(data.path() / "unwatched.log");
    ASSERT_NE(unwatchedLog.find("pay-buy-zone"), std::string::npos) << description << "\n" << unwatchedLog;
    EXPECT_EQ(unwatchedLog, bw::test::readFile(data.path() / "watched.log")) << description;
    EXPECT_EQ(bw::test::storedValues(data.path() / "unwatched"), bw::test::storedValues(data.path() / "watched"));
}
