// The real game binary in a window under the X server: it plays the shipped tutorial factory through the
// control channel (the claw brings the character in, money buys the first zone, the first machine pops in),
// writes its last frame as a PNG, and the picture is checked where the scene's own camera says the floor,
// the character and the machine are, and where the UI's layout puts the money text. The positions come
// from the running game, so moving the art a little does not break the test.

#include "Picture.h"
#include "platform/Canvas.h"
#include "platform/UiRect.h"
#include "platform/World.h"
#include "render/ViewProjection.h"
#include "support/ControlScript.h"
#include "support/Process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace bw;
using bw::test::difference;
using bw::test::holdsColour;
using bw::test::Picture;

namespace {

glm::vec3 vec3Of(const nlohmann::json& j) {
    return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()};
}
glm::vec2 vec2Of(const nlohmann::json& j) {
    return {j.at(0).get<float>(), j.at(1).get<float>()};
}

class FactoryScreenshotTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under xvfb-run)";
        dir = std::filesystem::temp_directory_path() /
              ("bw-factory-shot-" + std::to_string(static_cast<long long>(::getpid())));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty() && !HasFailure()) std::filesystem::remove_all(dir);
    }

    // Runs the windowed game on `scene` through `script`, then one more frame that is written to the
    // picture; returns the kept replies by name.
    std::map<std::string, nlohmann::json> run(int scene, const test::ControlScript& script) {
        const std::string shot = (dir / "shot.png").string();
        const test::ProcessResult r =
            test::runProcess(test::beltworksBinary(),
                             {"--content", test::repoContentDir(), "--data-dir", (dir / "data").string(), "--scene",
                              std::to_string(scene), "--size", "1280x720", "--control", "--quiet", "--frames",
                              std::to_string(script.frames + 1), "--screenshot", shot},
                             script.input());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::map<std::string, nlohmann::json> kept = script.keptReplies(r);
        EXPECT_TRUE(loadPicture(shot, picture)) << "no picture at " << shot;
        return kept;
    }

    std::filesystem::path dir;
    Picture picture;
};

} // namespace

