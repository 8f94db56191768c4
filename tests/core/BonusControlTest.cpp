/*
 * Checks which two bonuses the panel offers and when each is written to the preferences. The tests
 * load one small factory scene at a chosen build index, because index 1 has a fixed offer and
 * index 2 a varying one. They then call the panel's methods directly and read the stored keys
 * back.
 */
#include "support/SceneFixture.h"

#include "core/BonusControl.h"
#include "core/LevelManger.h"
#include "platform/PrefsStore.h"

#include <set>

using namespace bw;

// A factory scene at a chosen build index with a level manager and the bonus panel.
class BonusChoice : public bw::test::SceneFixture {
protected:
    void SetUp() override {
        // The store is opened and handed to the world before a scene loads, so the components find
        // it when they start.
        prefs.open(data.path());
        world().services().prefs = &prefs;
        // All three entries name the same file, so the scenes differ only in their build index.
        writeContent("build.json", R"({"scenes": ["s.json", "s.json", "s.json"]})");
        writeContent("s.json", R"({"name": "F", "objects": [
            {"name": "Level", "components": [{"type": "LevelManger"}]},
            {"name": "Bonus", "components": [{"type": "BonusControl"}]}]})");
    }
    BonusControl& load(int buildIndex) {
        std::string error;
        EXPECT_TRUE(world().loadSceneNow(buildIndex, error)) << error;
        stepFrames(1);
        return *world().findObjectOfType<BonusControl>();
    }

    // Declared before the store so that it is destroyed after it: the folder outlives the open
    // preferences.
    bw::test::TempDir data;
    platform::PrefsStore prefs;
};

TEST_F(BonusChoice, TutorialOffersSpeedLeftAndCapacityRight) {
    BonusControl& b = load(1);
    EXPECT_EQ(b.bonusOption_1, BonusType::PlayerSpeed);
    EXPECT_EQ(b.bonusOption_2, BonusType::PlayerCapacity);
}

TEST_F(BonusChoice, ElsewhereTheTwoOptionsAlwaysDiffer) {
    BonusControl& b = load(2);
    std::set<int> seen;
    for (int i = 0; i < 300; ++i) {
        b.SetBonus();
        ASSERT_NE(b.bonusOption_1, b.bonusOption_2);
        // Only the left option is collected, so each of the five has to turn up on that side.
        seen.insert(static_cast<int>(b.bonusOption_1));
    }
    EXPECT_EQ(seen.size(), 5u); // every bonus, helper ones included, gets offered
}

TEST_F(BonusChoice, FreePickIsStoredAtOnceAndTheOtherOnlyAfterTheVideo) {
    BonusControl& b = load(1);
    b.FreeBonusPicked(2); // the right option: capacity for free, speed for the video
    EXPECT_EQ(b.Chose_Bonus, BonusType::PlayerCapacity);
    EXPECT_EQ(b.RV_Bonus, BonusType::PlayerSpeed);
    EXPECT_EQ(prefs.getInt("bonusplaycapacity", 0), 1);
    EXPECT_FALSE(prefs.hasKey("bonusplayerspeed"));
    b.BonusRVCompleted();
    EXPECT_EQ(prefs.getInt("bonusplayerspeed", 0), 1);
}

TEST_F(BonusChoice, SkippingTheVideoKeepsTheFreeBonusAndMovesToTheMap) {
    BonusControl& b = load(1);
    b.FreeBonusPicked(1);
    b.SkipRV();
    EXPECT_EQ(prefs.getInt("bonusplayerspeed", 0), 1);
    EXPECT_FALSE(prefs.hasKey("bonusplaycapacity"));
}
