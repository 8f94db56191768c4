/*
 * Tests the course of a factory as the level manager runs it: entering, completing and resetting
 * it, storing upgrades, and announcing upgrades and bonuses. Most cases boot scene 0 first, which
 * supplies the DataManager that survives later loads, then load a factory and start it. Progress
 * keys begin with the scene name, while the player's upgrades and the bonus flags are shared by
 * all factories. The results are read from preferences, DataManager, analytics events and the
 * floating texts in the world.
 */
#include "CoreFixture.h"

#include "ads/RVDoubleIncomeControl.h"
#include "core/DataManager.h"
#include "core/LevelManger.h"
#include "helpers/WorkerAI.h"
#include "platform/TextLabel.h"
#include "platform/World.h"
#include "player/Player.h"
#include "upgrades/UpgradeEffect.h"

#include <limits>
#include <set>

using namespace bw;
using bw::platform::GameObject;
using bw::platform::Json;

namespace {

// A factory with a player, a helper tagged "Worker", a camera, a double-income button and the
// upgrade text template.
const char* peopleObjects = R"([
    {"name": "Player", "tag": "Player", "position": [1, 0, 2], "components": [{"type": "Player"}]},
    {"name": "Helper", "tag": "Worker", "position": [4, 0, 0], "components": [{"type": "WorkerAI"}]},
    {"name": "Camera", "components": [{"type": "MultipleTargetsCamera"}]},
    {"name": "DoubleIncome", "components": [{"type": "RVDoubleIncomeControl"}]},
    {"name": "Level", "components": [{"type": "LevelManger", "upgradeEffect": "@fx/UpgradeText"}]}
])";

class LevelMangerFlowTest : public test::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        writeContent(
            "templates/fx/UpgradeText.json",
            R"({"name": "UpgradeText", "components": [{"type": "UpgradeEffect", "tipText": "/UpgradeText/Tip"}],
                         "children": [{"name": "Tip", "components": [{"type": "TextLabel"}]}]})");
        // Scenes 3 and 4 hold the same objects, so a case can move on to another factory and see
        // which values belong to one factory and which travel along.
        writeScene(3, peopleObjects);
        writeScene(4, peopleObjects);
    }

    // Looked up on each call because every scene load creates a new level manager; a reference
    // kept across loadNow would dangle.
    LevelManger& level() { return *world().findObjectOfType<LevelManger>(); }
    void boot() {
        loadNow(0);
        startScene();
    }
    std::vector<GameObject*> texts() {
        std::vector<GameObject*> out;
        // Announcements are found by the name of the template's root object, so renaming it in the
        // template would make this list empty and weaken the checks for no text.
        for (GameObject* go : world().liveObjects())
            if (go->name() == "UpgradeText") out.push_back(go);
        return out;
    }
    // What the newest text says and whom it follows.
    void expectText(const std::string& text, const std::string& targetPath) {
        // The last live object of that name is taken as the newest, which matters when two
        // announcements overlap.
        const std::vector<GameObject*> all = texts();
        ASSERT_FALSE(all.empty());
        const UpgradeEffect* effect = all.back()->getComponent<UpgradeEffect>();
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->target.get(), &object(targetPath));
        ASSERT_TRUE(effect->tipText.exists());
        EXPECT_EQ(effect->tipText->text, text);
    }
    Player& player() { return partner<Player>("/Player"); }
};

TEST_F(LevelMangerFlowTest, EnteringAFactoryStoresItCountsTheAttemptAndSendsOneStartEvent) {
    boot();
    loadNow(3);
    startScene();
    EXPECT_EQ(DataManager::instance->buildLvIndex, 3);
    EXPECT_EQ(prefs_.getInt("buildLvIndex"), 3);
    EXPECT_EQ(DataManager::instance->attempt, 1);
    EXPECT_EQ(prefs_.getInt("attempt"), 1);
    // Entering a second factory counts as another attempt: the count is reset by completing a
    // factory, not by changing scenes.
    loadNow(4);
    startScene();
    EXPECT_EQ(prefs_.getInt("buildLvIndex"), 4);
    EXPECT_EQ(prefs_.getInt("attempt"), 2);

    std::vector<Json> starts;
    // Other kinds of events may be recorded as well, so only progression events are counted; a
    // duplicate start event would make the size 3.
    for (const Json& e : analyticsEvents())
        if (e.value("kind", "") == "progression") starts.push_back(e);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], (Json{{"kind", "progression"}, {"status", "start"}, {"name", "Factory3"}}));
    EXPECT_EQ(starts[1]["name"], "Factory4");

    // A count stored at the integer limit stays there instead of wrapping.
    DataManager::instance->attempt = std::numeric_limits<std::int32_t>::max();
    loadNow(3);
    startScene();
    EXPECT_EQ(prefs_.getInt("attempt"), std::numeric_limits<std::int32_t>::max());
}

