/*
 * Runs the built program as a child process and judges it by its output and exit code. The first
 * test writes a small shop to a temporary content folder, queues a whole script of JSON commands
 * as standard input and then reads back one reply line per command. Since the script is complete
 * before the process starts, it cannot react to replies, so its run times must be long enough for
 * each stage. The second test runs the program with --validate, on the same shop and on small
 * broken scenes, and looks for the message that names the fault.
 */
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using Json = nlohmann::json;

namespace {

// A small shop: a machine's output stack of ducks (not yet sellable), a buyer zone with one crowd counter
// and its money pile, and a player far away carrying five ducks once the test hands them over.
constexpr const char* shopScene = R"({
  "name": "SalesFloor",
  "objects": [
    {"name": "Machine", "children": [{"name": "Out", "position": [8, 0, 8],
      "components": [{"type": "FinishProduct", "finishProductType": 1, "isSellable": false}]}]},
    {"name": "Shop", "components": [{"type": "BuyerZone", "customerObj": "@customers/Shopper", "genInterval": 1000,
        "PointA": "/Shop/PointA", "PointB": "/Shop/PointB", "customerPoints_A": "/Shop/Counter"}],
      "children": [
        {"name": "PointA", "position": [0, 0, 12]},
        {"name": "PointB", "position": [0, 0, 6]},
        {"name": "Counter", "components": [
            {"type": "CustomerPoint", "isFastStacking": true, "firstQPoint": "/Shop/Counter/FirstQ",
             "MoneyZone": "/Pile"},
            {"type": "BoxCollider", "isTrigger": true, "size": [3, 2, 3], "center": [0, 1, 0]}],
          "children": [{"name": "FirstQ", "position": [0, 0, 2]}]}
      ]},
    {"name": "Pile", "position": [-12, 0, 0], "components": [{"type": "MoneyZone"}]},
    {"name": "Player", "tag": "Player", "position": [20, 0, 0], "components": [
        {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
        {"type": "CapsuleCollider", "radius": 0.4, "height": 1.9, "center": [0, 0.95, 0]},
        {"type": "CollectedResources", "capacity": 10, "isFastStacking": true},
        {"type": "Player", "isSkipGrab": true, "collectedResources": "/Player"}]},
    {"name": "Duck1", "components": [{"type": "ResourcesItem", "resourcesType": 1}]},
    {"name": "Duck2", "components": [{"type": "ResourcesItem", "resourcesType": 1}]},
    {"name": "Duck3", "components": [{"type": "ResourcesItem", "resourcesType": 1}]},
    {"name": "Duck4", "components": [{"type": "ResourcesItem", "resourcesType": 1}]},
    {"name": "Duck5", "components": [{"type": "ResourcesItem", "resourcesType": 1}]}
  ]
})";

// Commands are separated by line breaks. dump() without an indent writes the object on a single
// line, so the added newline is the only one.
std::string line(const Json& j) {
    return j.dump() + "\n";
}

// Builds the command that reads one field of a component, with the object given by its scene path.
// The reply carries the result under "value".
Json get(const std::string& object, const std::string& component, const std::string& field) {
    return {{"op", "get"}, {"object", object}, {"component", component}, {"field", field}};
}

Json run(double seconds) {
    return {{"op", "run"}, {"seconds", seconds}};
}

