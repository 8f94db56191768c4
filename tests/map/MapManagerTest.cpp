/*
 * Checks the map scene: which land a won factory opens, the timed opening sequence, and where the
 * buttons lead. The first two tests call static rules of MapManager with plain numbers and need no
 * scene. The others write a generated map as build index 11, enter it with a just-won index, step
 * frames at 60 per second and read tints, active flags and positions. The preferences tests share
 * the fixture's store with the manager and compare what it holds before and after a call.
 */
#include "MapFixture.h"

#include "core/DataManager.h"
#include "map/MapManager.h"
#include "platform/Animator.h"
#include "platform/MeshRenderer.h"

#include <climits>

using namespace bw;
using platform::GameObject;

namespace {

constexpr glm::vec4 sceneTint{0.5f, 0.6f, 0.7f, 1.0f};
constexpr glm::vec4 darkTint{0.2f, 0.2f, 0.2f, 0.8f};
constexpr glm::vec3 heroStart{1.0f, 0.0f, -3.0f};

// Each land gets its own x and z, so a character on the wrong land shows up in a position check.
// Land 4 is at (0, 0.5, 22) and land 5 at (10, 0.5, 26); the height of 0.5 shows whether the
// character takes over y, which it must not.
glm::vec3 landPosition(int i) {
    return {10.0f * static_cast<float>(i) - 40.0f, 0.5f, 4.0f * static_cast<float>(i) + 6.0f};
}

// Ten lands (each with a house on it), ten paths, ten product groups (group 4 empty), the character and the
// two buttons. The manager comes first in the file, before the character it looks for.
std::string mapObjects() {
    // std::to_string writes six decimals, so a tint read back can differ slightly from the
    // constant; the color checks therefore use a tolerance.
    auto tint = [](glm::vec4 c) {
        return R"({"type": "MeshRenderer", "color": [)" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " +
               std::to_string(c.b) + ", " + std::to_string(c.a) + R"(], "parts": [{"mesh": "box"}]})";
    };
    std::string lands, paths, goods, landRefs, pathRefs, goodsRefs;
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i);
        const glm::vec3 p = landPosition(i);
        const std::string sep = i == 0 ? "" : ", ";
        lands += sep + R"({"name": "L)" + n + R"(", "position": [)" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                 ", " + std::to_string(p.z) + R"(], "components": [)" + tint(sceneTint) +
                 R"(], "children": [{"name": "House", "components": [)" + tint(sceneTint) + "]}]}";
        paths += sep + R"({"name": "P)" + n + R"(", "components": [)" + tint(sceneTint) + "]}";
        goods += sep + R"({"name": "G)" + n + R"(", "children": )" +
                 (i == 4 ? std::string("[]") : std::string(R"([{"name": "A"}, {"name": "B"}, {"name": "C"}])")) + "}";
        // The manager finds its lands, paths and product groups by these paths, so the names here
        // must match the objects built above. The order of the references gives each land its
        // index.
        landRefs += sep + "\"/Lands/L" + n + "\"";
        pathRefs += sep + "\"/Paths/P" + n + "\"";
        goodsRefs += sep + "\"/Goods/G" + n + "\"";
    }
    return R"([
        {"name": "Map", "components": [{"type": "MapManager", "Lands": [)" +
           landRefs + R"(], "Paths": [)" + pathRefs + R"(], "Products": [)" + goodsRefs +
           R"(], "GoButton": "/UI/Go", "StartOverButton": "/UI/StartOver"}]},
        {"name": "Lands", "children": [)" +
           lands + R"(]},
        {"name": "Paths", "children": [)" +
           paths + R"(]},
        {"name": "Goods", "children": [)" +
           goods + R"(]},
        {"name": "Hero", "tag": "Player", "position": [1, 0, -3], "children": [
            {"name": "Body", "components": [{"type": "Animator", "controller": "player"}, {"type": "FootStepsControl"}]}]},
        {"name": "UI", "children": [{"name": "Go", "active": false}, {"name": "StartOver", "active": false}]}
    ])";
}

void expectColor(glm::vec4 actual, glm::vec4 expected, const std::string& what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " channel " << i;
}

} // namespace

class MapScene : public bw::test::MapFixture {
protected:
    // The scene file must exist before a test calls enter(), which loads it by build index.
    void SetUp() override {
        MapFixture::SetUp();
        writeMap(mapObjects());
    }
    // Looked up again on each call, because every load of the map creates a new manager. The map
    // must be the active scene at that moment.
    MapManager& manager() { return *world().findObjectOfType<MapManager>(); }
    glm::vec4 tintOf(const std::string& path) { return object(path).getComponent<platform::MeshRenderer>()->color; }
    std::string animatorState() { return object("/Hero/Body").getComponent<platform::Animator>()->CurrentStateName(); }
};

// Build indices 1 to 11 open land n - 1, and anything else falls back to land 0. The two integer
// limits check that the range is tested before the subtraction counts, since INT_MIN - 1 would
// overflow.
TEST(MapManagerRules, LandOpenedForEachWonFactory) {
    struct Case {
        int justPassedLv, unlockLv;
    };
    const Case cases[] = {{1, 0}, {2, 1}, {10, 9}, {11, 10}, {0, 0}, {-1, 0}, {12, 0}, {INT_MIN, 0}, {INT_MAX, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.justPassedLv);
        EXPECT_EQ(MapManager::unlockLvFor(c.justPassedLv), c.unlockLv);
    }
}

// The next scene is unlockLv + 2, unless that is the map itself or lies past the build list; then
// it is 2. For example 8 gives 10, 9 would give the map's 11 and so gives 2, and 3 in a list of
// four scenes would give 5 and so gives 2.
TEST(MapManagerRules, GoButtonLoadsTheNextFactoryOrTheFirstRegularOne) {
    struct Case {
        int unlockLv, sceneCount, scene;
    };
    const Case cases[] = {
        {0, 12, 2},  // after the tutorial factory
        {8, 12, 10}, // the tenth factory
        {9, 12, 2},  // would be the map scene itself
        {10, 12, 2}, // build index 12 does not exist
        {3, 4, 2},   // a shorter build list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unlockLv " << c.unlockLv << " of " << c.sceneCount);
        EXPECT_EQ(MapManager::nextSceneFor(c.unlockLv, c.sceneCount, 11), c.scene);
    }
}

TEST_F(MapScene, EveryWonFactoryOpensItsLandAndLeadsOn) {
    struct Case {
        int justPassedLv, unlockLv, next;
        bool startOver;
    };
    const Case cases[] = {{1, 0, 2, false}, {0, 0, 2, false},  {-5, 0, 2, false},
                          {4, 3, 5, false}, {10, 9, -1, true}, {11, 10, 2, false}};
    // The cases share one world, but each enter() loads the map again, so tints and positions
    // start from the scene file.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "justPassedLv " << c.justPassedLv);
        enter(mapIndex, c.justPassedLv);
        EXPECT_EQ(manager().unlockLv, c.unlockLv);
        // The character starts on the land before the opened one, at height 0. With land 0 opening
        // there is no earlier land, so it stays where the scene file puts it.
        const glm::vec3 start = c.unlockLv == 0
                                    ? heroStart
                                    : glm::vec3(landPosition(c.unlockLv - 1).x, 0.0f, landPosition(c.unlockLv - 1).z);
        const glm::vec3 at = object("/Hero").transform().position();
        EXPECT_NEAR(glm::length(at - start), 0.0f, 1e-4f);
        // Longer than the whole sequence, which the timing test below sees finished at 5.9 s.
        stepSeconds(6.0);

        for (int i = 0; i < 10; ++i) {
            const std::string n = std::to_string(i);
            SCOPED_TRACE("land " + n);
            // Earlier lands keep their scene tint, the opened one ends white and later ones are
            // dark. With unlockLv 10 no index is equal, so all ten keep the scene tint.
            const glm::vec4 expected = i < c.unlockLv ? sceneTint : i == c.unlockLv ? glm::vec4(1.0f) : darkTint;
            expectColor(tintOf("/Lands/L" + n), expected, "land");
            expectColor(tintOf("/Lands/L" + n + "/House"), expected, "house");
            EXPECT_EQ(active("/Paths/P" + n), i <= c.unlockLv);
            EXPECT_EQ(active("/Goods/G" + n), i <= c.unlockLv);
            if (i < c.unlockLv) expectColor(tintOf("/Paths/P" + n), sceneTint, "path before");
        }
        // At unlockLv 10 there is no land, path or group left to open. A row with justPassedLv 5
        // would fail here, because group 4 has no models A to C.
        if (c.unlockLv < 10) {
            expectColor(tintOf("/Paths/P" + std::to_string(c.unlockLv)), glm::vec4(1.0f), "opened path");
            for (const char* model : {"A", "B", "C"}) {
                const std::string path = "/Goods/G" + std::to_string(c.unlockLv) + "/" + model;
                EXPECT_TRUE(active(path)) << path;
                EXPECT_NEAR(glm::length(object(path).transform().localScale() - glm::vec3(1.0f)), 0.0f, 1e-5f) << path;
            }
        }
        const glm::vec3 land = c.unlockLv < 10 ? landPosition(c.unlockLv) : glm::vec3(0.0f);
        // The walk ends short of the land's centre: land 3 at (-10, 0.5, 18) gives (-9, 0, 17.1).
        // With nothing to open the character stays at its start.
        const glm::vec3 target = c.unlockLv < 10 ? glm::vec3(0.9f * land.x, 0.0f, 0.95f * land.z) : start;
        EXPECT_NEAR(glm::length(object("/Hero").transform().position() - target), 0.0f, 1e-4f);
        EXPECT_NEAR(object("/Hero").transform().localEulerAngles().y, 180.0f, 1e-3f);
        EXPECT_EQ(animatorState(), "Idle");
        EXPECT_EQ(active("/UI/StartOver"), c.startOver);
        EXPECT_EQ(active("/UI/Go"), !c.startOver);
        // The start-over row has no next scene, so its -1 is never compared.
        if (!c.startOver) {
            manager().GoNextLevel();
            stepFrames(1);
            EXPECT_EQ(world().activeSceneBuildIndex(), c.next);
        }
    }
}

// The times add up from one step to the next, so changing one step shifts all the checks after it.
TEST_F(MapScene, OpeningPlaysLandThenPathThenProductsThenTheWalk) {
    enter(mapIndex, 6); // opens land 5, the character starts on land 4
    stepSeconds(0.6);
    EXPECT_EQ(animatorState(), "Win");
    expectColor(tintOf("/Lands/L5"), darkTint, "land still dark");
    EXPECT_FALSE(active("/Paths/P5"));

    stepSeconds(0.6); // 1.2 s: the land lights up
    const glm::vec4 midway = tintOf("/Lands/L5");
    // Red goes from 0.2 to 1, so a value between 0.25 and 0.95 proves a fade in progress rather
    // than a jump.
    EXPECT_GT(midway.r, darkTint.r + 0.05f);
    EXPECT_LT(midway.r, 0.95f);
    EXPECT_FALSE(active("/Paths/P5"));

    stepSeconds(0.7); // 1.9 s: the path fades in
    EXPECT_TRUE(active("/Paths/P5"));
    const float alpha = tintOf("/Paths/P5").a;
    EXPECT_GT(alpha, 0.05f);
    EXPECT_LT(alpha, 0.95f);

    stepSeconds(1.0); // 2.9 s: products pop up half a second apart
    EXPECT_TRUE(active("/Goods/G5/A"));
    EXPECT_FALSE(active("/Goods/G5/B"));
    stepSeconds(0.5);
    EXPECT_TRUE(active("/Goods/G5/B"));
    EXPECT_FALSE(active("/Goods/G5/C"));
    const glm::vec3 onLand4(landPosition(4).x, 0.0f, landPosition(4).z);
    EXPECT_NEAR(glm::length(object("/Hero").transform().position() - onLand4), 0.0f, 1e-4f);

    stepSeconds(1.5); // 4.9 s: walking to land 5
    const glm::vec3 target(0.9f * landPosition(5).x, 0.0f, 0.95f * landPosition(5).z);
    const glm::vec3 at = object("/Hero").transform().position();
    // The walk is about 9.4 units long; being away from both ends proves the character is under
    // way.
    EXPECT_GT(glm::length(at - onLand4), 0.5f);
    EXPECT_GT(glm::length(at - target), 0.5f);
    EXPECT_EQ(animatorState(), "Walking");
    const glm::vec3 facing = object("/Hero").transform().forward();
    // A dot product above 0.99 allows about 8 degrees between the facing and the line to the
    // target.
    EXPECT_GT(glm::dot(facing, glm::normalize(target - onLand4)), 0.99f);
    EXPECT_FALSE(active("/UI/Go"));

    stepSeconds(1.0);
    EXPECT_TRUE(active("/UI/Go"));
}

TEST_F(MapScene, EmptyProductGroupStillWaitsBeforeTheWalk) {
    enter(mapIndex, 5); // land 4 has no product models
    const glm::vec3 start = object("/Hero").transform().position();
    // At 4.1 s the character still stands on land 3, and by 4.4 s it has left, so the empty group
    // does not bring the walk forward.
    stepSeconds(2.7 + 1.4);
    EXPECT_TRUE(active("/Goods/G4"));
    EXPECT_NEAR(glm::length(object("/Hero").transform().position() - start), 0.0f, 1e-4f);
    stepSeconds(0.3);
    EXPECT_GT(glm::length(object("/Hero").transform().position() - start), 0.1f);
}

TEST_F(MapScene, WithoutSaveDataTheTutorialLandOpens) {
    DataManager::instance.reset();
    std::string error;
    // Loaded directly, because enter() would write a just-won index into the save data this test
    // has removed.
    ASSERT_TRUE(world().loadSceneNow(mapIndex, error)) << error;
    stepFrames(1);
    EXPECT_EQ(manager().unlockLv, 0);
}

TEST_F(MapScene, StartOverKeepsExactlyTheSixKeysAndGoesToTheFirstFactory) {
    // One kept value is 0, so the test can tell a key stored as zero from a key that was dropped.
    const std::vector<std::pair<std::string, int>> kept = {{"playSpeedKey", 4}, {"playCapacityKey", 2},
                                                           {"scooterKey", 1},   {"trolleyKey", 0},
                                                           {"liftforkKey", 1},  {"currentMoney", 1234}};
    for (const auto& [key, value] : kept) prefs_.setInt(key, value);
    for (const char* key : {"unlock_3", "Sound", "level", "buildLvIndex", "justPassedLv", "Factory4levelpassed",
                            "workerSpeedKey", "maptip", "gameSpeed"})
        prefs_.setInt(key, 7);
    prefs_.setString("Factory2truckKey0", "5");
    enter(mapIndex, 10);
    manager().StartOver();
    stepFrames(1);
    EXPECT_EQ(world().activeSceneBuildIndex(), 2);

    // What the file holds after a restart.
    prefs_.close();
    platform::PrefsStore reopened;
    // A second store on the same directory shows what reached the file, not what the first one
    // held in memory.
    ASSERT_TRUE(reopened.open(data_.path()).ok);
    const auto entries = reopened.entries();
    // An equal count together with the lookups below proves that no other key survived.
    ASSERT_EQ(entries.size(), kept.size());
    for (const auto& [key, value] : kept) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(reopened.hasKey(key));
        EXPECT_EQ(reopened.getInt(key, -1), value);
    }
}

TEST_F(MapScene, StartOverOnAnEmptyStoreWritesTheSixKeysAsZero) {
    enter(mapIndex, 10);
    // Emptied after entering, so nothing stored before or during the load can supply a value.
    prefs_.deleteAll();
    manager().StartOver();
    // Checked before another frame runs, so these are the keys StartOver itself wrote.
    EXPECT_EQ(prefs_.size(), MapManager::keptKeys().size());
    for (const std::string& key : MapManager::keptKeys()) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(prefs_.hasKey(key));
        EXPECT_EQ(prefs_.getInt(key, -1), 0);
    }
}

TEST_F(MapScene, UpgradeKeysReadZeroWhenAbsentAndAreStored) {
    enter(mapIndex, 1);
    EXPECT_EQ(manager().CheckUpgradeKey("playSpeedKey"), 0);
    manager().SetUpgradeKey("playSpeedKey", 3);
    EXPECT_EQ(manager().CheckUpgradeKey("playSpeedKey"), 3);
    // Read from the store directly, to show that the manager does not just remember the value.
    EXPECT_EQ(prefs_.getInt("playSpeedKey", -1), 3);
}