TEST_F(LevelMangerFlowTest, CompletingTheFactoryMarksItMovesOnAndResetsTheAttempts) {
    boot();
    loadNow(3);
    startScene();
    // Completion writes its mark under the finished scene's name before the stored index moves on,
    // so the key says Factory3 while the index already says 4.
    level().FactoryUnlocked();
    EXPECT_TRUE(level().isLevelPassed);
    EXPECT_EQ(prefs_.getInt("Factory3levelpassed"), 1);
    EXPECT_EQ(DataManager::instance->buildLvIndex, 4);
    EXPECT_EQ(prefs_.getInt("buildLvIndex"), 4);
    EXPECT_EQ(DataManager::instance->attempt, 0);
    // The default of -1 proves that 0 was really written and the key not just left out.
    EXPECT_EQ(prefs_.getInt("attempt", -1), 0);
    EXPECT_EQ(analyticsEvents().back(), (Json{{"kind", "progression"}, {"status", "complete"}, {"name", "Factory3"}}));
}

TEST_F(LevelMangerFlowTest, TheTutorialHidesOnceTheTutorialFactoryHasProgress) {
    const char* withTutorial = R"([{"name": "Guide", "components": [{"type": "Tutorial"}]},
                                   {"name": "Level", "components": [{"type": "LevelManger"}]}])";
    writeScene(1, withTutorial);
    writeScene(3, withTutorial);
    struct Case {
        int buildIndex;
        bool hasProgress;
        bool guideShown;
    };
    // The guide hides when two things hold together: the scene is the tutorial factory, index 1,
    // and progress is stored for it. The last row shows that progress in another factory leaves a
    // guide alone.
    const Case cases[] = {{1, false, true}, {1, true, false}, {3, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scene " << c.buildIndex << " progress " << c.hasProgress);
        // Keys left by the previous row would count as progress, so each row starts from an empty
        // store.
        prefs_.deleteAll();
        // The stored value is 0 on purpose: the presence of the key means progress, not its value.
        if (c.hasProgress) prefs_.setInt(sceneName(c.buildIndex) + "unlockindex", 0);
        loadNow(c.buildIndex);
        startScene();
        EXPECT_EQ(active("/Guide"), c.guideShown);
    }
}

TEST_F(LevelMangerFlowTest, ResetLevelDeletesExactlyTheProgressKeysOfItsFactory) {
    boot();
    loadNow(3);
    // Loading the factory has written keys of its own; they are cleared so that the final
    // comparison sees nothing but the two sets below.
    prefs_.deleteAll();
    const std::set<std::string> progress = {"Factory3levelpassed",    "Factory3unlockindex", "Factory3secretaryKey",
                                            "Factory3newFacotoryKey", "Factory3timeKey",     "Factory3durationKey",
                                            "Factory3firstMoneyKey"};
    // Near misses that a broad delete by prefix would take along: other keys of the same factory,
    // the progress of the next one, and keys shared by all factories.
    const std::set<std::string> kept = {"Factory3helperUnlockKey", "Factory3truckKey5", "Factory4unlockindex",
                                        "Factory4levelpassed",     "playSpeedKey",      "buildLvIndex"};
    for (const std::string& k : progress) prefs_.setInt(k, 1);
    for (const std::string& k : kept) prefs_.setInt(k, 1);
    level().ResetLevel();
    std::set<std::string> remaining;
    for (const auto& [key, value] : prefs_.entries()) remaining.insert(key);
    // Comparing whole sets catches both a progress key left behind and a kept key deleted by
    // mistake.
    EXPECT_EQ(remaining, kept);
}

