#include "support/Process.h"
#include "support/SceneFixture.h"

#include "platform/PrefsStore.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

using Json = nlohmann::json;

namespace {

using bw::test::readFile;

// A floor with a wall between the player and a money pile of 70; a buy zone of 50 beyond it unlocks a
// crate and a second zone of 500 that the wallet cannot pay. The player is the shipped template (its
// physics body answers the joystick), steerable at once.
const char* floorScene = R"({"name": "Floor", "objects": [
    {"name": "Flow", "tag": "GameManager", "components": [{"type": "GameManager"}, {"type": "MoneyManager"}]},
    {"name": "Level", "components": [{"type": "LevelManger", "UnlockComponents": ["/Zone1", "/Crate", "/Zone2"]}]},
    {"name": "Joystick", "tag": "Joystick", "components": [{"type": "Joystick"}]},
    {"name": "Ground", "components": [
        {"type": "BoxCollider", "center": [0, -0.5, 0], "size": [30, 1, 30]},
        {"type": "NavMeshSurface", "size": [30, 0, 30]}]},
    {"name": "Wall", "position": [0, 1, -4], "components": [
        {"type": "BoxCollider", "size": [10, 2, 1]}, {"type": "NavMeshObstacle", "size": [10, 2, 1]}]},
    {"name": "Player", "template": "player/Player", "position": [0, 0, -9], "components": [
        {"type": "Player", "isSkipGrab": true}]},
    {"name": "Note"},
    {"name": "Pile", "position": [0, 0.5, 0], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2]},
        {"type": "MoneyZone", "moneyObj": "/Note", "initalAmount": 70}]},
    {"name": "Zone1", "position": [6, 0.5, 4], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2]},
        {"type": "BuyZone", "requiredNum_First": 50, "UnlockObjs": ["/Crate", "/Zone2"]}]},
    {"name": "Crate", "active": false, "position": [8, 0.5, 8], "components": [{"type": "AppearScript"}]},
    {"name": "Zone2", "active": false, "position": [-6, 0.5, 4], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2]}, {"type": "AppearScript"},
        {"type": "BuyZone", "requiredNum_First": 500}]}
]})";

// A screen panel with a button that hides it, and the same again under a full-screen image that
// catches the pointer: a person can press only the first.
const char* panelScene = R"({"name": "Panels", "objects": [
    {"name": "Flow", "tag": "GameManager", "components": [
        {"type": "GameManager", "WellDonePanel": "/Canvas/WellDone"}, {"type": "MoneyManager"}]},
    {"name": "Other", "components": [{"type": "GameManager", "WellDonePanel": "/Canvas/Covered"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "WellDone", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0.5, 1], "sizeDelta": [0, 0]}],
         "children": [{"name": "Ok", "components": [
            {"type": "UiRect", "sizeDelta": [200, 80]}, {"type": "UiImage"},
            {"type": "Button", "onClick": [{"target": "/Flow", "component": "GameManager", "operation": "HideWellDone"}]}]}]},
        {"name": "Covered", "components": [{"type": "UiRect", "anchorMin": [0.5, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
         "children": [{"name": "Ok", "components": [
            {"type": "UiRect", "sizeDelta": [200, 80]}, {"type": "UiImage"},
            {"type": "Button", "onClick": [{"target": "/Other", "component": "GameManager", "operation": "HideWellDone"}]}]}]},
        {"name": "Cover", "components": [
            {"type": "UiRect", "anchorMin": [0.5, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "UiImage", "raycastTarget": true}]}
    ]}
]})";

Json reply(const std::string& line) {
    return Json::parse(line);
}