// The order of the commands is the story under test: nobody comes while nothing is sellable, then
// one customer walks in, is served, pays and leaves. Moving a command changes what the later
// readings mean.
TEST(SalesFloorControl, OnceSomethingSellsACustomerIsServedByThePlayerWalksOutAndTheSaleLiesOnThePile) {
    bw::test::TempDir content;
    content.write("build.json", R"({"scenes": ["scenes/shop.json"]})");
    content.write("scenes/shop.json", shopScene);
    content.write("templates/customers/Shopper.json",
                  R"({"name": "Shopper", "tag": "Customer", "components": [{"type": "Customer"}]})");
    // An empty data folder of its own keeps the run independent of data saved by other runs.
    bw::test::TempDir data;

    std::vector<std::string> labels;
    std::string input;
    // Only queues the command. Label and line are added together, so the label at index i belongs
    // to reply line i, which is what reply() relies on.
    const auto send = [&](const std::string& label, const Json& command) {
        labels.push_back(label);
        input += line(command);
    };
    // The machine's goods are not sellable yet, so these four seconds must bring no customer.
    send("wait unsellable", run(4.0));
    send("nobody yet", {{"op", "find"}, {"tag", "Customer"}});
    send("sellable", {{"op", "set"},
                      {"object", "/Machine/Out"},
                      {"component", "FinishProduct"},
                      {"field", "isSellable"},
                      {"value", true}});
    // Five ducks cover the largest order the test accepts. The player stands at x 20, outside the
    // counter's trigger box, so nothing is handed over yet. The repeated label does no harm
    // because these replies are checked only by index.
    for (int i = 1; i <= 5; ++i)
        send("carry", {{"op", "call"},
                       {"object", "/Player"},
                       {"component", "CollectedResources"},
                       {"method", "AddResouces"},
                       {"args", Json::array({"/Duck" + std::to_string(i)})}});
    send("walk in", run(30.0));
    send("customers", {{"op", "find"}, {"tag", "Customer"}});
    send("open", get("/Shop/Counter", "CustomerPoint", "isAvailable"));
    // Read before any duck is handed over, because the number left on the player is later compared
    // with it.
    send("order", get("/Shop/Counter", "CustomerPoint", "firstInputCap"));
    send("served", get("/Shop/Counter", "CustomerPoint", "currentCustomer"));
    // The counter's trigger box is 3 by 3 on the ground around the origin, so this puts the player
    // in its middle.
    send("teleport in", {{"op", "teleport"}, {"object", "/Player"}, {"position", Json::array({0, 0, 0})}});
    send("hand over", run(1.0));
    // Takes the player out of the trigger box again, so that nobody stands at the counter during
    // the long run that follows.
    send("teleport out", {{"op", "teleport"}, {"object", "/Player"}, {"position", Json::array({20, 0, 0})}});
    send("left on player", get("/Player", "CollectedResources", "collectedResources"));
    send("status", get("/Shopper", "Customer", "customerStatus"));
    send("closed", get("/Shop/Counter", "CustomerPoint", "isAvailable"));
    send("sale", get("/Pile", "MoneyZone", "actualAmount"));
    send("walk out", run(70.0));
    // Must stay the last command: this query is expected to fail, and the check that replies are
    // ok leaves out exactly the last one.
    send("gone", {{"op", "transform"}, {"object", "/Shopper"}});

    // The fixed seed makes the random draws, such as the size of the order, repeat from run to
    // run. Scene 0 is the first entry in build.json.
    const auto r = bw::test::runProcess(bw::test::beltworksBinary(),
                                        {"--headless", "--control", "--seed", "3", "--data-dir", data.path().string(),
                                         "--content", content.path().string(), "--scene", "0"},
                                        input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto out = bw::test::lines(r.out);
    // If a reply were missing or extra, labels and lines would no longer match and the checks
    // below would read the wrong answers, so the test stops here.
    ASSERT_EQ(out.size(), labels.size()) << r.out << r.err;
    // Returns the first reply with the label, so a reading needs a unique label. An unknown label
    // gives a null value.
    const auto reply = [&](const std::string& label) {
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (labels[i] == label) return Json::parse(out[i]);
        return Json{};
    };
    for (std::size_t i = 0; i + 1 < labels.size(); ++i) EXPECT_TRUE(Json::parse(out[i])["ok"].get<bool>()) << out[i];

    EXPECT_TRUE(reply("nobody yet")["objects"].empty());
    // A genInterval of 1000 is far longer than the script, so exactly one customer is expected.
    ASSERT_EQ(reply("customers")["objects"].size(), 1u) << reply("customers");
    EXPECT_TRUE(reply("open")["value"].get<bool>());
    const int order = reply("order")["value"].get<int>();
    EXPECT_GE(order, 1);
    EXPECT_LE(order, 5);
    EXPECT_EQ(reply("served")["value"].get<std::string>(), "/Shopper");
    // Only the ordered ducks may leave the stack: an order of 2 leaves 3 on the player.
    EXPECT_EQ(reply("left on player")["value"].size(), static_cast<std::size_t>(5 - order));
    EXPECT_EQ(reply("status")["value"].get<int>(), 3); // Done: walking out
    EXPECT_FALSE(reply("closed")["value"].get<bool>());
    // The range is the same for an order of one duck as for five.
    const int sale = reply("sale")["value"].get<int>();
    EXPECT_GE(sale, 30);
    EXPECT_LE(sale, 99);
    const Json gone = reply("gone");
    EXPECT_FALSE(gone["ok"].get<bool>()) << gone;
}

} // namespace

