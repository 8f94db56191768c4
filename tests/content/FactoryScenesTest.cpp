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
#include "platform/SceneLoader.h"
#include "platform/World.h"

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

// Whether the button's first binding calls `operation` of a `component` on `target`.
bool calls(const Button* button, const GameObject* target, const std::string& component, const std::string& operation) {
    if (button == nullptr || button->onClick.empty()) return false;
    const auto& b = button->onClick.front();
    return b.target.get() == target && b.component == component && b.operation == operation;
}

} // namespace

TEST(FactoryScenes, EachFactoryWiresItsCanvasToTheGameFlowAndRegularOnesHaveACashierPile) {
    bw::platform::World world(bw::platform::WorldConfig{contentDir, 1});
    std::ifstream buildFile(contentDir / "build.json");
    const nlohmann::json scenes = nlohmann::json::parse(buildFile)["scenes"];
    int factories = 0;
    for (std::size_t index = 0; index < scenes.size(); ++index) {
        const std::filesystem::path file = contentDir / scenes[index].get<std::string>();
        SCOPED_TRACE(file.filename().string());
        bw::platform::SceneLoader loader(world);
        bw::platform::SceneLoader::Result scene;
        std::string error;
        ASSERT_TRUE(loader.loadScene(file, scene, error)) << error;
        const bw::LevelManger* level = findIn<bw::LevelManger>(scene.roots);
        if (level != nullptr) {
            ++factories;
            const bw::GameManager* flow = findIn<bw::GameManager>(scene.roots);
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

            if (static_cast<int>(index) >= firstRegularFactory) {
                ASSERT_TRUE(level->CashierMoney.exists()) << "no pile for the offline money";
                EXPECT_NE(level->CashierMoney->getComponent<bw::MoneyZone>(), nullptr);
            }
        }
        for (GameObject* root : scene.roots) world.discardDetached(*root);
    }
    EXPECT_EQ(factories, 10); // the tutorial and factories 2 to 10
}