TEST_F(LevelMangerFlowTest, UpgradeLevelsLiveUnderTheirKeysAndCashierTypesHaveNone) {
    boot();
    loadNow(3);
    struct Case {
        UpgradeType type;
        const char* key; // null: no stored level
    };
    // Most upgrades are shared by all factories; the helper unlock carries the scene name. The
    // three cashier types have no key, so setting them must leave the store as it was and reading
    // them gives 0.
    const Case cases[] = {
        {UpgradeType::Player_Speed, "playSpeedKey"},
        {UpgradeType::Player_Capacity, "playCapacityKey"},
        {UpgradeType::Worker_Speed, "helperSpeedKey"},
        {UpgradeType::Worker_Capacity, "helperCapacityKey"},
        {UpgradeType::Unlock_Worker, "Factory3helperUnlockKey"},
        {UpgradeType::Unlock_Scooter, "scooterKey"},
        {UpgradeType::Unlock_Trolley, "trolleyKey"},
        {UpgradeType::Unlock_Liftfork, "liftforkKey"},
        {UpgradeType::Cashier_Speed, nullptr},
        {UpgradeType::Cashier_Capacity, nullptr},
        {UpgradeType::Unlock_Cashier, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The size is taken before the call because the test cannot name the key that a cashier
        // type might wrongly create.
        const std::size_t before = prefs_.size();
        level().SetUpgradeStatus(c.type, 3, false);
        if (c.key != nullptr) {
            EXPECT_EQ(prefs_.getInt(c.key), 3);
            EXPECT_EQ(level().GetUpgradeStatus(c.type, false), 3);
        } else {
            EXPECT_EQ(prefs_.size(), before);
            EXPECT_EQ(level().GetUpgradeStatus(c.type, false), 0);
        }
    }
    // The helper unlock belongs to its factory.
    loadNow(4);
    // Level 3 is still stored under the Factory3 key, but the level manager in scene 4 builds the
    // key from its own scene name and finds nothing.
    EXPECT_EQ(level().GetUpgradeStatus(UpgradeType::Unlock_Worker, false), 0);
}

TEST_F(LevelMangerFlowTest, BoughtUpgradesApplyAtOnceWithTheirAnnouncement) {
    boot();
    loadNow(3);
    startScene();
    ASSERT_TRUE(texts().empty());

    // The last argument asks for the upgrade to be applied and announced. Level 2 gives 240 + 2 *
    // 12 = 264, and the number must reach the player as well as DataManager, because the player
    // keeps a speed of its own.
    level().SetUpgradeStatus(UpgradeType::Player_Speed, 2, true);
    EXPECT_EQ(DataManager::instance->walkingSpeed, 264);
    EXPECT_EQ(player().speed, 264.0);
    expectText("SPEED UP", "/Player");
    // Four seconds are 240 frames: the text is still there after 239 and gone after 241.
    stepFrames(239);
    EXPECT_EQ(texts().size(), 1u);
    stepFrames(2);
    EXPECT_TRUE(texts().empty()); // over the player it stays 4 s

    level().SetUpgradeStatus(UpgradeType::Worker_Capacity, 1, true);
    EXPECT_EQ(DataManager::instance->helperCapacity, 4);
    expectText("CARRY MORE", "/Helper");
    // 300 frames are more than the 4 seconds of a player text, so a text that survives here uses
    // the longer time. After 500 frames the 480 of a helper text have passed too.
    stepFrames(300);
    EXPECT_EQ(texts().size(), 1u); // over a helper it stays 8 s
    stepFrames(200);
    EXPECT_TRUE(texts().empty());

    level().SetUpgradeStatus(UpgradeType::Unlock_Worker, 1, true);
    EXPECT_TRUE(partner<WorkerAI>("/Helper").isUnlocked);
    expectText("Helper Unlocked", "/Helper");

    // The look changes in the same call, without a frame in between or a reload of the scene.
    level().SetUpgradeStatus(UpgradeType::Unlock_Trolley, 1, true);
    EXPECT_EQ(player().playerOutlook, PlayerOutlook::Trolley);
    expectText("New Equipment", "/Player");
}

TEST_F(LevelMangerFlowTest, HelperUpgradesWithoutAHelperAreStoredButShowNothing) {
    // The text template is assigned as in the other scenes, so the missing helper is what keeps
    // the list empty. The purchase must still be stored, because a helper in a later factory can
    // use the shared speed level.
    writeScene(5, R"([{"name": "Player", "tag": "Player", "components": [{"type": "Player"}]},
                      {"name": "Level", "components": [{"type": "LevelManger", "upgradeEffect": "@fx/UpgradeText"}]}])");
    boot();
    loadNow(5);
    startScene();
    level().SetUpgradeStatus(UpgradeType::Worker_Speed, 1, true);
    level().SetUpgradeStatus(UpgradeType::Unlock_Worker, 1, true);
    EXPECT_EQ(prefs_.getInt("helperSpeedKey"), 1);
    EXPECT_EQ(prefs_.getInt("Factory5helperUnlockKey"), 1);
    EXPECT_TRUE(texts().empty());
}

TEST_F(LevelMangerFlowTest, StoredEquipmentGivesThePlayerTheLookOfTheBestVehicle) {
    struct Case {
        const char* what;
        bool scooter, trolley, liftfork;
        PlayerOutlook look;
        int speed;
    };
    // The look and the speed are decided separately. A trolley or liftfork takes precedence over
    // the scooter in the look, but the scooter's 100 still counts: scooter and liftfork show the
    // car and walk at 240 + 100 = 340.
    const Case cases[] = {
        {"nothing", false, false, false, PlayerOutlook::Normal, 240},
        {"scooter", true, false, false, PlayerOutlook::Scooter, 340},
        {"trolley", false, true, false, PlayerOutlook::Trolley, 240},
        {"liftfork", false, false, true, PlayerOutlook::Car, 240},
        {"scooter and liftfork", true, false, true, PlayerOutlook::Car, 340},
        {"scooter and trolley", true, true, false, PlayerOutlook::Trolley, 340},
    };
    boot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prefs_.setInt("scooterKey", c.scooter ? 1 : 0);
        prefs_.setInt("trolleyKey", c.trolley ? 1 : 0);
        prefs_.setInt("liftforkKey", c.liftfork ? 1 : 0);
        // Each row loads the factory again so that the equipment is read from the stored keys, as
        // on a normal entry.
        loadNow(3);
        // The look is checked before the scene has started and the speed after it: the look must
        // be right as soon as the scene is loaded.
        EXPECT_EQ(player().playerOutlook, c.look);
        startScene();
        EXPECT_EQ(player().speed, c.speed);
        EXPECT_TRUE(texts().empty()); // stored levels apply without announcement
    }
}

