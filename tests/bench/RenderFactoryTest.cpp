// The windowed benchmark picks the busiest factory by its content (so it follows the campaign as factories
// are built), and plays it for real under the X server.
#include "BusiestFactory.h"

#include "support/Process.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr const char* machine = R"({"type": "MachineController"})";
constexpr const char* manager = R"({"type": "LevelManger", "UnlockComponents": ["/A", "/B", "/C"]})";

std::string object(const std::string& name, const std::string& components, const std::string& extra = {}) {
    return R"({"name": ")" + name + R"(", "components": [)" + components + "]" + extra + "}";
}

} // namespace

// Machines count through templates (a machine template and the machines inside it); a scene without a level
// manager is no factory however busy; equal machines go to the scene with more components.
TEST(BusiestFactory, CountsMachinesThroughTemplatesAndNeedsALevelManager) {
    bw::test::TempDir content;
    content.write("templates/press.json",
                  object("Press", machine, R"(, "children": [)" + object("Inner", machine) + "]"));
    content.write("scenes/Boot.json", R"({"name": "Boot", "objects": [)" + object("M1", machine) + "," +
                                          object("M2", machine) + "," + object("M3", machine) + "," +
                                          object("M4", machine) + "," + object("M5", machine) + "]}");
    content.write("scenes/Small.json",
                  R"({"name": "Small", "objects": [)" + object("Manager", manager) + "," + object("M", machine) + "]}");
    content.write("scenes/Big.json", R"({"name": "Big", "objects": [)" + object("Manager", manager) + "," +
                                         object("P1", "", R"(, "template": "press")") + "," +
                                         object("P2", "", R"(, "template": "press")") + "]}");
    content.write("scenes/Tied.json", R"({"name": "Tied", "objects": [)" +
                                          object("Manager", std::string(manager) + R"(, {"type": "BoxCollider"})") +
                                          "," + object("M1", machine) + "," + object("M2", machine) + "," +
                                          object("M3", machine) + "," + object("M4", machine) + "]}");
    content.write("build.json",
                  R"({"scenes": ["scenes/Boot.json", "scenes/Small.json", "scenes/Big.json", "scenes/Tied.json"]})");
    std::string description;
    const std::optional<int> busiest = bench_factory::busiestFactory(content.path(), description);
    ASSERT_TRUE(busiest.has_value());
    EXPECT_EQ(*busiest, 3) << description; // Big and Tied hold 4 machines; Tied has one component more
    EXPECT_NE(description.find("Tied (4 machines"), std::string::npos) << description;
    std::string name;
    int unlocks = 0;
    ASSERT_TRUE(bench_factory::factoryFacts(content.path(), 2, name, unlocks));
    EXPECT_EQ(name, "Big");
    EXPECT_EQ(unlocks, 3);
    EXPECT_FALSE(bench_factory::factoryFacts(content.path(), 0, name, unlocks)); // Boot: no level manager
}

