// Plays the shipped game from a first run: the boot scene opens the tutorial factory and the autopilot,
// headless, plays it through its whole unlock sequence to the factory-completing zone.

#include "platform/PrefsStore.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using bw::test::readFile;

TEST(TutorialScene, AFirstRunPlaysTheTutorialToTheEndAndMovesOnToTheFirstFactory) {
    bw::test::TempDir data;
    const std::filesystem::path log = data.path() / "autopilot.log";
    const std::vector<std::string> args = {"--headless",
                                           "--autopilot",
                                           "--until-passed",
                                           "--seed",
                                           "7",
                                           "--autopilot-log",
                                           log.string(),
                                           "--data-dir",
                                           data.path().string(),
                                           "--content",
                                           bw::test::repoContentDir()};
    const auto run = bw::test::runProcess(bw::test::beltworksBinary(), args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string decisions = readFile(log);
    EXPECT_NE(decisions.find("level passed: Tutorial"), std::string::npos) << decisions;

    // The lesson's order: the starting pile pays the first machine, its ducks are sold at the counter, the
    // sales pile pays the second machine, and the last zone completes the factory.
    const std::vector<std::string> order = {"collect-money /StartMoney",   "pay-buy-zone /Zone1",
                                            "serve-counter /Shop/Counter", "collect-money /Pile",
                                            "pay-buy-zone /Zone2",         "pay-buy-zone /ZoneEnd"};
    std::size_t at = 0;
    for (const std::string& step : order) {
        SCOPED_TRACE(step);
        const std::size_t found = decisions.find(step, at);
        ASSERT_NE(found, std::string::npos) << decisions;
        at = found;
    }

    bw::platform::PrefsStore prefs;
    ASSERT_TRUE(prefs.open(data.path()).ok);
    EXPECT_EQ(prefs.getInt("Tutoriallevelpassed"), 1);
    EXPECT_EQ(prefs.getInt("Tutorialunlockindex"), 6); // the last of the seven unlock steps
    EXPECT_EQ(prefs.getInt("buildLvIndex"), 2);
}