// A content folder with the game's templates and animators, the boot scene and one scene of ours.
struct OneScene {
    explicit OneScene(const std::string& scene) {
        const std::filesystem::path repo = bw::test::repoContentDir();
        for (const char* folder : {"templates", "animators"}) {
            if (std::filesystem::exists(repo / folder))
                std::filesystem::copy(repo / folder, content.path() / folder, std::filesystem::copy_options::recursive);
        }
        content.write("build.json", R"({"scenes": ["scenes/Boot.json", "scenes/Ours.json"]})");
        content.write("scenes/Boot.json", R"({"name": "Boot", "objects": [
            {"name": "Data", "components": [{"type": "DataManager"}]},
            {"name": "Landing", "components": [{"type": "Landing"}]}]})");
        content.write("scenes/Ours.json", scene);
        bw::platform::PrefsStore prefs;
        ok = prefs.open(data.path()).ok && prefs.setInt("currentMoney", 0);
        log = data.path() / "autopilot.log";
        args = {"--headless", "--control",  "--autopilot",        "--autopilot-log", log.string(),           "--seed",
                "7",          "--data-dir", data.path().string(), "--content",       content.path().string()};
    }
    bw::test::ProcessResult run(const std::string& input) const {
        return bw::test::runProcess(bw::test::beltworksBinary(), args, input);
    }
    bw::test::TempDir content, data;
    std::filesystem::path log;
    std::vector<std::string> args;
    bool ok = false;
};

std::string get(const std::string& object, const std::string& component, const std::string& field) {
    return R"({"op":"get","object":")" + object + R"(","component":")" + component + R"(","field":")" + field + "\"}\n";
}

} // namespace