TEST_F(FactoryScreenshotTest, TutorialShowsFloorCharacterMachineAndMoney) {
    test::ControlScript s;
    // The claw's entrance (2.5 s), then money for the first buy zone, stood in until the machine is in.
    s.add({{"op", "step"}, {"frames", 180}});
    s.add({{"op", "call"},
           {"object", "/GameManager"},
           {"component", "MoneyManager"},
           {"method", "AddMoney"},
           {"args", {500}}});
    s.add({{"op", "teleport"}, {"object", "/Player"}, {"position", {-2, 0, -4}}});
    s.add({{"op", "step"}, {"frames", 240}});
    s.add({{"op", "teleport"}, {"object", "/Player"}, {"position", {0, 0, -6}}});
    s.add({{"op", "step"}, {"frames", 240}});
    s.add({{"op", "transform"}, {"object", "/Player"}}, "player");
    s.add({{"op", "transform"}, {"object", "/DuckBelt"}}, "machine");
    s.add({{"op", "transform"}, {"object", "/Main Camera"}}, "camera");
    s.add({{"op", "get"}, {"object", "/Main Camera"}, {"component", "Camera"}, {"field", "orthographicSize"}}, "size");
    s.add({{"op", "get"}, {"object", "/Main Camera"}, {"component", "Camera"}, {"field", "landscapeViewScale"}},
          "landscape");
    s.add({{"op", "get"}, {"object", "/Main Camera"}, {"component", "Camera"}, {"field", "backgroundColor"}},
          "background");
    // The wallet's text and the chain of rectangles it is laid out in.
    s.add({{"op", "get"}, {"object", "/GameManager"}, {"component", "MoneyManager"}, {"field", "moneyText"}},
          "moneyText");
    const std::vector<std::string> chain = {"/Canvas/Money", "/Canvas/Money/Text"};
    for (const std::string& path : chain)
        for (const char* field : {"anchorMin", "anchorMax", "anchoredPosition", "sizeDelta", "pivot"})
            s.add({{"op", "get"}, {"object", path}, {"component", "UiRect"}, {"field", field}}, path + "." + field);
    for (const char* field : {"text", "color", "outlineColor"})
        s.add({{"op", "get"}, {"object", chain.back()}, {"component", "UiText"}, {"field", field}},
              std::string("text.") + field);
    std::map<std::string, nlohmann::json> got = run(1, s);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(picture.width, 1280);
    ASSERT_EQ(picture.height, 720);

    // Not blank: many colours, spread over the picture.
    std::set<int> colours;
    for (const glm::vec3& c : picture.pixels)
        colours.insert(static_cast<int>(c.r * 15.0f) * 256 + static_cast<int>(c.g * 15.0f) * 16 +
                       static_cast<int>(c.b * 15.0f));
    EXPECT_GT(colours.size(), 40u);

    render::RenderCamera camera;
    camera.position = vec3Of(got["camera"]["position"]);
    const nlohmann::json& q = got["camera"]["rotation"]; // x, y, z, w
    camera.rotation = glm::quat(q.at(3).get<float>(), q.at(0).get<float>(), q.at(1).get<float>(), q.at(2).get<float>());
    // A 16:9 window shows the camera's size framed by its landscape view scale.
    camera.orthographicSize = got["size"]["value"].get<float>() * got["landscape"]["value"].get<float>();
    const render::ViewProjection vp = render::ViewProjection::fromCamera(camera, 1280, 720);
    const glm::vec3 player = vec3Of(got["player"]["position"]);
    const glm::vec3 machine = vec3Of(got["machine"]["position"]);
    EXPECT_TRUE(got["machine"]["active"].get<bool>()) << "the first zone bought, the machine is in";
    EXPECT_NEAR(player.y, 0.0f, 0.05f) << "the character has landed";

    const glm::vec2 playerPx(vp.worldToScreen(player + glm::vec3(0, 1.2f, 0)));
    const glm::vec2 machinePx(vp.worldToScreen(machine + glm::vec3(0, 0.6f, 0)));
    // Open floor: beside the way from the character to the machine.
    const glm::vec2 floorPx(vp.worldToScreen((player + machine) * 0.5f + glm::vec3(3.0f, 0, 0)));
    for (glm::vec2 p : {playerPx, machinePx, floorPx}) ASSERT_TRUE(picture.inside(p)) << p.x << ", " << p.y;
    const glm::vec3 floor = picture.mean(floorPx, 6);
    EXPECT_GT(difference(floor, vec3Of(got["background"]["value"])), 0.08f) << "the floor is drawn, not the sky";
    EXPECT_GT(difference(picture.mean(playerPx, 3), floor), 0.12f) << "the character stands out from the floor";
    EXPECT_GT(difference(picture.mean(machinePx, 4), floor), 0.12f) << "the machine stands out from the floor";

    // The money text: its box, laid out as the UI lays it out on a 1280x720 canvas (one pixel per unit).
    EXPECT_EQ(got["moneyText"]["value"].get<std::string>(), chain.back());
    platform::World world;
    platform::GameObject* parent = &world.createObject("Canvas");
    parent->addComponent<platform::Canvas>();
    platform::UiRect* rect = nullptr;
    for (const std::string& path : chain) {
        parent = &world.createObject(path, &parent->transform());
        rect = &parent->addComponent<platform::UiRect>();
        rect->anchorMin = vec2Of(got[path + ".anchorMin"]["value"]);
        rect->anchorMax = vec2Of(got[path + ".anchorMax"]["value"]);
        rect->anchoredPosition = vec2Of(got[path + ".anchoredPosition"]["value"]);
        rect->sizeDelta = vec2Of(got[path + ".sizeDelta"]["value"]);
        rect->pivot = vec2Of(got[path + ".pivot"]["value"]);
    }
    const glm::vec4 box = rect->rectInCanvas(); // y up from the bottom
    const glm::vec4 boxPx(box.x, 720.0f - box.y - box.w, box.z, box.w);
    EXPECT_NE(got["text.text"]["value"].get<std::string>(), "0") << "the wallet counts what was left";
    EXPECT_TRUE(holdsColour(picture, boxPx, vec3Of(got["text.color"]["value"]), 0.1f)) << "the digits' fill";
    EXPECT_TRUE(holdsColour(picture, boxPx, vec3Of(got["text.outlineColor"]["value"]), 0.15f)) << "the digits' outline";
}
