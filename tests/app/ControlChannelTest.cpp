#include "support/Process.h"
#include "support/SceneFixture.h"

#include <nlohmann/json.hpp>

using bw::test::lines;
using bw::test::runProcess;
using Json = nlohmann::json;

namespace {
Json parse(const std::string& line) {
    return Json::parse(line);
}
} // namespace

TEST(HeadlessControl, AnswersEveryLineAndGoesOnAfterErrors) {
    bw::test::TempDir data;
    const std::string input = "{\"op\":\"scene\"}\n"
                              "{\"op\":\"step\",\"frames\":3}\n"
                              "{\"op\":\"fly\"}\n"
                              "not json\n"
                              "{\"op\":\"get\",\"object\":\"/Nowhere\",\"component\":\"X\",\"field\":\"f\"}\n"
                              "{\"op\":\"joystick\",\"x\":2,\"y\":0}\n"
                              "{\"op\":\"prefs\"}\n";
    const auto r = runProcess(bw::test::beltworksBinary(),
                              {"--headless", "--control", "--data-dir", data.path().string(), "--content",
                               bw::test::repoContentDir(), "--scene", "0"},
                              input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto replies = lines(r.out);
    ASSERT_EQ(replies.size(), 7u) << r.out;
    EXPECT_TRUE(parse(replies[0])["ok"].get<bool>());
    EXPECT_TRUE(parse(replies[0]).contains("buildIndex"));
    const Json step = parse(replies[1]);
    EXPECT_TRUE(step["ok"].get<bool>());
    EXPECT_EQ(step["frame"].get<int>(), 3);
    EXPECT_NEAR(step["unscaledTime"].get<double>(), 0.05, 1e-9);
    for (int i : {2, 3, 4, 5}) {
        SCOPED_TRACE(replies[static_cast<std::size_t>(i)]);
        const Json e = parse(replies[static_cast<std::size_t>(i)]);
        EXPECT_FALSE(e["ok"].get<bool>());
        EXPECT_FALSE(e["error"].get<std::string>().empty());
    }
    EXPECT_NE(parse(replies[2])["error"].get<std::string>().find("unknown op"), std::string::npos);
    EXPECT_NE(parse(replies[4])["error"].get<std::string>().find("/Nowhere"), std::string::npos);
    EXPECT_TRUE(parse(replies[6])["ok"].get<bool>());
    EXPECT_TRUE(parse(replies[6])["values"].is_object());
}

TEST(HeadlessControl, BrokenSceneFileStopsStartUpWithItsName) {
    bw::test::TempDir content;
    content.write("build.json", R"({"scenes": ["scenes/bad.json"]})");
    content.write("scenes/bad.json",
                  R"({"name": "Bad", "objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
    bw::test::TempDir data;
    const auto r =
        runProcess(bw::test::beltworksBinary(), {"--headless", "--frames", "1", "--data-dir", data.path().string(),
                                                 "--content", content.path().string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("scenes/bad.json] /A: components[0]: unknown component type \"Nope\""), std::string::npos)
        << r.err;
}
