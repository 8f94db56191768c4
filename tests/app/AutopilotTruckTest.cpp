// The autopilot loads a truck: it carries the truck's kind from a pile to the bay and, once there, stays
// until the truck is loaded or it carries none of the kind, although a counter beside it sells the same
// kind. Played through the real program on a small floor: a sellable pile of hammers, a one-counter shop
// and an income truck whose boxes fly slowly, so that customers come to the counter while it is loaded.
#include "support/ControlledGame.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <filesystem>
#include <string>

namespace {

using Json = nlohmann::json;

constexpr const char* truckScene = R"({"name": "Bay", "objects": [
    {"name": "Flow", "template": "GameManagerTables", "components": [{"type": "MoneyManager"}]},
    {"name": "Joystick", "tag": "Joystick", "components": [{"type": "Joystick"}]},
    {"name": "Ground", "components": [
        {"type": "BoxCollider", "center": [0, -0.5, 0], "size": [40, 1, 40]},
        {"type": "NavMeshSurface", "size": [40, 0, 40]}]},
    {"name": "Hammers", "position": [8, 0, -6], "components": [
        {"type": "FinishProduct", "isFastStacking": true, "alignType": 2, "isSellable": true},
        {"type": "BulkResources", "outputType": 3, "amount": 30, "refillInterval": 0.5, "finishProduct": "/Hammers"},
        {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}]},
    {"name": "Shop", "components": [{"type": "BuyerZone", "customerObj": "@customers/Shopper", "genInterval": 2,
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
    {"name": "Pile", "position": [12, 0.5, 4], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2]}, {"type": "MoneyZone", "moneyObj": "/Note"}]},
    {"name": "Truck", "template": "sales/Truck", "position": [-4, 0, -12], "components": [
        {"type": "TruckControl", "goodsType": 3, "price": 5, "maxGoods": 20, "InGame": true, "truckDoor": "/Door",
         "objectMoveSpeed": 2}]},
    {"name": "Door", "position": [-30, 0, -12]},
    {"name": "Player", "template": "player/Player", "position": [0, 0, -6], "components": [
        {"type": "Player", "isSkipGrab": true}]}
]})";

glm::vec3 vec(const Json& v) {
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

int hammersCarried(const Json& stack, bw::test::ControlledGame& game) {
    int n = 0;
    for (const Json& item : stack)
        if (game.get(item.get<std::string>(), "ResourcesItem", "resourcesType") == 3) ++n;
    return n;
}

} // namespace

TEST(AutopilotTruck, LoadsTheTruckAndStaysAtTheBayUntilItIsLoadedOrNothingOfItsKindIsLeft) {
    bw::test::TempDir content, data;
    const std::filesystem::path repo = bw::test::repoContentDir();
    for (const char* folder : {"templates", "animators"}) {
        if (std::filesystem::exists(repo / folder))
            std::filesystem::copy(repo / folder, content.path() / folder, std::filesystem::copy_options::recursive);
    }
    content.write("build.json", R"({"scenes": ["scenes/Bay.json"]})");
    content.write("scenes/Bay.json", truckScene);
    content.write("templates/customers/Shopper.json",
                  R"({"name": "Shopper", "tag": "Customer", "components": [{"type": "Customer"}]})");
    const auto log = data.path() / "autopilot.log";
    bw::test::ControlledGame game({"--autopilot", "--autopilot-log", log.string(), "--seed", "5", "--data-dir",
                                   data.path().string(), "--content", content.path().string()},
                                  data.path() / "game.log");
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(game.step(2));
    const std::string player = game.pathOf("Player");
    ASSERT_FALSE(player.empty());

    // The middle of the truck's loading volume, where the autopilot stands.
    glm::vec3 bay =
        vec(game.ask({{"op", "transform"}, {"object", "/Truck"}})["position"]) + glm::vec3{-2.4f, 0.0f, 3.7f};
    bay.y = 0.0f;
    bool wasAtBay = false;
    int visits = 0;
    for (int frame = 0; frame < 60 * 60; frame += 6) {
        ASSERT_TRUE(game.step(6));
        glm::vec3 at = vec(game.ask({{"op", "transform"}, {"object", player}})["position"]);
        at.y = 0.0f;
        const bool atBay = glm::length(at - bay) < 1.5f;
        const int hammers = hammersCarried(game.get(player, "CollectedResources", "collectedResources"), game);
        const bool full = game.get("/Truck", "TruckControl", "isFull").get<bool>();
        if (wasAtBay && !atBay) {
            ++visits;
            SCOPED_TRACE("left the bay at frame " + std::to_string(frame));
            EXPECT_TRUE(full || hammers == 0) << hammers << " hammers carried, the truck not full";
        }
        wasAtBay = atBay;
    }
    // The first order of 20 was loaded and paid, and the counter was served too (the log is complete once
    // the game has ended).
    const int wallet = game.get("/Flow", "MoneyManager", "currentMoney").get<int>();
    EXPECT_EQ(game.quit(), 0);
    const std::string decisions = bw::test::readFile(log);
    EXPECT_GE(visits, 2) << decisions;
    EXPECT_GE(wallet, 20 * 5) << decisions;
    EXPECT_NE(decisions.find("serve-counter /Shop/Counter"), std::string::npos) << decisions;
}
