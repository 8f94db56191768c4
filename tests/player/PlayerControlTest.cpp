#include "support/Process.h"
#include "support/SceneFixture.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using Json = nlohmann::json;

namespace {

// A floor, the joystick, a main camera turned 45 degrees and the shipped player, steerable at once.
constexpr const char* walkScene = R"({
  "name": "Walk",
  "objects": [
    {"name": "Floor", "position": [0, -0.5, 0], "scale": [60, 1, 60], "components": [{"type": "BoxCollider"}]},
    {"name": "Joystick", "tag": "Joystick", "components": [{"type": "Joystick"}]},
    {"name": "Main Camera", "tag": "MainCamera", "position": [-14, 20, -14], "rotation": [50, 45, 0]},
    {"name": "Player", "template": "player/Player", "components": [{"type": "Player", "isSkipGrab": true}]}
  ]
})";

glm::vec3 vec(const Json& j) {
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

TEST(PlayerControl, AJoystickPushMovesTurnsAndStopsThePlayer) {
    bw::test::TempDir content;
    for (const char* folder : {"animators", "templates"}) {
        std::filesystem::copy(std::filesystem::path(bw::test::repoContentDir()) / folder, content.path() / folder,
                              std::filesystem::copy_options::recursive);
    }
    content.write("build.json", R"({"scenes": ["scenes/Walk.json"]})");
    content.write("scenes/Walk.json", walkScene);

    const std::vector<std::string> requests = {
        R"({"op":"step","frames":5})",
        R"({"op":"transform","object":"/Player"})",
        R"({"op":"joystick","x":0,"y":1})",
        R"({"op":"run","seconds":1})",
        R"({"op":"transform","object":"/Player"})",
        R"({"op":"get","object":"/Player","component":"Player","field":"playerStatus"})",
        R"({"op":"joystick","x":0,"y":0})",
        R"({"op":"step","frames":2})",
        R"({"op":"transform","object":"/Player"})",
        R"({"op":"get","object":"/Player","component":"Player","field":"playerStatus"})",
        R"({"op":"run","seconds":1})",
        R"({"op":"transform","object":"/Player"})",
    };
    std::string input;
    for (const std::string& r : requests) input += r + "\n";
    bw::test::TempDir data;
    const auto r = bw::test::runProcess(bw::test::beltworksBinary(),
                                        {"--headless", "--control", "--data-dir", data.path().string(), "--content",
                                         content.path().string(), "--scene", "0"},
                                        input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto replies = bw::test::lines(r.out);
    ASSERT_EQ(replies.size(), requests.size()) << r.out << r.err;
    std::vector<Json> reply;
    for (const std::string& line : replies) {
        reply.push_back(Json::parse(line));
        ASSERT_TRUE(reply.back()["ok"].get<bool>()) << line;
    }

    const glm::vec3 start = vec(reply[1]["position"]);
    const glm::vec3 walked = vec(reply[4]["position"]);
    const glm::vec3 stopped = vec(reply[8]["position"]);
    const glm::vec3 later = vec(reply[11]["position"]);
    // Up on the stick walks along the camera's flattened forward: +x and +z alike.
    const glm::vec3 d = walked - start;
    const float distance = std::hypot(d.x, d.z);
    // Base speed 240 against the template's drag 18: 13.3 units/s once up to speed, a few steps in.
    EXPECT_GT(distance, 11.5f);
    EXPECT_LT(distance, 13.4f);
    EXPECT_NEAR(d.x, d.z, 0.05f * distance);
    EXPECT_NEAR(walked.y, start.y, 0.05f);
    // Facing the way it walks: the rotation is a 45 degree yaw.
    const Json q = reply[4]["rotation"];
    EXPECT_NEAR(std::abs(q[1].get<float>()), std::sin(glm::radians(22.5f)), 1e-3f);
    EXPECT_EQ(reply[5]["value"].get<int>(), 1); // Moving
    // Released: the velocity is zeroed in the next physics step, the player stands where it was.
    EXPECT_EQ(reply[9]["value"].get<int>(), 0); // Idle
    EXPECT_LT(glm::length(later - stopped), 0.05f);
    EXPECT_LT(glm::length(stopped - walked), 0.5f);
}

} // namespace
