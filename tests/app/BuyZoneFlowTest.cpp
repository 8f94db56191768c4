/*
 * Runs the game binary as a child process on a throwaway content folder and feeds it JSON
 * requests, one per line, then checks the replies. OneFactory writes the scenes and the starting
 * wallet, and its run starts the program with the same arguments each time. Both tests run it
 * twice: the first run pays into a buy zone and the second shows what was kept, because the data
 * folder outlives the process. Replies come back in request order, so r[i] answers the request at
 * position i, counted from zero.
 */
#include "support/Process.h"
#include "support/SceneFixture.h"

#include "platform/PrefsStore.h"

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

namespace {

// A factory whose unlock sequence is: a buy zone of 50, then what it unlocks (a crate that pops in and
// the next zone). The player is a plain kinematic body so the test drives it with teleports.
const char* smallScene = R"({"name": "Small", "objects": [
    {"name": "Flow", "tag": "GameManager", "components": [{"type": "GameManager"}, {"type": "MoneyManager"}]},
    {"name": "Level", "components": [{"type": "LevelManger", "UnlockComponents": ["/Zone1", "/Crate", "/Zone2"]}]},
    {"name": "Player", "tag": "Player", "position": [10, 1, 10], "components": [
        {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8}, {"type": "Rigidbody", "isKinematic": true}]},
    {"name": "Zone1", "position": [0, 0.5, 0], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2]},
        {"type": "BuyZone", "requiredNum_First": 50, "UnlockObjs": ["/Crate", "/Zone2"]}]},
    {"name": "Crate", "active": false, "position": [4, 0.5, 0], "components": [{"type": "AppearScript"}]},
    {"name": "Zone2", "active": false, "position": [-4, 0.5, 0], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2]}, {"type": "AppearScript"},
        {"type": "BuyZone", "requiredNum_First": 500}]}
]})";

// A line that is not JSON makes parse throw, which gtest reports as a failure of the running test.
Json reply(const std::string& line) {
    return Json::parse(line);
}

// The price of 300 is more than the wallet of 100 the test gives, so the zone can only be paid in
// part.
const char* lastScene = R"({"name": "Last", "objects": [
        {"name": "Flow", "tag": "GameManager", "components": [{"type": "GameManager"}, {"type": "MoneyManager"}]},
        {"name": "Level", "components": [{"type": "LevelManger", "UnlockComponents": ["/Finish"]}]},
        {"name": "Player", "tag": "Player", "position": [10, 1, 10], "components": [
            {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8}, {"type": "Rigidbody", "isKinematic": true}]},
        {"name": "Finish", "position": [0, 0.5, 0], "components": [
            {"type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2]},
            {"type": "BuyZone", "requiredNum_First": 300, "UnlockFactory": true}]}]})";

// A content folder with the boot scene and one factory, and a data folder whose wallet holds `money`.
struct OneFactory {
    // Boot is first in the build list and the factory second, so the program reaches the factory
    // by way of the boot scene.
    OneFactory(const std::string& file, const std::string& scene, int money) {
        content.write("build.json", R"({"scenes": ["scenes/Boot.json", "scenes/)" + file + R"("]})");
        content.write("scenes/Boot.json", R"({"name": "Boot", "objects": [
            {"name": "Data", "components": [{"type": "DataManager"}]},
            {"name": "Landing", "components": [{"type": "Landing"}]}]})");
        content.write("scenes/" + file, scene);
        // The store is local to the constructor, so it is closed before run starts the program on
        // the same folder.
        bw::platform::PrefsStore prefs;
        // A constructor cannot use ASSERT, so a failed open or write is kept in ok, which each
        // test must check before its first run.
        ok = prefs.open(data.path()).ok && prefs.setInt("currentMoney", money);
        args = {"--headless", "--control", "--data-dir", data.path().string(), "--content", content.path().string()};
    }
    bw::test::ProcessResult run(const std::string& input) const {
        return bw::test::runProcess(bw::test::beltworksBinary(), args, input);
    }
    // Both folders must live as long as the fixture: args names their paths, and a second run
    // needs the data the first one left.
    bw::test::TempDir content, data;
    std::vector<std::string> args;
    bool ok = false;
};

} // namespace