namespace {

// Only the scene differs between calls. The customer template is written each time so that
// "@customers/Shopper" can be resolved and a reported fault comes from the scene.
void writeShopContent(const bw::test::TempDir& content, const std::string& scene) {
    content.write("build.json", R"({"scenes": ["scenes/shop.json"]})");
    content.write("scenes/shop.json", scene);
    content.write("templates/customers/Shopper.json",
                  R"({"name": "Shopper", "tag": "Customer", "components": [{"type": "Customer"}]})");
}

TEST(SalesSceneRules, AWellFormedShopPassesAndEachMissingPartIsNamed) {
    {
        // The intact shop has to pass first. Otherwise a validator that rejects everything would
        // also satisfy the exit code check of the broken scenes.
        bw::test::TempDir content;
        writeShopContent(content, shopScene);
        const auto r =
            bw::test::runProcess(bw::test::beltworksBinary(), {"--validate", "--content", content.path().string()});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    }
    // The first field holds the text that goes inside the scene's "objects" array, without the
    // brackets. The second is a part of the output: object path, component, then the fault.
    struct Case {
        const char* objects;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"name": "S", "components": [{"type": "SellingPoint", "goodsType": 0, "customer": "@customers/Shopper",
             "firstQPoint": "/S"}]})",
         "/S: SellingPoint: goodsType is None"},
        {R"({"name": "S", "components": [{"type": "SellingPoint", "numOfCustomer": 0, "customer": "@customers/Shopper",
             "firstQPoint": "/S"}]})",
         "/S: SellingPoint: numOfCustomer is below 1"},
        {R"({"name": "S", "components": [{"type": "SellingPoint", "customer": "/S", "firstQPoint": "/S"}]})",
         "/S: SellingPoint: customer is not an object with a Customer"},
        {R"({"name": "Z", "components": [{"type": "BuyerZone", "customerObj": "@customers/Shopper", "PointA": "/Z",
             "PointB": "/Z"}]})",
         "/Z: BuyerZone: customerPoints_A is missing"},
        {R"({"name": "Z", "components": [{"type": "BuyerZone", "customerObj": "@customers/Shopper", "PointA": "/Z",
             "customerPoints_A": "/Z/C"}],
             "children": [{"name": "C", "components": [{"type": "CustomerPoint", "firstQPoint": "/Z", "MoneyZone": "/Z"}]}]})",
         "/Z: BuyerZone: PointB is missing"},
        {R"({"name": "C", "components": [{"type": "CustomerPoint", "firstQPoint": "/C", "MoneyZone": "/C"}]})",
         "/C: CustomerPoint: no BuyerZone among its parents"},
        {R"({"name": "Z", "components": [{"type": "BuyerZone", "customerObj": "@customers/Shopper", "PointA": "/Z",
             "PointB": "/Z", "customerPoints_A": "/Z/C"}],
             "children": [{"name": "C", "components": [{"type": "CustomerPoint", "firstQPoint": "/Z"}]}]})",
         "/Z/C: CustomerPoint: MoneyZone is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        bw::test::TempDir content;
        // The case text is placed between the brackets of the array, so it must be one JSON object
        // or several separated by commas.
        writeShopContent(content, std::string(R"({"name": "Broken", "objects": [)") + c.objects + "]}");
        const auto r =
            bw::test::runProcess(bw::test::beltworksBinary(), {"--validate", "--content", content.path().string()});
        EXPECT_NE(r.exitCode, 0);
        // The output is searched rather than compared as a whole, so other messages next to the
        // expected one do not fail the case.
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out << r.err;
    }
}

} // namespace
