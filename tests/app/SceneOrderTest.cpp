// A factory plays the same whatever the order of the objects in its file: the real program boots a
// returning player (a stored scooter) into the tutorial twice, once as shipped and once with the tutorial's
// objects written in reverse, and the character's stack capacity, its look and the first minute of the
// autopilot's play come out the same.
#include "platform/PrefsStore.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <nlohmann/json.hpp>

#include <fstream>

using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Every reply of one boot into the tutorial with a stored scooter, played for half a minute by the autopilot
// (still inside the tutorial: its win stores the moment, which differs from run to run).
std::vector<std::string> playTutorial(const fs::path& content) {
    bw::test::TempDir data;
    {
        bw::platform::PrefsStore store;
        EXPECT_TRUE(store.open(data.path()).ok);
        store.setInt("scooterKey", 1);
    }
    const std::string input = R"({"op":"step","frames":2}
{"op":"scene"}
{"op":"get","object":"/Player","component":"CollectedResources","field":"capacity"}
{"op":"get","object":"/Player","component":"Player","field":"playerOutlook"}
{"op":"step","frames":1800}
{"op":"scene"}
{"op":"transform","object":"/Player"}
{"op":"prefs"}
)";
    const auto r = bw::test::runProcess(
        bw::test::beltworksBinary(),
        {"--headless", "--control", "--autopilot", "--data-dir", data.path().string(), "--content", content.string()},
        input);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return bw::test::lines(r.out);
}

} // namespace

TEST(SceneOrder, ATutorialWrittenInReverseStartsAndPlaysTheSame) {
    bw::test::TempDir reversed;
    fs::copy(bw::test::repoContentDir(), reversed.path() / "content", fs::copy_options::recursive);
    const fs::path scene = reversed.path() / "content/scenes/Tutorial.json";
    Json file;
    {
        std::ifstream in(scene);
        file = Json::parse(in);
    }
    std::reverse(file["objects"].begin(), file["objects"].end());
    std::ofstream(scene) << file.dump(1);

    const std::vector<std::string> shipped = playTutorial(bw::test::repoContentDir());
    ASSERT_EQ(shipped.size(), 8u);
    EXPECT_EQ(Json::parse(shipped[1])["name"], "Tutorial");
    // The save data's capacity and the stored scooter (outlook 1) reach the character.
    EXPECT_EQ(Json::parse(shipped[2])["value"], 6);
    EXPECT_EQ(Json::parse(shipped[3])["value"], 1);
    EXPECT_EQ(playTutorial(reversed.path() / "content"), shipped);
}
