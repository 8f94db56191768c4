#include "MapFixture.h"

#include "support/Process.h"

#include "core/GameManager.h"
#include "map/MapControl.h"
#include "platform/Button.h"
#include "platform/UiImage.h"
#include "platform/UiRect.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace bw;
using platform::GameObject;

namespace {
const std::string row = "/MapPanel/BG/Window/Scroll/Row";
std::string tile(int k) {
    return row + "/Tile" + std::to_string(k + 1);
}
} // namespace

// A factory scene holding a game flow and a copy of the shipped map panel template.
class MapPanel : public bw::test::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        std::ifstream in(std::filesystem::path(bw::test::repoContentDir()) / "templates" / "ui" / "MapPanel.json");
        std::stringstream text;
        text << in.rdbuf();
        writeContent("templates/ui/MapPanel.json", text.str());
    }
    // Loads factory `buildIndex` with the panel and opens the map as the map button does.
    MapControl& open(int buildIndex) {
        writeContent("scenes/F" + std::to_string(buildIndex) + ".json", R"({"name": "Factory", "objects": [
            {"name": "Flow", "tag": "GameManager", "components": [{"type": "GameManager", "MapPanel": "/MapPanel"}]},
            {"name": "MapPanel", "template": "ui/MapPanel"}]})");
        enter(buildIndex);
        EXPECT_FALSE(active("/MapPanel"));
        world().findObjectOfType<GameManager>()->ShowMap();
        EXPECT_TRUE(active("/MapPanel"));
        return *world().findObjectOfType<MapControl>();
    }
    platform::Button& button(int k) { return *object(tile(k) + "/Go").getComponent<platform::Button>(); }
    float scaleOf(int k) { return object(tile(k) + "/Go").transform().localScale().x; }
    glm::vec2 rowPosition() { return object(row).getComponent<platform::UiRect>()->anchoredPosition; }
};

