/*
 * Tests the win sequence, the timed map tip and the pausing panels of a factory. One small scene
 * with a GameManager and its panels is registered at four build indexes, so a difference between
 * cases comes from the index and the stored keys, not from the scene's contents. Each case loads
 * an index, calls the flow or lets simulated time pass at 60 frames a second, then reads panel
 * states and preferences.
 */
#include "support/SceneFixture.h"

#include "core/GameManager.h"
#include "platform/PrefsStore.h"

using namespace bw;
using platform::GameObject;

// A factory scene with a game flow and its panels, loaded at a chosen build index.
class GameFlow : public bw::test::SceneFixture {
protected:
    // The preferences are hooked into the world's services before a scene is loaded, so the flow
    // finds them when it starts.
    void SetUp() override {
        prefs.open(data.path());
        world().services().prefs = &prefs;
        const std::string scene = R"({"name": "F", "objects": [
            {"name": "Flow", "tag": "GameManager", "components": [{"type": "GameManager",
                "WinPanel": "/UI/Win", "WellDonePanel": "/UI/WellDone", "BonusPanel": "/UI/Bonus",
                "MapTip": "/UI/Tip", "MapButton": "/UI/MapButton", "SettingPanel": "/UI/Setting"}]},
            {"name": "UI", "children": [
                {"name": "Win", "active": false}, {"name": "WellDone", "active": false},
                {"name": "Bonus", "active": false}, {"name": "Tip", "active": false},
                {"name": "MapButton"}, {"name": "Setting", "active": false}]}
        ]})";
        writeContent("build.json", R"({"scenes": ["s.json", "s.json", "s.json", "s.json"]})");
        writeContent("s.json", scene);
    }
    GameManager& load(int buildIndex) {
        std::string error;
        EXPECT_TRUE(world().loadSceneNow(buildIndex, error)) << error;
        // This frame lets the loaded flow start, and it counts towards the times measured later.
        stepFrames(1);
        return *world().findObjectOfType<GameManager>();
    }
    bool active(const char* path) { return world().findByPath(path)->activeSelf(); }

    // Declared before the store, so it is destroyed after it: the directory outlives the store
    // opened in it.
    bw::test::TempDir data;
    platform::PrefsStore prefs;
};

TEST_F(GameFlow, TutorialWinShowsWellDoneForThreeSecondsThenTheBonusPanel) {
    GameManager& flow = load(1);
    flow.Win();
    EXPECT_TRUE(active("/UI/WellDone"));
    // The flag is named after the build index. The default of -1 tells a missing key from a stored
    // 0.
    EXPECT_EQ(prefs.getInt("unlock_1", -1), 1);
    stepFrames(179);
    EXPECT_TRUE(active("/UI/WellDone"));
    EXPECT_FALSE(active("/UI/Bonus"));
    stepFrames(1);
    EXPECT_FALSE(active("/UI/WellDone"));
    EXPECT_TRUE(active("/UI/Bonus"));
}

TEST_F(GameFlow, SecondWinChangesNothingAndKeepsAnExistingUnlockFlag) {
    // A stored 0 is an unusual value on purpose: Win creates the flag when it is missing, and
    // overwriting it would show up as 1.
    prefs.setInt("unlock_2", 0);
    GameManager& flow = load(2);
    flow.Win();
    flow.Win();
    EXPECT_EQ(prefs.getInt("unlock_2", -1), 0);
    EXPECT_FALSE(active("/UI/WellDone")); // only the tutorial factory shows it
    stepFrames(180);
    EXPECT_TRUE(active("/UI/Bonus"));
    // The panel is closed by hand so that a second run of the sequence would be seen opening it
    // again. The 240 frames that follow are longer than the 180 the sequence takes.
    world().findByPath("/UI/Bonus")->setActive(false);
    flow.Win();
    stepFrames(240);
    EXPECT_FALSE(active("/UI/Bonus")); // no second sequence
}

TEST_F(GameFlow, MapTipRunsOnlyInTheThirdFactoryAndOnlyOnce) {
    for (int index : {1, 2}) {
        SCOPED_TRACE(index);
        load(index);
        // 121 seconds go past the two-minute mark at which the third factory shows its tip.
        stepFrames(121 * 60);
        EXPECT_FALSE(prefs.hasKey("maptip"));
    }
    GameManager& flow = load(3);
    stepFrames(119 * 60);
    EXPECT_FALSE(prefs.hasKey("maptip"));
    // 119 seconds plus 61 frames is just over 120 seconds.
    stepFrames(61);
    EXPECT_EQ(prefs.getInt("maptip", 0), 1);
    EXPECT_EQ(prefs.getInt("fakemoney", 0), 1);
    EXPECT_TRUE(flow.withTip);
    EXPECT_TRUE(active("/UI/Tip"));
    // The tip stays for 30 seconds; the 5 extra frames cover the rounding of the wait.
    stepFrames(30 * 60 + 5);
    EXPECT_FALSE(flow.withTip);
    EXPECT_FALSE(active("/UI/Tip"));
    stepFrames(3 * 60); // the pulse finishes its last grow and shrink, then rests
    EXPECT_FLOAT_EQ(world().findByPath("/UI/MapButton")->transform().localScale().x, 1.0f);
    // Removing this key makes a repeated tip visible, since the tip would write it again.
    prefs.deleteKey("fakemoney");
    GameManager& again = load(3); // "maptip" is stored: never again
    stepFrames(125 * 60);
    EXPECT_FALSE(again.withTip);
    EXPECT_FALSE(prefs.hasKey("fakemoney"));
}

TEST_F(GameFlow, ModalPanelsPauseAndResume) {
    GameManager& flow = load(2);
    flow.ShowSetting();
    EXPECT_TRUE(active("/UI/Setting"));
    EXPECT_EQ(world().time().timeScale(), 0.0f);
    flow.HideSetting();
    EXPECT_FALSE(active("/UI/Setting"));
    EXPECT_EQ(world().time().timeScale(), 1.0f);
}
