// Every factory of the build list, loaded as the game loads it (not run): its screen canvas is wired to
// the game flow the way the flow and the autopilot use it, and a regular factory has the cashier's pile
// for offline money. The factory canvas is a template (ui/FactoryCanvas), and a template cannot name the
// scene's own objects, so each scene binds the buttons that call the game flow itself; a scene that
// forgets one gets a map button or a next button that does nothing, which this test names. And the
// camera, which follows the player from its own scene position, frames the player mid-picture over ground
// to the picture's edges.

#include "core/BonusControl.h"
#include "core/GameManager.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"
#include "core/MoneyZone.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/MeshRenderer.h"
#include "platform/SceneLoader.h"
#include "platform/World.h"
#include "player/MultipleTargetsCamera.h"
#include "player/Player.h"

#include <glm/gtc/epsilon.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using bw::platform::Button;
using bw::platform::GameObject;

const std::filesystem::path contentDir = BW_SOURCE_DIR "/content";
constexpr int firstRegularFactory = 2;

template <class T> T* findIn(const std::vector<GameObject*>& roots) {
    for (GameObject* r : roots)
        if (T* t = r->getComponentInChildren<T>(true)) return t;
    return nullptr;
}

// Every Button at or below `object` (inactive ones included).
void buttonsBelow(GameObject& object, std::vector<Button*>& out) {
    if (Button* b = object.getComponent<Button>()) out.push_back(b);
    for (auto* child : object.transform().children()) buttonsBelow(child->gameObject(), out);
}

// Loads every scene of the build list that holds a level manager and hands its objects to `check`.
void forEachFactory(const std::function<void(int, const std::vector<GameObject*>&)>& check) {
    bw::platform::World world(bw::platform::WorldConfig{contentDir, 1});
    std::ifstream buildFile(contentDir / "build.json");
    const nlohmann::json scenes = nlohmann::json::parse(buildFile)["scenes"];
    for (std::size_t index = 0; index < scenes.size(); ++index) {
        const std::filesystem::path file = contentDir / scenes[index].get<std::string>();
        SCOPED_TRACE(file.filename().string());
        bw::platform::SceneLoader loader(world);
        bw::platform::SceneLoader::Result scene;
        std::string error;
        ASSERT_TRUE(loader.loadScene(file, scene, error)) << error;
        if (findIn<bw::LevelManger>(scene.roots) != nullptr) check(static_cast<int>(index), scene.roots);
        for (GameObject* root : scene.roots) world.discardDetached(*root);
    }
}

// Whether the button's first binding calls `operation` of a `component` on `target`.
bool calls(const Button* button, const GameObject* target, const std::string& component, const std::string& operation) {
    if (button == nullptr || button->onClick.empty()) return false;
    const auto& b = button->onClick.front();
    return b.target.get() == target && b.component == component && b.operation == operation;
}

} // namespace

TEST(FactoryScenes, EachFactoryWiresItsCanvasToTheGameFlowAndRegularOnesHaveACashierPile) {
    int factories = 0;
    forEachFactory([&](int index, const std::vector<GameObject*>& roots) {
        ++factories;
        const bw::LevelManger* level = findIn<bw::LevelManger>(roots);
        const bw::GameManager* flow = findIn<bw::GameManager>(roots);
        ASSERT_NE(flow, nullptr);
        const GameObject* flowObject = &flow->gameObject();

        // The wallet's text: the reference takes the object's first component, which must be the text.
        const bw::MoneyManager* wallet = flowObject->getComponent<bw::MoneyManager>();
        ASSERT_NE(wallet, nullptr);
        ASSERT_TRUE(wallet->moneyText.exists()) << "the wallet shows no amount";
        EXPECT_EQ(wallet->moneyText->typeInfo()->name, "UiText") << wallet->moneyText->gameObject().path();

        ASSERT_TRUE(flow->MapButton.exists());
        EXPECT_TRUE(calls(flow->MapButton->getComponent<Button>(), flowObject, "GameManager", "ShowMap"))
            << "the map button does not open the map";
        ASSERT_TRUE(flow->MapPanel.exists());

        // The win leads to the bonus panel: two options taken for free and a skip to the map.
        ASSERT_TRUE(flow->BonusPanel.exists());
        EXPECT_FALSE(flow->BonusPanel->activeSelf());
        const auto* bonus = flow->BonusPanel->getComponent<bw::BonusControl>();
        ASSERT_NE(bonus, nullptr);
        const GameObject* bonusObject = &bonus->gameObject();
        EXPECT_TRUE(calls(bonus->Choice_1_Button.get(), bonusObject, "BonusControl", "FreeBonusPicked"));
        EXPECT_TRUE(calls(bonus->Choice_2_Button.get(), bonusObject, "BonusControl", "FreeBonusPicked"));
        std::vector<Button*> bonusButtons;
        buttonsBelow(*flow->BonusPanel, bonusButtons);
        EXPECT_TRUE(std::any_of(bonusButtons.begin(), bonusButtons.end(), [&](const Button* b) {
            return calls(b, bonusObject, "BonusControl", "SkipRV");
        })) << "no way past the video offer";
        for (const Button* b : bonusButtons)
            for (const auto& binding : b->onClick)
                EXPECT_TRUE(binding.target.exists()) << b->gameObject().path() << " has a binding without target";

        // A win panel's buttons, if any, lead on through the game flow.
        ASSERT_TRUE(flow->WinPanel.exists());
        EXPECT_FALSE(flow->WinPanel->activeSelf());
        std::vector<Button*> winButtons;
        buttonsBelow(*flow->WinPanel, winButtons);
        for (const Button* b : winButtons)
            EXPECT_TRUE(calls(b, flowObject, "GameManager", "NextLevel")) << b->gameObject().path();

        if (index >= firstRegularFactory) {
            ASSERT_TRUE(level->CashierMoney.exists()) << "no pile for the offline money";
            EXPECT_NE(level->CashierMoney->getComponent<bw::MoneyZone>(), nullptr);
        }
    });
    EXPECT_EQ(factories, 10); // the tutorial and factories 2 to 10
}

