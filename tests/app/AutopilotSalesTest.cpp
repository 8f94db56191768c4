/*
 * Runs the real program on a throwaway content folder holding one small shop scene, and lets the
 * autopilot play it with no joystick input from the test. Control requests go in as lines of JSON
 * on standard input: one advances the game, the next reads the wallet. The replies show that money
 * arrived, while the decision log in the data folder shows how. The process must have ended before
 * the log is read, and both temporary folders must outlive that read.
 */
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

using Json = nlohmann::json;

namespace {

using bw::test::readFile;

// The game's own item tables; a sellable pile of ducks opens a shop with one counter; the counter's sales land on a
// money pile. The player is the shipped template; everything it does there is the autopilot's.
constexpr const char* shopScene = R"({"name": "Shop", "objects": [
    {"name": "Flow", "template": "GameManagerTables", "components": [{"type": "MoneyManager"}]},
    {"name": "Joystick", "tag": "Joystick", "components": [{"type": "Joystick"}]},
    {"name": "Ground", "components": [
        {"type": "BoxCollider", "center": [0, -0.5, 0], "size": [40, 1, 40]},
        {"type": "NavMeshSurface", "size": [40, 0, 40]}]},
    {"name": "Ducks", "position": [8, 0, -6], "components": [
        {"type": "FinishProduct", "isFastStacking": true, "alignType": 2, "isSellable": true},
        {"type": "BulkResources", "outputType": 1, "amount": 30, "finishProduct": "/Ducks"},
        {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}]},
    {"name": "Shop", "components": [{"type": "BuyerZone", "customerObj": "@customers/Shopper", "genInterval": 1000,
        "PointA": "/Shop/PointA", "PointB": "/Shop/PointB", "customerPoints_A": "/Shop/Counter"}],
      "children": [
        {"name": "PointA", "position": [0, 0, 12]},
        {"name": "PointB", "position": [0, 0, 6]},
        {"name": "Counter", "components": [
            {"type": "CustomerPoint", "isFastStacking": true, "firstQPoint": "/Shop/Counter/FirstQ", "MoneyZone": "/Pile"},
            {"type": "BoxCollider", "isTrigger": true, "size": [3, 2, 3], "center": [0, 1, 0]}],
          "children": [{"name": "FirstQ", "position": [0, 0, 2]}]}
      ]},
    {"name": "Note"},
    {"name": "Pile", "position": [-8, 0.5, 0], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2]}, {"type": "MoneyZone", "moneyObj": "/Note"}]},
    {"name": "Player", "template": "player/Player", "position": [0, 0, -10], "components": [
        {"type": "Player", "isSkipGrab": true}]}
]})";

} // namespace

TEST(AutopilotSales, FetchesGoodsServesTheCounterAndCollectsTheSale) {
    bw::test::TempDir content, data;
    const std::filesystem::path repo = bw::test::repoContentDir();
    // The shipped folders are copied so that the test can add a customer template without touching
    // the repository. The copy comes before that write because a recursive copy without an
    // overwrite option throws on a file that already exists at the target.
    for (const char* folder : {"templates", "animators"}) {
        if (std::filesystem::exists(repo / folder))
            std::filesystem::copy(repo / folder, content.path() / folder, std::filesystem::copy_options::recursive);
    }
    content.write("build.json", R"({"scenes": ["scenes/Shop.json"]})");
    content.write("scenes/Shop.json", shopScene);
    content.write("templates/customers/Shopper.json",
                  R"({"name": "Shopper", "tag": "Customer", "components": [{"type": "Customer"}]})");
    const std::filesystem::path log = data.path() / "autopilot.log";
    // A fixed seed keeps the decisions the same from run to run, so the order checked below does
    // not vary.
    const std::vector<std::string> args = {
        "--headless", "--control",  "--autopilot",        "--autopilot-log", log.string(),           "--seed",
        "3",          "--data-dir", data.path().string(), "--content",       content.path().string()};
    // A minute of game time: the customer's walk in, the order, the hand-over and the pile.
    const auto run = bw::test::runProcess(
        bw::test::beltworksBinary(), args,
        "{\"op\":\"step\",\"frames\":3600}\n"
        "{\"op\":\"get\",\"object\":\"/Flow\",\"component\":\"MoneyManager\",\"field\":\"currentMoney\"}\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto r = bw::test::lines(run.out);
    // One reply per request: r[0] answers the step and r[1] the wallet query, so the count must
    // hold before r[1] is read.
    ASSERT_EQ(r.size(), 2u) << run.out << run.err;
    const std::string decisions = readFile(log);
    EXPECT_GT(Json::parse(r[1])["value"].get<int>(), 0) << decisions;
    // Each find gives the offset of the first mention, so the comparisons below order the first
    // time each decision was logged; later repeats do not matter.
    const auto take = decisions.find("take-products /Ducks"), serve = decisions.find("serve-counter /Shop/Counter"),
               collect = decisions.find("collect-money /Pile");
    // A missing entry gives npos, the largest offset, which would pass as "later" in the
    // comparisons, so presence is settled first.
    ASSERT_NE(take, std::string::npos) << decisions;
    ASSERT_NE(serve, std::string::npos) << decisions;
    ASSERT_NE(collect, std::string::npos) << decisions;
    EXPECT_LT(take, serve);
    EXPECT_LT(serve, collect);
}
