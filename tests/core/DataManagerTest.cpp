/*
 * Tests how the save data object reads its stored keys, outlives scene changes, derives player and
 * helper stats, picks the next factory and serves analytics, ads and dust effects. The cases first
 * write preferences, scenes or templates through the shared fixture, then spawn the component or
 * load a scene, and compare fields, stored keys and scene objects. Cases that go through
 * DataManager::instance load scene 0 first, because the object created there registers itself and
 * is carried on from scene to scene. Timed checks count frames, 60 to the second.
 */
#include "CoreFixture.h"

#include "core/DataManager.h"
#include "core/LevelManger.h"
#include "platform/World.h"

#include <limits>

using namespace bw;
using bw::platform::GameObject;

namespace {

class DataManagerTest : public test::CoreFixture {};

TEST_F(DataManagerTest, LoadReadsTheSevenKeysWithTheirDefaults) {
    DataManager& empty = spawn<DataManager>("Data");
    EXPECT_FALSE(empty.m_isSoundOff);
    EXPECT_FALSE(empty.m_isVibrationOff);
    EXPECT_EQ(empty.currentMoney, 0);
    EXPECT_EQ(empty.currentLevel, 1);
    EXPECT_EQ(empty.buildLvIndex, 1);
    EXPECT_EQ(empty.unlockedLv, 0);
    EXPECT_EQ(empty.attempt, 0);

    prefs_.setInt("Sound", 1);
    prefs_.setInt("Vibration", 2); // only 1 means off
    prefs_.setInt("currentMoney", 345);
    prefs_.setInt("level", 7);
    prefs_.setInt("buildLvIndex", 4);
    prefs_.setInt("unlockedLv", 3);
    prefs_.setInt("attempt", 9);
    prefs_.setInt("justPassedLv", 5); // written by PassedLv, never read back
    // The object was spawned before these keys were written, so it has to be told to read them
    // again.
    empty.Load();
    EXPECT_TRUE(empty.m_isSoundOff);
    EXPECT_FALSE(empty.m_isVibrationOff);
    EXPECT_EQ(empty.currentMoney, 345);
    EXPECT_EQ(empty.currentLevel, 7);
    EXPECT_EQ(empty.buildLvIndex, 4);
    EXPECT_EQ(empty.unlockedLv, 3);
    EXPECT_EQ(empty.attempt, 9);
    // Still 0 although 5 is stored: this field is filled by PassedLv during the run, not by Load.
    EXPECT_EQ(empty.justPassedLv, 0);

    empty.PassedLv(6);
    EXPECT_EQ(empty.justPassedLv, 6);
    EXPECT_EQ(prefs_.getInt("justPassedLv"), 6);
}

TEST_F(DataManagerTest, FirstInstanceSurvivesSceneLoadsAndASecondCopyRemovesItself) {
    prefs_.setInt("currentMoney", 50);
    loadNow(0);
    DataManager* first = DataManager::instance.get();
    ASSERT_NE(first, nullptr);
    first->currentMoney = 75; // in-memory value is the truth during the run

    // A factory scene that carries its own save data, as when it is started on its own.
    writeScene(3, R"([{"name": "Level", "components": [{"type": "LevelManger"}]},
                      {"name": "LocalData", "components": [{"type": "DataManager"}]}])");
    loadNow(3);
    // The copy in scene 3 must neither replace the instance nor reload the money: 50 is still
    // stored, so a fresh read would show 50 instead of 75.
    EXPECT_EQ(DataManager::instance.get(), first);
    EXPECT_EQ(world().findByPath("/LocalData"), nullptr);
    EXPECT_NE(world().findByPath("/DataManager"), nullptr);
    EXPECT_EQ(first->currentMoney, 75);
}