// The camera follows the player from its own scene position (it takes that as its offset at start), so
// that position and its tilt decide where the player stands in the picture: within the middle fifth of
// the view's height, as in the tutorial (a camera tilted too little shows the player near the top and
// the void beyond the near wall below).
TEST(FactoryScenes, EachFactoryShowsThePlayerMidPicture) {
    forEachFactory([&](int, const std::vector<GameObject*>& roots) {
        const auto* follow = findIn<bw::MultipleTargetsCamera>(roots);
        ASSERT_NE(follow, nullptr);
        const auto* camera = follow->gameObject().getComponent<bw::platform::Camera>();
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(findIn<bw::Player>(roots), nullptr);
        const glm::vec3 offset = follow->transform().position();
        // Following, the camera stands at (player.x + offset.x, offset.y, player.z + offset.z).
        const glm::vec3 toPlayer = -offset;
        const float up = glm::dot(toPlayer, follow->transform().up());
        const float right = glm::dot(toPlayer, follow->transform().right());
        EXPECT_GT(glm::dot(toPlayer, follow->transform().forward()), 0.0f) << "the camera looks away";
        EXPECT_LT(std::abs(up), 0.2f * camera->orthographicSize) << "the player is " << up << " off the middle";
        EXPECT_LT(std::abs(right), 0.2f * camera->orthographicSize);
    });
}

// Whether a drawn box top (of an unrotated object: floors, the grass outside) lies under the ray from
// `origin` along `dir`: where the picture shows ground rather than the empty background.
bool groundUnder(const std::vector<GameObject*>& roots, glm::vec3 origin, glm::vec3 dir) {
    std::function<bool(GameObject&)> visit = [&](GameObject& go) {
        const auto* mesh = go.getComponent<bw::platform::MeshRenderer>();
        const bool level = glm::all(glm::epsilonEqual(go.transform().eulerAngles(), glm::vec3(0.0f), 0.01f));
        if (mesh != nullptr && level) {
            const glm::vec3 at = go.transform().position(), scale = go.transform().lossyScale();
            for (const auto& part : mesh->parts) {
                if (part.mesh != "box" || glm::any(glm::notEqual(part.rotation, glm::vec3(0.0f)))) continue;
                const glm::vec3 centre = at + part.position * scale, size = part.scale * scale;
                const float t = (centre.y + size.y / 2 - origin.y) / dir.y;
                const glm::vec3 hit = origin + dir * t;
                if (t > 0 && std::abs(hit.x - centre.x) <= size.x / 2 && std::abs(hit.z - centre.z) <= size.z / 2)
                    return true;
            }
        }
        for (auto* child : go.transform().children())
            if (visit(child->gameObject())) return true;
        return false;
    };
    for (GameObject* r : roots)
        if (visit(*r)) return true;
    return false;
}

// Where the player lands, the picture is ground to its edges (the hall's floor or the grass, road and
// pavement outside), at the reference 16:9 and at an ultra-wide 21:9: no stretch of the empty background
// colour around the building.
TEST(FactoryScenes, EachFactoryShowsGroundToTheEdgesOfThePicture) {
    forEachFactory([&](int, const std::vector<GameObject*>& roots) {
        const auto* follow = findIn<bw::MultipleTargetsCamera>(roots);
        const auto* player = findIn<bw::Player>(roots);
        ASSERT_NE(follow, nullptr);
        ASSERT_NE(player, nullptr);
        const auto* camera = follow->gameObject().getComponent<bw::platform::Camera>();
        ASSERT_NE(camera, nullptr);
        const glm::vec3 offset = follow->transform().position(), p = player->transform().position();
        const glm::vec3 eye(p.x + offset.x, offset.y, p.z + offset.z);
        const auto& t = follow->transform();
        const float h = camera->orthographicSize;
        for (const float aspect : {16.0f / 9.0f, 21.0f / 9.0f})
            for (const float sx : {-1.0f, 0.0f, 1.0f})
                for (const float sy : {-1.0f, 0.0f, 1.0f}) {
                    const glm::vec3 origin = eye + t.right() * (sx * h * aspect) + t.up() * (sy * h);
                    EXPECT_TRUE(groundUnder(roots, origin, t.forward()))
                        << "no ground at the picture's point (" << sx << ", " << sy << ") at aspect " << aspect;
                }
    });
}
