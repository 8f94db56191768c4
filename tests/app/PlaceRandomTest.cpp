/*
 * Runs the real program with --random-place on a small scene file in a temporary folder and judges
 * it by the exit code, the error text and the file itself, which the tool rewrites in place. One
 * test reads the changed scene back and loads it again with --validate; the other feeds scenes
 * that must be refused.
 */
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <nlohmann/json.hpp>

#include <fstream>

TEST(PlaceRandom, ScattersOnlyTheObjectsThatAskForIt) {
    bw::test::TempDir dir;
    const auto file = dir.write("deco.json", R"({"name": "Deco", "objects": [
        {"name": "Keep", "scale": [2, 2, 2]},
        {"name": "Trees", "children": [
            {"name": "Tree", "components": [{"type": "RandomPlacing", "minScale": 0.5, "maxScale": 0.6}]}]}]})");
    const auto r = bw::test::runProcess(bw::test::beltworksBinary(), {"--random-place", file.string(), "--seed", "7"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json scene;
    std::ifstream(file) >> scene;
    // Keep has no RandomPlacing component, so its scale must come back untouched.
    EXPECT_EQ(scene["objects"][0]["scale"], nlohmann::json::array({2, 2, 2}));
    const auto& tree = scene["objects"][1]["children"][0];
    const float s = tree["scale"][0].get<float>();
    EXPECT_GE(s, 0.5f);
    EXPECT_LE(s, 0.6f);
    // A scale such as 0.57 has no exact float form, so the product is compared with its rounded
    // value within float tolerance.
    EXPECT_FLOAT_EQ(s * 100.0f, std::round(s * 100.0f)); // two decimals
    const int yaw = tree["rotation"][1].get<int>();
    EXPECT_GE(yaw, 0);
    EXPECT_LT(yaw, 360);
    // The scattered scene still loads.
    const auto v = bw::test::runProcess(bw::test::beltworksBinary(),
                                        {"--validate", file.string(), "--content", bw::test::repoContentDir()});
    EXPECT_EQ(v.exitCode, 0) << v.out;
}

// A file the tool cannot hold is refused with its name, and left as it was.
TEST(PlaceRandom, RefusesNumbersBeyondRangeAndDeepNestingLeavingTheFileAlone) {
    bw::test::TempDir dir;
    const std::string texts[] = {
        R"({"name": "Deco", "objects": [{"name": "Keep", "scale": [1e400, 1, 1]}]})",
        R"({"name": "Deco", "objects": [)" + std::string(30000, '[') + std::string(30000, ']') + "]}",
    };
    // 1e400 is past the largest double (about 1.8e308), and the second text nests 30000 arrays.
    for (const std::string& text : texts) {
        const auto file = dir.write("deco.json", text);
        const auto r = bw::test::runProcess(bw::test::beltworksBinary(), {"--random-place", file.string()});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("place: [" + file.string() + "]"), std::string::npos) << r.err;
        EXPECT_EQ(bw::test::readFile(file), text);
    }
}