TEST(Autopilot, WalksAroundTheWallCollectsThePilePaysTheZoneItCanAffordAndWaitsByTheNext) {
    const OneScene game(floorScene);
    ASSERT_TRUE(game.ok);
    // 20 game seconds: the walk round the wall, the pile, the walk to the zone and its paying.
    const auto run = game.run("{\"op\":\"step\",\"frames\":1200}\n"
                              "{\"op\":\"scene\"}\n" +
                              get("/Flow", "MoneyManager", "currentMoney") + get("/Pile", "MoneyZone", "actualAmount") +
                              "{\"op\":\"transform\",\"object\":\"/Crate\"}\n"
                              "{\"op\":\"transform\",\"object\":\"/Zone1\"}\n"
                              "{\"op\":\"transform\",\"object\":\"/Player\"}\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto r = bw::test::lines(run.out);
    ASSERT_EQ(r.size(), 7u) << run.out << run.err;
    ASSERT_EQ(reply(r[1])["name"], "Floor") << run.out;
    EXPECT_EQ(reply(r[2])["value"].get<int>(), 20); // 70 collected, 50 paid
    EXPECT_EQ(reply(r[3])["value"].get<int>(), 0);
    EXPECT_TRUE(reply(r[4])["active"].get<bool>());  // the zone unlocked the crate
    EXPECT_FALSE(reply(r[5])["active"].get<bool>()); // and hid
    // Waiting beside the unaffordable zone at (-6, 4): about two metres off, outside its volume.
    const Json at = reply(r[6])["position"];
    const float dx = at[0].get<float>() + 6.0f, dz = at[2].get<float>() - 4.0f;
    const float off = std::sqrt(dx * dx + dz * dz);
    EXPECT_GT(off, 1.4f);
    EXPECT_LT(off, 2.8f);

    // The log names each decision with its frame, in the order they were taken.
    const std::string log = readFile(game.log);
    const auto collect = log.find("collect-money /Pile"), pay = log.find("pay-buy-zone /Zone1"),
               wait = log.find("wait-near-buy-zone /Zone2");
    ASSERT_NE(collect, std::string::npos) << log;
    ASSERT_NE(pay, std::string::npos) << log;
    ASSERT_NE(wait, std::string::npos) << log;
    EXPECT_LT(collect, pay);
    EXPECT_LT(pay, wait);
    EXPECT_EQ(log.rfind("frame ", 0), 0u);

    // The same seed plays the same game: the same decisions on the same frames.
    const OneScene again(floorScene);
    ASSERT_TRUE(again.ok);
    ASSERT_EQ(again.run("{\"op\":\"step\",\"frames\":1200}\n").exitCode, 0);
    EXPECT_EQ(readFile(again.log), log);
}

TEST(Autopilot, PressesAScreenButtonThroughThePointerOnlyWhereAPersonCouldReachIt) {
    const OneScene game(panelScene);
    ASSERT_TRUE(game.ok);
    const auto run = game.run("{\"op\":\"step\",\"frames\":120}\n"
                              "{\"op\":\"transform\",\"object\":\"/Canvas/WellDone\"}\n"
                              "{\"op\":\"transform\",\"object\":\"/Canvas/Covered\"}\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto r = bw::test::lines(run.out);
    ASSERT_EQ(r.size(), 3u) << run.out << run.err;
    EXPECT_FALSE(reply(r[1])["active"].get<bool>()); // pressed: the panel hid itself
    EXPECT_TRUE(reply(r[2])["active"].get<bool>());  // under the cover: never pressed
    const std::string log = readFile(game.log);
    EXPECT_NE(log.find("press /Canvas/WellDone/Ok (HideWellDone)"), std::string::npos) << log;
    EXPECT_NE(log.find("/Canvas/Covered/Ok (HideWellDone) is covered"), std::string::npos) << log;
}

TEST(Autopilot, HeadlessRunPrintsNothingWhenQuiet) {
    const OneScene game(floorScene);
    ASSERT_TRUE(game.ok);
    std::vector<std::string> args = {"--headless",
                                     "--autopilot",
                                     "--quiet",
                                     "--frames",
                                     "300",
                                     "--data-dir",
                                     game.data.path().string(),
                                     "--content",
                                     game.content.path().string()};
    const auto run = bw::test::runProcess(bw::test::beltworksBinary(), args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST(Autopilot, PressesTheGoButtonOfTheGamesOwnMapScene) {
    // The map scene of the game's content: its go button appears once the map has shown the way on.
    std::ifstream buildFile(std::filesystem::path(bw::test::repoContentDir()) / "build.json");
    const Json build = Json::parse(buildFile);
    int map = -1;
    for (int i = 0; i < static_cast<int>(build["scenes"].size()); ++i)
        if (build["scenes"][i] == "scenes/Map.json") map = i;
    ASSERT_GE(map, 0);
    bw::test::TempDir data;
    const std::filesystem::path log = data.path() / "autopilot.log";
    const std::vector<std::string> args = {"--headless",
                                           "--control",
                                           "--autopilot",
                                           "--autopilot-log",
                                           log.string(),
                                           "--scene",
                                           std::to_string(map),
                                           "--data-dir",
                                           data.path().string(),
                                           "--content",
                                           bw::test::repoContentDir()};
    const auto run = bw::test::runProcess(bw::test::beltworksBinary(), args,
                                          "{\"op\":\"step\",\"frames\":900}\n{\"op\":\"scene\"}\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto r = bw::test::lines(run.out);
    ASSERT_EQ(r.size(), 2u) << run.out << run.err;
    const std::string decisions = readFile(log);
    EXPECT_NE(decisions.find("(GoNextLevel)"), std::string::npos) << decisions;
    EXPECT_NE(reply(r[1])["buildIndex"].get<int>(), map) << decisions; // the go button left the map
}

TEST(Autopilot, APersonTakingTheStickPlaysUntilTheyLetGoAndAWhileAfter) {
    const OneScene game(floorScene);
    ASSERT_TRUE(game.ok);
    const auto run = game.run("{\"op\":\"step\",\"frames\":5}\n"
                              "{\"op\":\"joystick\",\"x\":-1,\"y\":0}\n"
                              "{\"op\":\"step\",\"frames\":60}\n"
                              "{\"op\":\"transform\",\"object\":\"/Player\"}\n"
                              "{\"op\":\"joystick\",\"x\":0,\"y\":0}\n"
                              "{\"op\":\"step\",\"frames\":240}\n" + // within the 5 s after letting go
                              get("/Flow", "MoneyManager", "currentMoney") +
                              "{\"op\":\"step\",\"frames\":1500}\n" + get("/Flow", "MoneyManager", "currentMoney"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto r = bw::test::lines(run.out);
    ASSERT_EQ(r.size(), 9u) << run.out << run.err;
    // The autopilot would have gone right, round the wall's east end; the person went left.
    EXPECT_LT(reply(r[3])["position"][0].get<float>(), -3.0f);
    EXPECT_EQ(reply(r[6])["value"].get<int>(), 0);
    EXPECT_EQ(reply(r[8])["value"].get<int>(), 20); // then it played: the pile in, the zone paid
    EXPECT_NE(readFile(game.log).find("a person has the stick"), std::string::npos);
}
