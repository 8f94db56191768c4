// Double income is never stored: the real program killed (SIGKILL) during a period comes back with every
// counter and truck paying the normal price and no countdown on the screen, and the button waiting to
// appear again.
#include "support/ControlledGame.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Json = nlohmann::json;

constexpr int factoryBuildIndex = 3; // the factory with the double-income button
const std::string button = "/Canvas/DoubleIncome";

// The double-income flag of every truck and counter of the factory (found by path: some are still hidden).
std::vector<bool> flags(bw::test::ControlledGame& game) {
    std::vector<bool> out;
    for (const char* truck : {"/TruckHandles", "/TruckHammers"})
        out.push_back(game.get(truck, "TruckControl", "isDoubleIncome") == true);
    for (const char* counter : {"/Shop/CounterA", "/Shop/CounterB"})
        out.push_back(game.get(counter, "CustomerPoint", "isDoubleIncome") == true);
    return out;
}

TEST(DoubleIncomeKill, AGameKilledDuringDoubleIncomeRestartsWithNormalPayAndNoCountdown) {
    bw::test::TempDir data;
    const std::vector<std::string> args = {"--seed",     "1",
                                           "--data-dir", data.path().string(),
                                           "--scene",    std::to_string(factoryBuildIndex),
                                           "--content",  bw::test::repoContentDir()};
    {
        bw::test::ControlledGame game(args, data.path() / "first.log");
        ASSERT_TRUE(game.started());
        ASSERT_TRUE(game.step(120));
        ASSERT_TRUE(game.ask({{"op", "call"},
                              {"object", button},
                              {"component", "RVDoubleIncomeControl"},
                              {"method", "StartDoubleIncome"}})
                        .value("ok", false));
        ASSERT_TRUE(game.step(600));
        EXPECT_EQ(game.active("/Canvas/DoubleIncomeTimer"), true);
        for (bool on : flags(game)) EXPECT_TRUE(on);
        ASSERT_TRUE(game.killNow());
    }
    bw::test::ControlledGame game(args, data.path() / "second.log");
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(game.step(120));
    for (bool on : flags(game)) EXPECT_FALSE(on);
    EXPECT_EQ(game.active("/Canvas/DoubleIncomeTimer"), false);
    EXPECT_EQ(game.active("/Canvas/MapButton"), true);
    EXPECT_EQ(game.get(button, "RVDoubleIncomeControl", "isReady"), false);
    EXPECT_EQ(game.quit(), 0);
}

} // namespace