TEST_F(DataManagerTest, DerivedStatsFollowTheStoredLevelsAndEquipment) {
    struct Case {
        const char* what;
        int speedLv, capacityLv, helperSpeedLv, helperCapacityLv;
        bool scooter, trolley, liftfork;
        int walkingSpeed, capacity;
        float helperSpeed;
        int helperCapacity;
    };
    constexpr int max = std::numeric_limits<std::int32_t>::max();
    // The rows fit simple sums: walking speed is 240 plus 12 per level plus 100 for the scooter,
    // so level 3 with scooter gives 240 + 36 + 100 = 376. Capacity is 6 plus 1 per level plus 3
    // for the trolley and 5 for the liftfork, so level 2 with both gives 16. A helper walks at 4.0
    // plus 0.15 per level and carries 3 plus 1 per level. At the integer limit the sums hold at
    // the maximum instead of wrapping to a negative number.
    const Case cases[] = {
        {"nothing bought", 0, 0, 0, 0, false, false, false, 240, 6, 4.0f, 3},
        {"speed 3 with scooter", 3, 0, 0, 0, true, false, false, 376, 6, 4.0f, 3},
        {"trolley and liftfork add up", 0, 2, 0, 0, false, true, true, 240, 16, 4.0f, 3},
        {"liftfork alone", 0, 0, 0, 0, false, false, true, 240, 11, 4.0f, 3},
        {"stored levels at the integer limit hold there", max, max, 0, max, true, true, true, max, max, 4.0f, max},
        {"helper levels", 1, 1, 2, 4, false, false, false, 252, 7, 4.3f, 7},
    };
    DataManager& data = spawn<DataManager>("Data");
    LevelManger& level = spawn<LevelManger>("Level");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prefs_.setInt("playSpeedKey", c.speedLv);
        prefs_.setInt("playCapacityKey", c.capacityLv);
        prefs_.setInt("helperSpeedKey", c.helperSpeedLv);
        prefs_.setInt("helperCapacityKey", c.helperCapacityLv);
        prefs_.setInt("scooterKey", c.scooter ? 1 : 0);
        prefs_.setInt("trolleyKey", c.trolley ? 1 : 0);
        prefs_.setInt("liftforkKey", c.liftfork ? 1 : 0);
        // The same two objects serve all rows, so each call has to compute the stats afresh from
        // the stored values; adding to the previous row's result would fail here.
        data.UpdateGameData();
        EXPECT_EQ(data.walkingSpeed, c.walkingSpeed);
        EXPECT_EQ(data.capacity, c.capacity);
        EXPECT_FLOAT_EQ(data.helperWalkingSpeed, c.helperSpeed);
        EXPECT_EQ(data.helperCapacity, c.helperCapacity);
    }

    // Without a level manager in the scene the stats keep their last values.
    world().destroy(level.gameObject());
    prefs_.setInt("playSpeedKey", 10);
    data.UpdateGameData();
    // 252 is left over from the last row, speed level 1. Computing again with the stored level 10
    // would give 360.
    EXPECT_EQ(data.walkingSpeed, 252);
}

TEST_F(DataManagerTest, NextFactoryAfterTheLastOfTheBuildListIsTheFirstAfterTheTutorial) {
    struct Case {
        int active, count, expected;
    };
    // The rule is active + 1 while that is still below the scene count, otherwise 2. With 12
    // scenes, 10 gives 11, but 11 would give 12, which is past the end, so it wraps to 2 and skips
    // the boot scene and the tutorial.
    const Case cases[] = {
        {1, 12, 2},                // tutorial to the first factory
        {9, 12, 10}, {10, 12, 11}, // the map scene is last: the boot scene then loads it
        {11, 12, 2}, {3, 4, 2},    // a shorter build list ends at 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "active " << c.active << " of " << c.count);
        EXPECT_EQ(DataManager::nextFactoryIndex(c.active, c.count), c.expected);
    }

    loadNow(0);
    loadNow(sceneCount - 1);
    // LevelPassed takes the active scene as its starting point, so from the last scene it wraps to
    // 2 and from scene 10 it moves to 11. Both the field and the stored key must change, or a
    // restart would lose the step.
    DataManager::instance->LevelPassed();
    EXPECT_EQ(DataManager::instance->buildLvIndex, 2);
    EXPECT_EQ(prefs_.getInt("buildLvIndex"), 2);
    loadNow(10);
    DataManager::instance->LevelPassed();
    EXPECT_EQ(prefs_.getInt("buildLvIndex"), 11);
}

TEST_F(DataManagerTest, StartsAnalyticsAndPassesPauseToTheAdService) {
    loadNow(0);
    // Loading the scene is not enough: analytics comes up when the scene starts, so the two steps
    // are checked apart.
    EXPECT_FALSE(analytics_.isInitialized());
    startScene();
    EXPECT_TRUE(analytics_.isInitialized());
    world().sendApplicationPause(true);
    EXPECT_TRUE(ads_.isPaused());
    world().sendApplicationPause(false);
    EXPECT_FALSE(ads_.isPaused());
}

TEST_F(DataManagerTest, DustAppearsAboveTheLandingPointAndGoesAfterThreeSeconds) {
    writeContent("templates/fx/Dust.json", R"({"name": "Dust"})");
    writeScene(0, R"([{"name": "DataManager", "components": [{"type": "DataManager", "ItemDust": "@fx/Dust"}]},
                      {"name": "Stack", "position": [5, 0, 0]}])");
    loadNow(0);
    GameObject& stack = object("/Stack");
    DataManager::instance->AddDust({0.0f, 1.0f, 0.0f}, &stack.transform());
    GameObject* dust = world().findByPath("/Stack/Dust");
    ASSERT_NE(dust, nullptr);
    // The landing point is local to the stack: y is 1.0 plus a lift of 0.1, and the world x of 5
    // comes from the parent.
    EXPECT_FLOAT_EQ(dust->transform().localPosition().y, 1.1f);
    EXPECT_FLOAT_EQ(dust->transform().position().x, 5.0f);
    // Three seconds are 180 frames. The checks at 175 and 185 leave a few frames of slack on
    // either side.
    stepFrames(175);
    EXPECT_NE(world().findByPath("/Stack/Dust"), nullptr);
    stepFrames(10);
    EXPECT_EQ(world().findByPath("/Stack/Dust"), nullptr);
}

} // namespace
