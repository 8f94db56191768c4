// The production cycle driven from outside, as a person or a script plays it: the real program runs a small
// factory headless, and the control channel moves the player into trigger volumes to fetch raw items from
// a ready-made pile, feed two machines (one of each production family) and empty their output stacks.

#include "support/Process.h"
#include "support/SceneFixture.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <sstream>

using Json = nlohmann::json;

namespace {

// One machine with an input 3 units to its left and an output stack 3 units to its right, both trigger
// volumes; `z` places it on the floor.
Json machine(const std::string& name, int kind, float interval, float z) {
    // Object references in the scene are paths from the root, so each machine needs a name that is
    // unique there.
    const std::string root = "/" + name;
    const Json volume = {{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {2, 2, 2}}};
    // The numbers must agree with the rest of the scene: input kind 1 is the item of the pile, and
    // output kind 5 is the second item in the manager's table. The input holds at most 25 items,
    // which limits how long the machine can run without refilling.
    return {
        {"name", name},
        {"position", {0, 0, z}},
        {"components",
         {{{"type", "MachineController"},
           {"machineType", kind},
           {"outputType", 5},
           {"finishProduct", root + "/Output"},
           {"receiver", root + "/Input"},
           {"isRequiredInput", true},
           {"firstInputType", 1},
           {"capacity", 5},
           {"productionInterval", interval},
           {"productMovingSpeed", 5},
           {"productFirstAppearPoint", root + "/Appear"}}}},
        {"children",
         {{{"name", "Appear"}, {"position", {0, 1, 0}}},
          {{"name", "Input"},
           {"position", {-3, 0, 0}},
           {"components", {{{"type", "Receiver"}, {"isFastStacking", true}, {"firstInputCap", 25}}, volume}}},
          {{"name", "Output"},
           {"position", {3, 0, 0}},
           {"components",
            {{{"type", "FinishProduct"}, {"Capacity", 50}, {"isFastStacking", true}, {"alignType", 4}}, volume}}}}}};
}

// Builds the whole floor as data: the manager with its item table, the player, the pile and the
// two machines.
Json factoryScene() {
    Json outputs = Json::array();
    // The position in the table carries the meaning, so unused slots are filled with null. Kind 1
    // sits in slot 0 and kind 5 in slot 4, one below the kind number.
    for (int i = 0; i < 5; ++i) outputs.push_back(nullptr);
    outputs[0] = "@items/Duck";
    outputs[4] = "@items/Robot";
    const Json volume = {{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {2, 2, 2}}};
    Json objects = Json::array();
    objects.push_back({{"name", "GameManager"},
                       {"tag", "GameManager"},
                       {"components", {{{"type", "GameManager"}, {"Outputs", outputs}}}}});
    // Starts at (30, 30), away from every trigger volume. The body is kinematic and without
    // gravity, so it stays wherever a teleport puts it.
    objects.push_back({{"name", "Player"},
                       {"tag", "Player"},
                       {"position", {30, 0, 30}},
                       {"components",
                        {{{"type", "CollectedResources"}, {"capacity", 50}, {"isFastStacking", true}},
                         {{"type", "Player"}, {"isSkipGrab", true}, {"rb", "/Player"}},
                         {{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
                         {{"type", "CapsuleCollider"}, {"radius", 0.4}, {"height", 1.8}, {"center", {0, 0.9, 0}}}}}});
    // The pile's supply of 50 equals the player's capacity, so one visit can take all of it.
    objects.push_back({{"name", "Pile"},
                       {"position", {-12, 0, 0}},
                       {"components",
                        {{{"type", "FinishProduct"}, {"isFastStacking", true}, {"alignType", 2}},
                         {{"type", "BulkResources"}, {"outputType", 1}, {"amount", 50}, {"finishProduct", "/Pile"}},
                         volume}}});
    // Intervals 2.4 s and 1.8 s: 2 s and 1.5 s between attempts after the start-up reduction.
    objects.push_back(machine("Saw", 2, 2.4f, 0.0f));
    // Twelve units away from the saw along z, so the volumes of the two machines, 2 units wide, do
    // not overlap.
    objects.push_back(machine("Belt", 0, 1.8f, 12.0f));
    return {{"name", "ProductionFloor"}, {"objects", objects}};
}

// The number passed here has to match the table slot under which the scene lists the template.
std::string item(int kind) {
    return Json{{"name", "Item"}, {"components", {{{"type", "ResourcesItem"}, {"resourcesType", kind}}}}}.dump();
}

Json teleport(float x, float z) {
    return {{"op", "teleport"}, {"object", "/Player"}, {"position", {x, 0, z}}};
}
Json run(double seconds) {
    return {{"op", "run"}, {"seconds", seconds}};
}
// The reply carries the field under "value"; for a list of items the test uses only its size.
Json get(const std::string& object, const std::string& component, const std::string& field) {
    return {{"op", "get"}, {"object", object}, {"component", component}, {"field", field}};
}

// Measures the rate through the supply: the inputs are filled, the player steps away, and the
// items missing after a fixed time are the products started.
TEST(ProductionChannel, FedAndEmptiedMachinesOfBothFamiliesProduceAtTheirIntervalRate) {
    bw::test::TempDir content;
    // Lists a single scene, which is the one that "--scene 0" selects below.
    content.write("build.json", R"({"scenes": ["scenes/ProductionFloor.json"]})");
    content.write("scenes/ProductionFloor.json", factoryScene().dump(1));
    content.write("templates/items/Duck.json", item(1));
    content.write("templates/items/Robot.json", item(5));
    bw::test::TempDir data;

    // Long enough for a rate and short enough for the supply: the belt uses 30 / 1.5 = 20 of at
    // most 25 items and would run dry after about 37.5 s.
    constexpr double window = 30.0;
    // Replies are read by position further down, so a command added or removed here shifts the
    // indexes used there. The player goes back to (30, 30) before the inputs are read, because
    // standing in a volume would keep moving items during the window.
    std::vector<Json> script = {
        {{"op", "step"}, {"frames", 2}},
        teleport(-12, 0),
        run(1.0), // 40 raw items from the pile, one per physics step
        get("/Player", "CollectedResources", "collectedResources"),
        teleport(-3, 0),
        run(0.5), // 20 into the batch machine's input
        teleport(-3, 12),
        run(0.5), // 20 into the belt machine's input
        teleport(30, 30),
        get("/Saw/Input", "Receiver", "firstInputs"),
        get("/Belt/Input", "Receiver", "firstInputs"),
        {{"op", "step"}}, // the time the window starts
        run(window),
        get("/Saw/Input", "Receiver", "firstInputs"),
        get("/Belt/Input", "Receiver", "firstInputs"),
        {{"op", "step"}},
        get("/Saw/Output", "FinishProduct", "currentLoad"),
        get("/Belt/Output", "FinishProduct", "currentLoad"),
        get("/Belt", "MachineController", "currentLoad"),
        teleport(3, 0),
        run(1.0),
        teleport(3, 12),
        run(1.0),
        teleport(30, 30),
        get("/Player", "CollectedResources", "collectedResources"),
        get("/Saw/Output", "FinishProduct", "currentLoad"),
    };
    std::string input;
    // The channel reads one command per line, so each one is written without line breaks.
    for (const Json& line : script) input += line.dump() + "\n";
    const auto r = bw::test::runProcess(bw::test::beltworksBinary(),
                                        {"--headless", "--control", "--data-dir", data.path().string(), "--content",
                                         content.path().string(), "--scene", "0"},
                                        input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto replies = bw::test::lines(r.out);
    // Must hold before any reply is indexed: one reply line per command, in the same order.
    ASSERT_EQ(replies.size(), script.size()) << r.out << r.err;
    std::vector<Json> reply;
    for (const std::string& line : replies) {
        reply.push_back(Json::parse(line));
        ASSERT_TRUE(reply.back()["ok"].get<bool>()) << line;
    }
    ASSERT_EQ(reply[3]["value"].size(), 50u) << "the pile's items on the player";
    // A full input holds 25 items, and one may be used before the count is read, hence the lower
    // limit of 24.
    const auto sawFed = reply[9]["value"].size();
    const auto beltFed = reply[10]["value"].size();
    // Simulated time as reported by the program, so the speed of the computer running the test
    // does not matter.
    const double start = reply[11]["time"].get<double>();
    const auto sawLeft = reply[13]["value"].size();
    const auto beltLeft = reply[14]["value"].size();
    const double elapsed = reply[15]["time"].get<double>() - start;
    // Each machine may already have consumed a set in the moments it was fed.
    EXPECT_GE(sawFed, 24u);
    EXPECT_GE(beltFed, 24u);
    ASSERT_GT(beltLeft, 0u) << "the belt ran out of inputs: the window measures the supply, not the rate";

    // One input item makes one product, so the drop in supply is the number of products, including
    // those that have not reached the output yet.
    const auto sawMade = sawFed - sawLeft;
    const auto beltMade = beltFed - beltLeft;
    std::printf("[ figure ] over %.2f s: batch machine %zu products (%.3f/s; its interval implies 0.500/s), belt "
                "machine %zu products (%.3f/s; its interval implies 0.667/s)\n",
                elapsed, sawMade, static_cast<double>(sawMade) / elapsed, beltMade,
                static_cast<double>(beltMade) / elapsed);
    // 15 products expected for the saw and 20 for the belt; one more or less is allowed because
    // the window may begin anywhere within an interval.
    EXPECT_NEAR(static_cast<double>(sawMade), window / 2.0, 1.0);
    EXPECT_NEAR(static_cast<double>(beltMade), window / 1.5, 1.0);

    // Emptying: everything finished so far leaves on the player.
    const int sawOut = reply[16]["value"].get<int>();
    const int beltOut = reply[17]["value"].get<int>();
    // The limits lie a little below 15 and 20, since the newest products may still be on the
    // machine.
    EXPECT_GE(sawOut, 14);
    EXPECT_GE(beltOut, 18);
    const auto carried = reply[reply.size() - 2]["value"].size();
    // At least, not exactly: the machines keep working while the player collects, so a few newer
    // products may be carried too.
    EXPECT_GE(carried, static_cast<std::size_t>(sawOut + beltOut));
    EXPECT_EQ(reply.back()["value"].get<int>(), 0);
}

} // namespace