// The windowed benchmark measures the factory heaviest to draw: a raw pile of stones outweighs more machines
// of plain boxes; parts count through templates, and a scene without a level manager is no factory.
TEST(BusiestFactory, HeaviestToDrawCountsPartsThroughTemplatesAndThePilesDrawnItems) {
    bw::test::TempDir content;
    const std::string box = R"({"type": "MeshRenderer", "parts": [{"mesh": "box"}]})";
    content.write("templates/items/Stone.json",
                  object("Stone", R"({"type": "ResourcesItem", "resourcesType": 7}, )" +
                                      std::string(R"({"type": "MeshRenderer", "parts": [)"
                                                  R"({"mesh": "sphere"}, {"mesh": "sphere"}]})")));
    content.write("templates/press.json", object("Press", std::string(machine) + ", " + box));
    const std::string pile = R"({"type": "BulkResources", "outputType": 7, "amount": 60})";
    content.write("scenes/Boot.json", R"({"name": "Boot", "objects": [)" + object("Heap", pile) + "]}");
    content.write("scenes/Machines.json", R"({"name": "Machines", "objects": [)" + object("Manager", manager) + "," +
                                              object("P1", "", R"(, "template": "press")") + "," +
                                              object("P2", "", R"(, "template": "press")") + "]}");
    content.write("scenes/Stones.json", R"({"name": "Stones", "objects": [)" + object("Manager", manager) + "," +
                                            object("Heap", pile) + "]}");
    content.write("build.json", R"({"scenes": ["scenes/Boot.json", "scenes/Machines.json", "scenes/Stones.json"]})");
    std::string description;
    EXPECT_EQ(bench_factory::busiestFactory(content.path(), description), 1) << description;
    EXPECT_EQ(bench_factory::heaviestFactory(content.path(), description), 2) << description;
    EXPECT_NE(description.find("Stones (about 3k triangles"), std::string::npos) << description;
    // Only the drawn items of the pile count: 60 items on a 5 x 5 grid in layers of 25, 25 and 10 draw
    // 16 + 22 + 10 = 48 (the bottom layer's inner nine and three of the middle one's are boxed in), 72
    // triangles each at the stones' small form.
    bench_factory::DrawLoad load(content.path());
    EXPECT_EQ(load.scene(bench_factory::readJson(content.path() / "scenes/Stones.json")), 48 * 72);
    EXPECT_EQ(load.scene(bench_factory::readJson(content.path() / "scenes/Machines.json")), 24);
}

// The headless benchmark's factory: the most components among finished factories; a stand-in (one
// completing zone) is passed over however many components it holds, and a scene without a level manager too.
TEST(BusiestFactory, TheLargestFinishedFactoryHasTheMostComponentsAndMoreThanOneZone) {
    bw::test::TempDir content;
    const std::string many = R"({"type": "BoxCollider"}, {"type": "BoxCollider"}, {"type": "BoxCollider"})";
    const std::string standIn = R"({"type": "LevelManger", "UnlockComponents": ["/FinishZone"]})";
    content.write("scenes/Boot.json",
                  R"({"name": "Boot", "objects": [)" + object("A", many) + "," + object("B", many) + "]}");
    content.write("scenes/Two.json", R"({"name": "Two", "objects": [)" + object("Manager", manager) + "," +
                                         object("M1", machine) + "," + object("M2", machine) + "]}");
    content.write("scenes/Wide.json",
                  R"({"name": "Wide", "objects": [)" + object("Manager", manager) + "," + object("Hall", many) + "]}");
    content.write("scenes/StandIn.json", R"({"name": "StandIn", "objects": [)" + object("Manager", standIn) + "," +
                                             object("Hall", many) + "," + object("Yard", many) + "]}");
    content.write("build.json", R"({"scenes": ["scenes/Boot.json", "scenes/Two.json", "scenes/Wide.json",)"
                                R"( "scenes/StandIn.json"]})");
    std::string description;
    const std::optional<int> largest = bench_factory::largestFinishedFactory(content.path(), description);
    ASSERT_TRUE(largest.has_value());
    EXPECT_EQ(*largest, 2) << description; // Wide: 4 components against Two's 3 (more machines)
    EXPECT_NE(description.find("Wide (4 components"), std::string::npos) << description;
}

// The benchmark as CI runs it: a short run of the shipped heaviest factory, built out, in a window.
TEST(RenderFactoryBenchmark, PlaysTheBusiestShippedFactoryAndReportsItsFigures) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under xvfb-run)";
    const bw::test::ProcessResult r =
        bw::test::runProcess(std::string(BW_BINARY_DIR) + "/bench/render_factory", {"--runs", "1", "--frames", "180"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::string expected;
    const std::optional<int> busiest = bench_factory::heaviestFactory(bw::test::repoContentDir(), expected);
    ASSERT_TRUE(busiest.has_value());
    EXPECT_NE(r.out.find(expected + ", build index " + std::to_string(*busiest)), std::string::npos) << r.out;
    for (const char* figure : {"run 1: mean ", "median ", "p99 ", "triangles ", "draw calls ", "peak memory "})
        EXPECT_NE(r.out.find(figure), std::string::npos) << figure << "\n" << r.out;
    EXPECT_EQ(r.out.find("peak memory 0.0"), std::string::npos) << r.out;
}