TEST(BuyZoneFlow, PlayerInAZoneWithMoneyPaysItTheObjectsPopInAndProgressSurvivesARestart) {
    const OneFactory game("Small.json", smallScene, 100);
    ASSERT_TRUE(game.ok);
    // The first five frames let the boot scene hand over to the factory. The teleport then puts
    // the capsule, from 0.1 to 1.9 high, into Zone1's box, from 0 to 1 high, and 150 frames at 60
    // a second give 2.5 seconds for paying and popping in.
    const auto first =
        game.run("{\"op\":\"step\",\"frames\":5}\n"
                 "{\"op\":\"scene\"}\n"
                 "{\"op\":\"teleport\",\"object\":\"/Player\",\"position\":[0,1,0]}\n"
                 "{\"op\":\"step\",\"frames\":150}\n"
                 "{\"op\":\"transform\",\"object\":\"/Crate\"}\n"
                 "{\"op\":\"transform\",\"object\":\"/Zone1\"}\n"
                 "{\"op\":\"get\",\"object\":\"/Flow\",\"component\":\"MoneyManager\",\"field\":\"currentMoney\"}\n"
                 "{\"op\":\"prefs\"}\n");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto r = bw::test::lines(first.out);
    // An ASSERT, since the checks below index into the replies.
    ASSERT_EQ(r.size(), 8u) << first.out << first.err;
    EXPECT_EQ(reply(r[1])["name"], "Small");
    const Json crate = reply(r[4]);
    EXPECT_TRUE(crate["active"].get<bool>());
    EXPECT_NEAR(crate["scale"][1].get<double>(), 1.0, 1e-4); // popped in
    EXPECT_FALSE(reply(r[5])["active"].get<bool>());         // the paid zone hides
    // 100 in the wallet less the price of 50.
    EXPECT_EQ(reply(r[6])["value"].get<int>(), 50);
    // The key starts with the scene's name. Counted from zero, 2 is the place of /Zone2 in
    // UnlockComponents, so the stored position has moved past both the paid zone and the crate.
    EXPECT_EQ(reply(r[7])["values"]["Smallunlockindex"].get<int>(), 2);

    // Nothing is teleported this time: the player stays at its scene position, outside both zones,
    // so what is shown comes from the store alone.
    const auto second = game.run("{\"op\":\"step\",\"frames\":5}\n"
                                 "{\"op\":\"transform\",\"object\":\"/Zone1\"}\n"
                                 "{\"op\":\"transform\",\"object\":\"/Zone2\"}\n");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const auto s = bw::test::lines(second.out);
    ASSERT_EQ(s.size(), 3u) << second.out << second.err;
    // Restored at the stored position: the paid zone stays hidden, the next one is shown. (The crate
    // carries nothing the unlock sequence restores, so it is left as the scene made it.)
    EXPECT_FALSE(reply(s[1])["active"].get<bool>());
    EXPECT_TRUE(reply(s[2])["active"].get<bool>());
}

TEST(BuyZoneFlow, LeavingTheFactoryZoneStoresWhatIsStillOwedAndARestartShowsIt) {
    const OneFactory game("Last.json", lastScene, 100);
    ASSERT_TRUE(game.ok);
    // 240 frames are 4 seconds, enough for the whole wallet to go into the zone. The five frames
    // after the second teleport let the program notice that the player has left before the store
    // is read.
    const auto first = game.run("{\"op\":\"step\",\"frames\":5}\n"
                                "{\"op\":\"teleport\",\"object\":\"/Player\",\"position\":[0,1,0]}\n"
                                "{\"op\":\"step\",\"frames\":240}\n"
                                "{\"op\":\"teleport\",\"object\":\"/Player\",\"position\":[10,1,10]}\n"
                                "{\"op\":\"step\",\"frames\":5}\n"
                                "{\"op\":\"prefs\"}\n");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto r = bw::test::lines(first.out);
    ASSERT_EQ(r.size(), 6u) << first.out << first.err;
    // 300 less the 100 paid leaves 200. The key's spelling must match the stored one exactly.
    EXPECT_EQ(reply(r[5])["values"]["LastnewFacotoryKey"].get<int>(), 200);

    const auto second =
        game.run("{\"op\":\"step\",\"frames\":5}\n"
                 "{\"op\":\"get\",\"object\":\"/Finish\",\"component\":\"BuyZone\",\"field\":\"requiredNum_First\"}\n");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const auto s = bw::test::lines(second.out);
    ASSERT_EQ(s.size(), 2u) << second.out;
    // The scene file still says 300, so 200 can only come from the store.
    EXPECT_EQ(reply(s[1])["value"].get<int>(), 200);
}