TEST_F(MapPanel, ShowsOpenFactoriesMarksTheCurrentOneAndPulsesNewOnesOnce) {
    struct Case {
        int buildIndex;
        std::map<std::string, int> keys;
        std::set<int> open;
        bool pulses, scrolled;
    };
    const Case cases[] = {
        {2, {}, {}, false, false},                                    // nothing open: only "here"
        {1, {}, {}, false, false},                                    // the tutorial factory has no button
        {3, {{"unlock_1", 0}}, {0}, false, false},                    // opened before: no pulse
        {4, {{"unlock_1", 0}, {"unlock_2", 0}}, {0, 1}, false, true}, // scrolled from build index 4 on
        {6, {{"unlock_1", 0}, {"unlock_2", 1}, {"unlock_3", 1}, {"unlock_4", 0}}, {0, 1, 2, 3}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "build index " << c.buildIndex);
        prefs_.deleteAll();
        for (const auto& [key, value] : c.keys) prefs_.setInt(key, value);
        open(c.buildIndex);
        const int here = c.buildIndex - 2;
        for (int k = 0; k < 9; ++k) {
            SCOPED_TRACE(k);
            const bool isOpen = c.open.count(k) > 0;
            // The factory the player is in reads as open (no padlock), whatever the keys say.
            const bool readsOpen = isOpen || k == here;
            EXPECT_EQ(active(tile(k) + "/Go"), readsOpen);
            EXPECT_EQ(active(tile(k) + "/Name"), readsOpen);
            EXPECT_EQ(active(tile(k) + "/Lock"), !readsOpen);
            const glm::vec4 icon = object(tile(k) + "/Icon").getComponent<platform::UiImage>()->color;
            EXPECT_EQ(icon, readsOpen ? glm::vec4(1.0f) : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
            EXPECT_EQ(button(k).interactable, k != here);
            EXPECT_EQ(object(tile(k) + "/Go").getComponent<platform::UiImage>()->sprite, k == here ? "pin" : "play");
        }
        for (const auto& [key, value] : c.keys) EXPECT_EQ(prefs_.getInt(key, -1), 0) << key;
        EXPECT_EQ(active("/MapPanel/BG/Window/Close"), !c.pulses);
        EXPECT_EQ(rowPosition() != glm::vec2(-520.0f, 0.0f), c.scrolled);
        if (c.scrolled) {
            // The current factory's tile ends up inside the scroller's window.
            const glm::vec4 view = platform::UiRect::rectOf(object("/MapPanel/BG/Window/Scroll"));
            const glm::vec4 t = platform::UiRect::rectOf(object(tile(here)));
            EXPECT_GE(t.x, view.x - 0.01f);
            EXPECT_LE(t.x + t.z, view.x + view.z + 0.01f);
        }
    }
}

// The map is open with the game paused (time scale 0), so both pulses run in real time, and the close button
// that a new button's pulse hides comes back after its first two pulses: the map can always be closed.
TEST_F(MapPanel, PulsesRunWhileTheGameIsPausedAndTheCloseButtonAlwaysComesBack) {
    const std::string close = "/MapPanel/BG/Window/Close";
    prefs_.setInt("unlock_1", 0);
    prefs_.setInt("unlock_2", 1);
    MapControl& map = open(5); // ShowMap paused the game
    ASSERT_EQ(world().time().timeScale(), 0.0f);
    map.FirstButtonEffect();
    stepFrames(30);
    EXPECT_NEAR(scaleOf(0), 1.0f, 0.02f); // half of the first half: 0.9 -> 1.1
    EXPECT_NEAR(scaleOf(1), 0.9f, 0.02f); // the new button waited half a second, then starts small
    EXPECT_FALSE(active(close));
    stepFrames(60);
    EXPECT_NEAR(scaleOf(0), 1.0f, 0.02f); // on its way back down
    EXPECT_NEAR(scaleOf(1), 1.1f, 0.02f); // up after a second
    stepFrames(30);
    EXPECT_NEAR(scaleOf(1), 1.0f, 0.02f); // and on its way down
    EXPECT_FLOAT_EQ(scaleOf(2), 1.0f);    // never opened
    stepFrames(100);
    EXPECT_FALSE(active(close)); // 3.5 s: within the first two pulses (0.5 s + 4 s)
    stepFrames(90);
    EXPECT_TRUE(active(close));
    object(close).getComponent<platform::Button>()->Click();
    EXPECT_FALSE(active("/MapPanel"));
    EXPECT_EQ(world().time().timeScale(), 1.0f);
    const float left = scaleOf(1);
    stepFrames(30);
    EXPECT_FLOAT_EQ(scaleOf(1), left); // the pulse died with the panel

    // Opened again: the opening was shown, so nothing pulses and the close button is there at once.
    world().findObjectOfType<GameManager>()->ShowMap();
    EXPECT_TRUE(active(close));
    EXPECT_EQ(prefs_.getInt("unlock_2", -1), 0);
}

// Hidden while the new button pulsed, the close button is back when the panel opens the next time.
TEST_F(MapPanel, ClosedDuringThePulseTheMapOpensNextTimeWithItsCloseButton) {
    prefs_.setInt("unlock_1", 1);
    open(3);
    stepFrames(60);
    EXPECT_FALSE(active("/MapPanel/BG/Window/Close"));
    world().findObjectOfType<GameManager>()->HideMap();
    world().findObjectOfType<GameManager>()->ShowMap();
    EXPECT_TRUE(active("/MapPanel/BG/Window/Close"));
}

TEST_F(MapPanel, ComingSoonTileOnceTheTenthFactoryIsPassed) {
    for (bool passed : {false, true}) {
        SCOPED_TRACE(passed);
        prefs_.deleteAll();
        if (passed) prefs_.setInt("unlock_10", 0);
        open(2);
        const std::string frame = row + "/ComingSoon";
        EXPECT_EQ(object(frame).getComponent<platform::UiImage>()->sprite, passed ? "clock" : "");
        EXPECT_EQ(active(frame + "/Question"), !passed);
        EXPECT_EQ(active(frame + "/Label"), !passed);
    }
}

TEST_F(MapPanel, FactoryButtonLeavesAfterFourSecondsForItsFactory) {
    prefs_.setInt("unlock_4", 0); // opens button 3
    open(2);
    setTimeScale(1.0f); // the player's exit does this; this scene has no player
    button(3).Click();  // bound with 4: build index 5
    EXPECT_FALSE(active("/MapPanel/BG"));
    stepFrames(239);
    EXPECT_EQ(world().activeSceneBuildIndex(), 2);
    stepFrames(2);
    EXPECT_EQ(world().activeSceneBuildIndex(), 5);
}

TEST_F(MapPanel, CloseButtonHidesThePanelAndResumes) {
    open(3);
    EXPECT_EQ(world().time().timeScale(), 0.0f);
    object("/MapPanel/BG/Window/Close").getComponent<platform::Button>()->Click();
    EXPECT_FALSE(active("/MapPanel"));
    EXPECT_EQ(world().time().timeScale(), 1.0f);
}

TEST_F(MapPanel, DisappearSpinsThePanelOnceAroundItsVerticalAxis) {
    MapControl& map = open(2);
    setTimeScale(1.0f);
    map.Disappear(1.0f);
    stepFrames(30);
    EXPECT_NEAR(object("/MapPanel").transform().localEulerAngles().y, 180.0f, 7.0f);
    stepFrames(40);
    const float yaw = object("/MapPanel").transform().localEulerAngles().y;
    EXPECT_TRUE(yaw < 0.01f || yaw > 359.99f) << yaw;
}
