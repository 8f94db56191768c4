/*
 * Loads the real Map.json from the repository in place of the fixture's small map and checks its
 * content and its two ways out. The level just passed decides which button appears after the
 * character's walk: GoButton leads to the next factory, StartOverButton follows the tenth.
 * Clicking one loads another scene, so the manager is fetched anew for each use and not kept.
 */
#include "MapFixture.h"

#include "support/Process.h"

#include "core/DataManager.h"
#include "map/MapManager.h"
#include "platform/Animator.h"
#include "platform/Button.h"

#include <filesystem>

using namespace bw;

// The shipped map scene, run in a build list where it has its real build index.
class ShippedMap : public bw::test::MapFixture {
protected:
    void enterShipped(int justPassedLv) {
        // Set before the load, so the value is in place when the scene's objects start.
        DataManager::instance->justPassedLv = justPassedLv;
        std::string error;
        const auto file = std::filesystem::path(bw::test::repoContentDir()) / "scenes" / "Map.json";
        // The file is loaded under the map's own build index, so the build list around it stays
        // that of the fixture.
        ASSERT_TRUE(world().loadSceneFileNow(file, mapIndex, error)) << error;
        stepFrames(1);
    }
    MapManager& manager() { return *world().findObjectOfType<MapManager>(); }
    void click(const platform::Handle<platform::GameObject>& button) {
        // A button that is missing or hidden fails here, so a test cannot press something a player
        // could not see.
        ASSERT_TRUE(button.exists());
        ASSERT_TRUE(button->activeInHierarchy());
        button->getComponent<platform::Button>()->Click();
        stepFrames(1);
    }
};

TEST_F(ShippedMap, HasTenLandsWithPathsAndProductsAndAnAnimatedCharacter) {
    enterShipped(1);
    const MapManager& map = manager();
    // The sizes are asserted first because the loop below indexes all three lists up to 9.
    ASSERT_EQ(map.Lands.size(), 10u);
    ASSERT_EQ(map.Paths.size(), 10u);
    ASSERT_EQ(map.Products.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(map.Lands[i].exists());
        EXPECT_TRUE(map.Paths[i].exists());
        ASSERT_TRUE(map.Products[i].exists());
        EXPECT_GE(map.Products[i]->transform().childCount(), 1);
    }
    ASSERT_TRUE(map.mapPlayer.exists());
    const platform::Animator* animator = map.mapPlayer->getComponentInChildren<platform::Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_NE(animator->graph(), nullptr); // the player controller loaded
    EXPECT_FALSE(map.GoButton->activeSelf());
    EXPECT_FALSE(map.StartOverButton->activeSelf());
}

TEST_F(ShippedMap, GoButtonLoadsTheNextFactory) {
    enterShipped(3);
    // Both buttons start hidden, so the test waits before it looks for one.
    stepSeconds(6.0);
    EXPECT_FALSE(manager().StartOverButton->activeSelf());
    click(manager().GoButton);
    EXPECT_EQ(world().activeSceneBuildIndex(), 4);
}

TEST_F(ShippedMap, AfterTheTenthFactoryTheStartOverButtonWipesProgress) {
    prefs_.setInt("currentMoney", 900);
    prefs_.setInt("unlock_10", 1);
    enterShipped(10);
    stepSeconds(6.0);
    EXPECT_FALSE(manager().GoButton->activeSelf());
    click(manager().StartOverButton);
    EXPECT_EQ(world().activeSceneBuildIndex(), 2);
    // Starting over removes the unlock keys but keeps the money.
    EXPECT_EQ(prefs_.getInt("currentMoney", -1), 900);
    EXPECT_FALSE(prefs_.hasKey("unlock_10"));
}
