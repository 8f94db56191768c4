// The real game in a window of each shape a player brings (a 16:9 laptop, a portrait phone, a full-HD
// desktop): one run per shape visits every shipped factory and the world map through the control
// channel and takes a picture of each. In every factory the character stands at a readable size (at
// least 6% of the window's height, measured through the camera the frame was drawn with and found in
// the picture at that size, colour by colour), and the HUD's pieces lie on screen without overlapping one another; on
// the map every land's name is drawn on screen. The ad banner runs along the bottom edge, drawn, and no button, HUD
// piece or the joystick's zone lies under it.

#include "Picture.h"
#include "support/ControlScript.h"
#include "support/Process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bw::test {
namespace {

constexpr int firstFactory = 1;
constexpr int lastFactory = 10;
constexpr int mapScene = 11;
constexpr int landCount = 10;
constexpr float characterHeight = 2.0f; // feet to the top of the helmet, world units
constexpr int entranceFrames = 150;     // the claw lowers the character in for 2.5 s

const std::vector<std::string> hudPieces = {"/Canvas/Money", "/Canvas/MapButton", "/Canvas/SettingsButton",
                                            "/Canvas/Hud"};

glm::vec2 vec2Of(const nlohmann::json& j) {
    return {j.at(0).get<float>(), j.at(1).get<float>()};
}
glm::vec4 vec4Of(const nlohmann::json& j) {
    return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(), j.at(3).get<float>()};
}

// The character's colours: the helmet's yellow, the face, the orange shirt, the dark blue trousers.
bool isCharacterColour(glm::vec3 c) {
    const bool helmet = c.r > 0.75f && c.g > 0.6f && c.b < 0.35f;
    const bool skin = c.r > 0.65f && c.g > 0.5f && c.g < 0.88f && c.b > 0.38f && c.b < 0.72f && c.r > c.b + 0.2f;
    const bool shirt = c.r > 0.55f && c.g > 0.2f && c.g < 0.62f && c.b < 0.3f && c.r > c.g + 0.2f;
    const bool trousers = c.b > c.r + 0.15f && c.r < 0.38f && c.b < 0.7f;
    return helmet || skin || shirt || trousers;
}

// The character's height in the picture: the run of rows that hold its colours in a narrow band through
// its feet (both legs, the gap between them), from the lowest such row near where its feet were drawn,
// across gaps of a few pixels (outlines), up to where the colours stop (the claw's grey fingers above
// the helmet during the entrance).
float characterPixels(const Picture& p, glm::vec2 feet) {
    const int x = static_cast<int>(feet.x);
    const int slack = std::max(4, p.height / 60);
    const int band = std::max(3, p.height / 150);
    const auto hit = [&](int y) {
        for (int dx = -band; dx <= band; ++dx)
            if (x + dx >= 0 && x + dx < p.width && y >= 0 && y < p.height && isCharacterColour(p.at(x + dx, y)))
                return true;
        return false;
    };
    int bottom = -1;
    for (int y = std::min(p.height - 1, static_cast<int>(feet.y) + slack * 2);
         y >= static_cast<int>(feet.y) - slack * 2; --y)
        if (hit(y)) {
            bottom = y;
            break;
        }
    if (bottom < 0) return 0.0f;
    int top = bottom, gap = 0;
    for (int y = bottom - 1; y >= 0 && gap <= 3; --y) {
        if (hit(y)) {
            top = y;
            gap = 0;
        } else {
            ++gap;
        }
    }
    return static_cast<float>(bottom - top + 1);
}

bool overlap(glm::vec4 a, glm::vec4 b) {
    return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

struct Size {
    int width, height;
};

class ScreenLayoutTest : public testing::TestWithParam<Size> {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under xvfb-run)";
        dir = std::filesystem::temp_directory_path() /
              ("bw-layout-" + std::to_string(static_cast<long long>(::getpid())) + "-" +
               std::to_string(GetParam().width));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty() && !HasFailure()) std::filesystem::remove_all(dir);
    }
    std::string shot(int scene) const { return (dir / ("scene" + std::to_string(scene) + ".png")).string(); }

    std::map<std::string, nlohmann::json> run(const ControlScript& script) {
        const std::string input = script.input() + "{\"op\":\"app\",\"event\":\"quit\"}\n";
        const Size size = GetParam();
        const ProcessResult r =
            runProcess(beltworksBinary(),
                       {"--content", repoContentDir(), "--data-dir", (dir / "data").string(), "--scene", "1", "--size",
                        std::to_string(size.width) + "x" + std::to_string(size.height), "--control", "--quiet"},
                       input);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return script.keptReplies(r);
    }

    std::filesystem::path dir;
};

