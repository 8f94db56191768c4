// Every factory of the build list, loaded as the game loads it (not run): its screen canvas is wired to
// the game flow the way the flow and the autopilot use it, and a regular factory has the cashier's pile
// for offline money. The factory canvas is a template (ui/FactoryCanvas), and a template cannot name the
// scene's own objects, so each scene binds the buttons that call the game flow itself; a scene that
// forgets one gets a map button or a next button that does nothing, which this test names.

#include "core/BonusControl.h"
#include "core/GameManager.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"
#include "core/MoneyZone.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/SceneLoader.h"
#include "platform/World.h"
#include "player/MultipleTargetsCamera.h"
#include "player/Player.h"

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
