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

// A ready-made pile of 20 ducks and a saw that turns ducks into robots, on a floor the player (the shipped
// template) walks. Nothing takes robots: the autopilot must fetch ducks and feed the saw, and leave the robots
// where they are rather than fill its stack with items it can hand to no one.
Json productionScene() {
    const Json volume = {{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {2, 2, 2}}};
    Json outputs = Json::array();
    for (int i = 0; i < 5; ++i) outputs.push_back(nullptr);
    outputs[0] = "@items/Duck";
    outputs[4] = "@items/Robot";
    Json objects = Json::array();
    objects.push_back({{"name", "GameManager"},
                       {"tag", "GameManager"},
                       {"components", {{{"type", "GameManager"}, {"Outputs", outputs}}, {{"type", "MoneyManager"}}}}});
    objects.push_back({{"name", "Joystick"}, {"tag", "Joystick"}, {"components", {{{"type", "Joystick"}}}}});
    objects.push_back({{"name", "Ground"},
                       {"components",
                        {{{"type", "BoxCollider"}, {"center", {0, -0.5, 0}}, {"size", {40, 1, 40}}},
                         {{"type", "NavMeshSurface"}, {"size", {40, 0, 40}}}}}});
    objects.push_back({{"name", "Player"},
                       {"template", "player/Player"},
                       {"position", {0, 0, -10}},
                       {"components", {{{"type", "Player"}, {"isSkipGrab", true}}}}});
    objects.push_back({{"name", "Pile"},
                       {"position", {-8, 0, 0}},
                       {"components",
                        {{{"type", "FinishProduct"}, {"isFastStacking", true}, {"alignType", 2}},
                         {{"type", "BulkResources"}, {"outputType", 1}, {"amount", 20}, {"finishProduct", "/Pile"}},
                         volume}}});
    objects.push_back(
        {{"name", "Saw"},
         {"position", {4, 0, 4}},
         {"components",
          {{{"type", "MachineController"},
            {"machineType", 2},
            {"outputType", 5},
            {"finishProduct", "/Saw/Output"},
            {"receiver", "/Saw/Input"},
            {"isRequiredInput", true},
            {"firstInputType", 1},
            {"capacity", 5},
            {"productionInterval", 1.2},
            {"productMovingSpeed", 5},
            {"productFirstAppearPoint", "/Saw/Appear"}},
           {{"type", "NavMeshObstacle"}, {"center", {0, 1, 0}}, {"size", {2, 2, 2}}},
           {{"type", "BoxCollider"}, {"center", {0, 1, 0}}, {"size", {2, 2, 2}}}}},
         {"children",
          {{{"name", "Appear"}, {"position", {0, 1, 0}}},
           {{"name", "Input"},
            {"position", {-3, 0, 0}},
            {"components", {{{"type", "Receiver"}, {"isFastStacking", true}, {"firstInputCap", 25}}, volume}}},
           {{"name", "Output"},
            {"position", {3, 0, 0}},
            {"components",
             {{{"type", "FinishProduct"}, {"Capacity", 50}, {"isFastStacking", true}, {"alignType", 4}}, volume}}}}}});
    return {{"name", "Production"}, {"objects", objects}};
}

std::string item(int kind) {
    return Json{{"name", "Item"}, {"components", {{{"type", "ResourcesItem"}, {"resourcesType", kind}}}}}.dump();
}

Json reply(const std::string& line) {
    return Json::parse(line);
}

std::string get(const std::string& object, const std::string& component, const std::string& field) {
    return Json{{"op", "get"}, {"object", object}, {"component", component}, {"field", field}}.dump() + "\n";
}

// The production scene in a content folder of its own, and the arguments of an autopilot run on it.
std::vector<std::string> productionRun(bw::test::TempDir& content, bw::test::TempDir& data,
                                       const std::filesystem::path& log) {
    const std::filesystem::path repo = bw::test::repoContentDir();
    for (const char* folder : {"templates", "animators"}) {
        if (std::filesystem::exists(repo / folder))
            std::filesystem::copy(repo / folder, content.path() / folder, std::filesystem::copy_options::recursive);
    }
    content.write("build.json", R"({"scenes": ["scenes/Production.json"]})");
    content.write("scenes/Production.json", productionScene().dump(1));
    content.write("templates/items/Duck.json", item(1));
    content.write("templates/items/Robot.json", item(5));
    return {"--headless", "--control",          "--autopilot", "--autopilot-log",      log.string(),
            "--data-dir", data.path().string(), "--content",   content.path().string()};
}

} // namespace

TEST(AutopilotProduction, FeedsTheMachineFromThePileAndLeavesProductsNobodyTakes) {
    bw::test::TempDir content, data;
    const std::filesystem::path log = data.path() / "autopilot.log";
    const std::vector<std::string> args = productionRun(content, data, log);
    // 40 game seconds.
    const auto run =
        bw::test::runProcess(bw::test::beltworksBinary(), args,
                             "{\"op\":\"step\",\"frames\":2400}\n" + get("/Pile", "FinishProduct", "currentLoad") +
                                 get("/Saw/Output", "FinishProduct", "currentLoad") +
                                 get("/Player", "CollectedResources", "collectedResources"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto r = bw::test::lines(run.out);
    ASSERT_EQ(r.size(), 4u) << run.out << run.err;
    const std::string decisions = readFile(log);
    const int pileLeft = reply(r[1])["value"].get<int>();
    const int robotsWaiting = reply(r[2])["value"].get<int>();
    EXPECT_LT(pileLeft, 20) << decisions;
    // The saw ran on the ducks fed to it; its robots wait on the output stack, untaken.
    EXPECT_GT(robotsWaiting, 0) << decisions;
    const auto take = decisions.find("take-products /Pile"), feed = decisions.find("feed-machine /Saw/Input");
    ASSERT_NE(take, std::string::npos) << decisions;
    ASSERT_NE(feed, std::string::npos) << decisions;
    EXPECT_LT(take, feed);
    EXPECT_EQ(decisions.find("take-products /Saw/Output"), std::string::npos) << decisions;
}

// A pile that moves after the autopilot set off for it (a machine's pile popping in with its machine, scaled
// about the machine until the pop-in ends) is fetched from where it is now, not from where it was chosen.
TEST(AutopilotProduction, FollowsAPileThatMovesAfterItWasChosen) {
    bw::test::TempDir content, data;
    const std::filesystem::path log = data.path() / "autopilot.log";
    const std::vector<std::string> args = productionRun(content, data, log);
    const std::string teleport =
        Json{{"op", "teleport"}, {"object", "/Pile"}, {"position", {-14, 0, -8}}}.dump() + "\n";
    // The pile moves 8.5 m a moment after the walk to it began; then 40 game seconds.
    const auto run =
        bw::test::runProcess(bw::test::beltworksBinary(), args,
                             "{\"op\":\"step\",\"frames\":30}\n" + teleport + "{\"op\":\"step\",\"frames\":2400}\n" +
                                 get("/Pile", "FinishProduct", "currentLoad"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto r = bw::test::lines(run.out);
    ASSERT_EQ(r.size(), 4u) << run.out << run.err;
    const std::string decisions = readFile(log);
    ASSERT_NE(decisions.find("take-products /Pile"), std::string::npos) << decisions;
    EXPECT_LT(decisions.find("take-products /Pile"), decisions.find("feed-machine /Saw/Input")) << decisions;
    EXPECT_LT(reply(r[3])["value"].get<int>(), 20) << decisions;
}