TEST_F(LevelMangerFlowTest, WinBonusesRaiseLevelsAtOnceAndAreAnnouncedOnceInTheNextFactory) {
    boot();
    loadNow(3);
    startScene();
    struct Case {
        BonusType bonus;
        const char* flag;
        const char* levelKey; // null: no level raised
    };
    // Four bonuses raise a stored level and set a flag; double income has no level and sets the
    // flag alone. The flags carry the announcement over to the next factory.
    const Case cases[] = {
        {BonusType::PlayerSpeed, "bonusplayerspeed", "playSpeedKey"},
        {BonusType::PlayerCapacity, "bonusplaycapacity", "playCapacityKey"},
        {BonusType::HelperSpeed, "bonushelperspeed", "helperSpeedKey"},
        {BonusType::HelperCapacity, "bonushelpercapacity", "helperCapacityKey"},
        {BonusType::DoubleIncome, "bonusdoubleincome", nullptr},
    };
    // Starting at 2 shows that a bonus adds one to the existing level, giving 3, rather than
    // setting it to 1.
    prefs_.setInt("playSpeedKey", 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        const int before = c.levelKey != nullptr ? prefs_.getInt(c.levelKey) : 0;
        const std::size_t keysBefore = prefs_.size();
        level().SetAddedBonus(c.bonus);
        EXPECT_EQ(prefs_.getInt(c.flag), 1);
        if (c.levelKey != nullptr) {
            EXPECT_EQ(prefs_.getInt(c.levelKey), before + 1);
        } else {
            // Exactly one new key, the flag: double income must not raise a level by accident.
            EXPECT_EQ(prefs_.size(), keysBefore + 1);
        }
    }
    // Nothing is announced, and no stat changes, in the factory where the bonus was chosen.
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(DataManager::instance->walkingSpeed, 240);

    loadNow(4);
    // Speed level 3 gives 240 + 3 * 12 = 276.
    EXPECT_EQ(DataManager::instance->walkingSpeed, 276); // the raised level applies in the next factory
    startScene();
    expectText("SPEED UP", "/Player");
    // A flag is deleted when its own announcement appears, not all at once. Leaving the factory
    // early therefore keeps the remaining ones for later.
    EXPECT_FALSE(prefs_.hasKey("bonusplayerspeed"));
    EXPECT_TRUE(prefs_.hasKey("bonusplaycapacity"));
    // Announcements follow each other 3 seconds apart while a player text stays for 4, so after
    // 180 frames the first and the second are both visible.
    stepFrames(180);
    EXPECT_EQ(texts().size(), 2u);
    expectText("CARRY MORE", "/Player");
    stepFrames(180);
    for (const Case& c : cases) EXPECT_FALSE(prefs_.hasKey(c.flag)) << c.flag;
    // The double income bonus ends in a running offer rather than a raised level, so the control's
    // state is checked instead of a key.
    EXPECT_TRUE(partner<RVDoubleIncomeControl>("/DoubleIncome").isRunning());

    // The player's landing runs the announcer again: every flag is gone, nothing is shown twice.
    stepFrames(300);
    ASSERT_TRUE(texts().empty());
    level().CheckSavedBonus();
    // 400 frames are longer than the 360 the first round needed, so a repeated announcement would
    // have time to appear.
    stepFrames(400);
    EXPECT_TRUE(texts().empty());
}

TEST_F(LevelMangerFlowTest, AmountOwedAndSecretaryOfferAreStoredPerFactory) {
    boot();
    loadNow(3);
    level().FactoryAmountUpdated(321);
    // The offer level is kept in the store and in the level manager's own field; both are checked,
    // since the running scene uses the field and a later visit depends on the key.
    level().SecretaryUpgraded(4);
    EXPECT_EQ(prefs_.getInt("Factory3newFacotoryKey"), 321);
    EXPECT_EQ(prefs_.getInt("Factory3secretaryKey"), 4);
    EXPECT_EQ(level().secretaryLevel, 4);
}

} // namespace
