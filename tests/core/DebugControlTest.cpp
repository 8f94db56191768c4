#include "core/DebugControl.h"

#include "CoreFixture.h"
#include "platform/TextLabel.h"
#include "platform/UiText.h"
#include "platform/World.h"

#include <gtest/gtest.h>

namespace bw::test {
namespace {

// The build list has 12 scenes: 0 boot, 1 tutorial, 2..10 factories, 11 the map.
class DebugControlTest : public CoreFixture {
protected:
    // A panel in scene `buildIndex`, started.
    DebugControl& panelIn(int buildIndex) {
        loadNow(buildIndex);
        return startedPanel();
    }
    DebugControl& startedPanel() {
        DebugControl& panel = world().createObject("GameManager").addComponent<DebugControl>();
        stepFrames(1);
        return panel;
    }
};

TEST_F(DebugControlTest, LevelUpAndDownStayAmongTheFactories) {
    struct Case {
        int from;
        bool up;
        int loaded;
    };
    const Case cases[] = {
        {2, true, 3},   {9, true, 10},  // the next factory
        {10, true, 10}, {11, true, 10}, // never on to the map, not even from it
        {5, false, 4},  {1, false, 1},  // the tutorial factory is the lowest
        {0, true, 1},                   // from the boot scene to the first factory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << (c.up ? " up" : " down"));
        DebugControl& panel = panelIn(c.from);
        EXPECT_EQ(panel.currentLv, c.from);
        EXPECT_EQ(panel.maxLv, 12);
        const std::uint64_t loads = world().sceneLoadCount();
        if (c.up)
            panel.LevelUp();
        else
            panel.LevelDown();
        stepFrames(1);
        EXPECT_EQ(world().sceneLoadCount(), loads + 1); // loaded again even when it is the same scene
        EXPECT_EQ(world().activeSceneBuildIndex(), c.loaded);
    }
}

TEST_F(DebugControlTest, StoredSpeedHoldsForEveryLaterStartUntilReset) {
    DebugControl& panel = panelIn(3);
    panel.SpeedUp();
    panel.SpeedUp();
    EXPECT_FLOAT_EQ(world().time().timeScale(), 1.5f);
    EXPECT_FLOAT_EQ(prefs_.getFloat("gameSpeed", 0.0f), 1.5f);

    panel.BtnRestart();
    stepFrames(1);
    setTimeScale(1.0f);
    DebugControl& later = startedPanel();
    EXPECT_FLOAT_EQ(later.gameSpeed, 1.5f);
    EXPECT_FLOAT_EQ(world().time().timeScale(), 1.5f);

    later.BtnResetAll();
    stepFrames(1);
    EXPECT_EQ(world().activeSceneBuildIndex(), 0);
    EXPECT_FALSE(prefs_.hasKey("gameSpeed"));
    startedPanel();
    EXPECT_FLOAT_EQ(world().time().timeScale(), 1.0f);
}

// Closing a panel or an ad resumes play at 1; the stored speed takes over again, and a pause stays a pause.
TEST_F(DebugControlTest, TheStoredSpeedComesBackWhenPlayResumes) {
    prefs_.setFloat("gameSpeed", 2.0f);
    panelIn(3);
    EXPECT_FLOAT_EQ(world().time().timeScale(), 2.0f);
    setTimeScale(0.0f); // a panel opens
    stepFrames(2);
    EXPECT_FLOAT_EQ(world().time().timeScale(), 0.0f);
    setTimeScale(1.0f); // and closes
    stepFrames(1);
    EXPECT_FLOAT_EQ(world().time().timeScale(), 2.0f);
}

TEST_F(DebugControlTest, SpeedDownPastZeroPausesTheGame) {
    DebugControl& panel = panelIn(2);
    for (int i = 0; i < 5; ++i) panel.SpeedDown();
    EXPECT_FLOAT_EQ(panel.gameSpeed, -0.25f);
    EXPECT_FLOAT_EQ(world().time().timeScale(), 0.0f);
    panel.SpeedUp();
    panel.SpeedUp();
    EXPECT_FLOAT_EQ(world().time().timeScale(), 0.25f);
}

TEST_F(DebugControlTest, SpeedShowsInItsShortestForm) {
    struct Case {
        float speed;
        const char* text;
    };
    const Case cases[] = {{1.0f, "1"}, {1.25f, "1.25"}, {1.5f, "1.5"}, {0.75f, "0.75"}, {-0.25f, "-0.25"}};
    for (const Case& c : cases) EXPECT_EQ(DebugControl::speedLabel(c.speed), c.text);
}

TEST_F(DebugControlTest, TextsShowLevelSpeedAndSeconds) {
    loadNow(4);
    const auto text = [&](const char* name) -> platform::UiText& {
        return world().createObject(name).addComponent<platform::UiText>();
    };
    platform::UiText& lv = text("Level");
    platform::UiText& speed = text("Speed");
    // A world text label serves as well as a screen text.
    platform::TextLabel& seconds = world().createObject("Time").addComponent<platform::TextLabel>();
    const auto shown = [](const auto& t) { return t.text; };
    DebugControl& panel = world().createObject("GameManager").addComponent<DebugControl>();
    panel.lvText = &lv.gameObject();
    panel.speedText = &speed.gameObject();
    panel.TimeText = &seconds.gameObject();
    stepFrames(1);
    EXPECT_EQ(shown(lv), "4");
    EXPECT_EQ(shown(speed), "1");
    panel.SpeedUp();
    EXPECT_EQ(shown(speed), "1.25");
    panel.StartCountTime();
    stepFrames(1);
    EXPECT_EQ(shown(seconds), "1");
}

TEST_F(DebugControlTest, CountsASecondAtATimeUntilStopped) {
    DebugControl& panel = panelIn(2);
    panel.StartCountTime();
    stepFrames(1);
    EXPECT_EQ(panel.currentTime, 1); // counts at once
    stepFrames(58);
    EXPECT_EQ(panel.currentTime, 1);
    stepFrames(1);
    EXPECT_EQ(panel.currentTime, 2); // one second after the first count
    panel.StopCountTime();
    stepFrames(180);
    EXPECT_EQ(panel.currentTime, 2);
}

} // namespace
} // namespace bw::test
