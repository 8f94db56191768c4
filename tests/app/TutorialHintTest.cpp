// The tutorial's hint line through the real program: the shipped tutorial factory, headless, played by
// the autopilot under the control channel. Sampled through the whole lesson, the line on screen is the
// one for the step the tutorial is at (and for what the player carries while it learns to feed the
// machine), the hand shows the first drag until the player first steers, and once the last step is done
// the line is gone.

#include "support/Process.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace bw::test {
namespace {

constexpr int samples = 40;
constexpr int framesPerSample = 120;

nlohmann::json get(const std::string& object, const std::string& component, const std::string& field) {
    return {{"op", "get"}, {"object", object}, {"component", component}, {"field", field}};
}

TEST(TutorialHints, EachStepShowsItsLineAndTheLastStepLeavesNone) {
    TempDir data;
    // Per sample: the step, the line the tutorial chose, what the strip shows, whether strip and hand show.
    const std::vector<nlohmann::json> probe = {{{"op", "scene"}},
                                               get("/Tutorial", "Tutorial", "step"),
                                               get("/Tutorial", "Tutorial", "hint"),
                                               get("/Canvas/Hint/Text", "UiText", "text"),
                                               {{"op", "transform"}, {"object", "/Canvas/Hint"}},
                                               {{"op", "transform"}, {"object", "/Canvas/DragHand"}}};
    std::string input;
    const auto add = [&input](const nlohmann::json& request) { input += request.dump() + "\n"; };
    add({{"op", "step"}, {"frames", 30}}); // in the claw: nobody has steered yet
    for (const auto& p : probe) add(p);
    for (int i = 0; i < samples; ++i) {
        add({{"op", "step"}, {"frames", framesPerSample}});
        for (const auto& p : probe) add(p);
    }
    const ProcessResult run = runProcess(beltworksBinary(),
                                         {"--headless", "--control", "--autopilot", "--seed", "7", "--data-dir",
                                          data.path().string(), "--content", repoContentDir()},
                                         input);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<nlohmann::json> replies;
    for (const std::string& line : lines(run.out))
        if (!line.empty() && line.front() == '{') replies.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(replies.size(), static_cast<std::size_t>((samples + 1) * (probe.size() + 1))) << run.err;

    const std::map<int, std::string> lineOfStep = {{0, "Walk over the money to collect it"},
                                                   {1, "Stand on the yellow zone to buy a machine"},
                                                   {3, "Collect your money"},
                                                   {4, "Buy a second machine"},
                                                   {6, "Stand on the green zone to finish the factory"}};
    const std::set<std::string> feedingLines = {"Pick up plastic", "Bring it to the machine",
                                                "Pick up the ducks from the machine", "Take the ducks to the counter"};
    std::set<int> stepsSeen;
    std::set<std::string> feedingSeen;
    bool handGone = false;
    int lastStep = -1;
    for (int i = 0; i <= samples; ++i) {
        const auto at = [&](std::size_t k) -> const nlohmann::json& {
            return replies[static_cast<std::size_t>(i) * (probe.size() + 1) + 1 + k];
        };
        // Once the factory is won the autopilot moves on through the map to the next factory.
        if (at(0).value("name", "") != "Tutorial") break;
        for (std::size_t k = 1; k < probe.size(); ++k) ASSERT_TRUE(at(k).value("ok", false)) << at(k).dump();
        const int step = at(1)["value"].get<int>();
        const std::string hint = at(2)["value"].get<std::string>();
        SCOPED_TRACE(testing::Message() << "sample " << i << ", step " << step << ", \"" << hint << "\"");
        EXPECT_GE(step, lastStep) << "a step never goes back";
        lastStep = step;
        stepsSeen.insert(step);
        const bool handShown = at(5)["active"].get<bool>();
        if (i == 0) {
            EXPECT_EQ(hint, "Drag anywhere to walk");
            EXPECT_TRUE(handShown) << "the hand shows the first drag";
        }
        if (handGone) {
            EXPECT_FALSE(handShown) << "the hand came back";
        }
        handGone = handGone || !handShown;

        EXPECT_EQ(at(3)["value"].get<std::string>(), hint) << "the strip shows the tutorial's line";
        EXPECT_EQ(at(4)["active"].get<bool>(), !hint.empty()) << "the strip shows only with a line";
        if (step == 7) {
            EXPECT_EQ(hint, "") << "the lesson is over";
        } else if (step == 2) {
            EXPECT_EQ(feedingLines.count(hint), 1u);
            feedingSeen.insert(hint);
        } else if (step == 5) {
            EXPECT_EQ(hint.rfind("Sell ducks until you have ", 0), 0u);
        } else if (i > 0 && !(step == 0 && handShown)) {
            EXPECT_EQ(hint, lineOfStep.at(step));
        }
    }
    EXPECT_TRUE(handGone) << "the autopilot steered, so the hand is gone";
    EXPECT_EQ(lastStep, 7) << "the lesson ended within the samples, before the autopilot moved on";
    EXPECT_GE(stepsSeen.size(), 5u);
    EXPECT_GE(feedingSeen.size(), 2u) << "the feeding lines follow what the player carries";
}

} // namespace
} // namespace bw::test