TEST_P(ScreenLayoutTest, EveryFactoryShowsTheCharacterReadablyAndTheHudClearAndTheMapNamesItsLands) {
    const Size size = GetParam();
    ControlScript s;
    for (int scene = firstFactory; scene <= lastFactory; ++scene) {
        const std::string at = std::to_string(scene) + ".";
        s.add({{"op", "load"}, {"buildIndex", scene}});
        s.add({{"op", "step"}, {"frames", entranceFrames}});
        s.add({{"op", "screenshot"}, {"file", shot(scene)}});
        s.add({{"op", "screenPoint"}, {"object", "/Player"}}, at + "feet");
        s.add({{"op", "screenPoint"}, {"object", "/Player"}, {"offset", {0.0f, characterHeight, 0.0f}}}, at + "head");
        for (const std::string& piece : hudPieces) s.add({{"op", "screenRect"}, {"object", piece}}, at + piece);
        s.add({{"op", "get"}, {"object", "/Canvas/Hud/Name"}, {"component", "UiText"}, {"field", "text"}},
              at + "title");
        s.add({{"op", "banner"}}, at + "banner");
        s.add({{"op", "buttonRects"}, {"all", true}}, at + "buttons"); // the hidden panels' buttons too
    }
    s.add({{"op", "load"}, {"buildIndex", mapScene}});
    s.add({{"op", "step"}, {"frames", 120}});
    s.add({{"op", "screenshot"}, {"file", shot(mapScene)}});
    for (int land = 1; land <= landCount; ++land) {
        const std::string label = "/LandLabels/Name" + std::to_string(land);
        s.add({{"op", "screenPoint"}, {"object", label}}, label + ".pixel");
        s.add({{"op", "get"}, {"object", label}, {"component", "TextLabel"}, {"field", "text"}}, label + ".text");
        s.add({{"op", "get"}, {"object", label}, {"component", "TextLabel"}, {"field", "color"}}, label + ".color");
    }
    std::map<std::string, nlohmann::json> got = run(s);
    ASSERT_FALSE(HasFailure());

    for (int scene = firstFactory; scene <= lastFactory; ++scene) {
        SCOPED_TRACE(testing::Message() << "scene " << scene << " at " << size.width << "x" << size.height);
        const std::string at = std::to_string(scene) + ".";
        Picture picture;
        ASSERT_TRUE(loadPicture(shot(scene), picture));
        ASSERT_EQ(picture.width, size.width);
        ASSERT_EQ(picture.height, size.height);

        const glm::vec2 feet = vec2Of(got[at + "feet"]["pixel"]);
        const glm::vec2 head = vec2Of(got[at + "head"]["pixel"]);
        ASSERT_TRUE(picture.inside(feet) && picture.inside(head)) << "the character is off screen";
        const float drawn = characterPixels(picture, feet);
        EXPECT_GE(drawn / static_cast<float>(size.height), 0.06f)
            << "the character is " << drawn << " pixels tall in the picture";
        // The measurement is the character's, not a stretch of floor of its colours: about what the drawing
        // camera makes of its height.
        EXPECT_NEAR(drawn, feet.y - head.y, 0.35f * (feet.y - head.y));

        std::vector<glm::vec4> boxes;
        for (const std::string& piece : hudPieces) {
            const glm::vec4 box = vec4Of(got[at + piece]["rect"]);
            EXPECT_GE(box.x, 0.0f) << piece;
            EXPECT_GE(box.y, 0.0f) << piece;
            EXPECT_LE(box.x + box.z, static_cast<float>(size.width)) << piece;
            EXPECT_LE(box.y + box.w, static_cast<float>(size.height)) << piece;
            for (std::size_t i = 0; i < boxes.size(); ++i)
                EXPECT_FALSE(overlap(box, boxes[i])) << piece << " overlaps " << hudPieces[i];
            boxes.push_back(box);
        }
        EXPECT_NE(got[at + "title"]["value"].get<std::string>(), "") << "the HUD names the factory";

        const nlohmann::json& banner = got[at + "banner"];
        ASSERT_TRUE(banner.value("visible", false)) << "the banner shows";
        const glm::vec4 strip = vec4Of(banner["rect"]);
        EXPECT_EQ(strip.x, 0.0f);
        EXPECT_EQ(strip.z, static_cast<float>(size.width));
        EXPECT_EQ(strip.y + strip.w, static_cast<float>(size.height)) << "along the bottom edge";
        EXPECT_GE(strip.w, 0.05f * static_cast<float>(std::min(size.width, size.height)));
        // Drawn: the light strip and its yellow "Test Ad" badge.
        EXPECT_TRUE(holdsColour(picture, strip, {0.96f, 0.96f, 0.97f}, 0.05f));
        EXPECT_TRUE(holdsColour(picture, strip, {0.98f, 0.78f, 0.25f}, 0.08f));
        const glm::vec4 zone = vec4Of(banner["joystickZone"]);
        EXPECT_LE(zone.y + zone.w, strip.y) << "the joystick's zone reaches under the banner";
        for (std::size_t i = 0; i < boxes.size(); ++i) EXPECT_FALSE(overlap(boxes[i], strip)) << hudPieces[i];
        const nlohmann::json& buttons = got[at + "buttons"]["rects"];
        EXPECT_FALSE(buttons.empty());
        for (const nlohmann::json& b : buttons)
            EXPECT_FALSE(overlap(vec4Of(b["rect"]), strip)) << b["object"].get<std::string>() << " under the banner";
    }

    Picture map;
    ASSERT_TRUE(loadPicture(shot(mapScene), map));
    for (int land = 1; land <= landCount; ++land) {
        const std::string label = "/LandLabels/Name" + std::to_string(land);
        SCOPED_TRACE(label);
        EXPECT_NE(got[label + ".text"]["value"].get<std::string>(), "");
        const glm::vec2 p = vec2Of(got[label + ".pixel"]["pixel"]);
        EXPECT_TRUE(map.inside(p)) << p.x << ", " << p.y;
        // The name's letters in its colour around where it stands.
        const glm::vec3 colour = glm::vec3(vec4Of(got[label + ".color"]["value"]));
        EXPECT_TRUE(holdsColour(map, {p.x - 60.0f, p.y - 25.0f, 120.0f, 50.0f}, colour, 0.12f));
    }
}

INSTANTIATE_TEST_SUITE_P(WindowShapes, ScreenLayoutTest,
                         testing::Values(Size{1280, 720}, Size{720, 1280}, Size{1920, 1080}),
                         [](const testing::TestParamInfo<Size>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace
} // namespace bw::test
