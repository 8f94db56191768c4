// Every factory of the build list, loaded as the game loads it (not run): its screen canvas is wired to
// the game flow the way the flow and the autopilot use it, and a regular factory has the cashier's pile
// for offline money. The factory canvas is a template (ui/FactoryCanvas), and a template cannot name the
// scene's own objects, so each scene binds the buttons that call the game flow itself; a scene that
// forgets one gets a map button or a next button that does nothing, which this test names. And the
// camera, which follows the player from its own scene position, frames the player mid-picture over ground
// to the picture's edges. Each counter shows its customer's order in a bubble, and the tutorial's arrow
// stands above what it points at.

#include "core/BonusControl.h"
#include "core/BuyZone.h"
#include "core/BuyZoneSign.h"
#include "core/DebugControl.h"
#include "core/GameManager.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"
#include "core/MoneyPileSign.h"
#include "core/MoneyZone.h"
#include "core/PauseMenu.h"
#include "core/Tutorial.h"
#include "core/UnlockSequence.h"
#include "core/WinControl.h"
#include "helpers/Trash.h"
#include "platform/Animation.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Haptics.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleEffect.h"
#include "platform/PrefsStore.h"
#include "platform/SceneLoader.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextLabel.h"
#include "platform/UiImage.h"
#include "platform/UiRect.h"
#include "platform/UiText.h"
#include "platform/World.h"
#include "platform/detail/WorldInternals.h"
#include "player/EquipmentControl.h"
#include "player/EquipmentMenu.h"
#include "player/MultipleTargetsCamera.h"
#include "player/Player.h"
#include "production/FinishProduct.h"
#include "production/MachineController.h"
#include "production/SceneSupply.h"
#include "sales/CustomerPoint.h"
#include "sales/SellingPoint.h"
#include "sales/TruckControl.h"
#include "support/SceneFixture.h"

#include <glm/gtc/epsilon.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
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
        for (GameObject* root : scene.roots) bw::platform::detail::WorldInternals::discardDetached(world, *root);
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
        // The other option for a video: a button that shows nothing (and catches no press) until the panel
        // turns into the video offer after the free pick.
        const auto video = std::find_if(bonusButtons.begin(), bonusButtons.end(), [&](const Button* b) {
            return calls(b, bonusObject, "BonusControl", "PlayRV");
        });
        ASSERT_NE(video, bonusButtons.end()) << "the video offer cannot be taken";
        const GameObject& videoObject = (*video)->gameObject();
        const glm::vec3 hidden = videoObject.transform().localScale();
        EXPECT_LT(hidden.x * hidden.y, 1e-8f) << videoObject.path() << " shows before a bonus is picked";
        ASSERT_TRUE(bonus->PanelAnimation.exists()) << "nothing turns the panel into the video offer";
        EXPECT_EQ(&bonus->PanelAnimation->gameObject(), bonusObject);
        EXPECT_FALSE(bonus->PanelAnimation->playAutomatically) << "the video offer would show on opening";
        EXPECT_EQ(videoObject.transform().parent(), &bonusObject->transform())
            << "the panel's clip drives its child \"Video\"";
        EXPECT_EQ(videoObject.name(), "Video");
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

        // An equipment spot opens the equipment panel: without one the game would pause with nothing shown.
        if (findIn<bw::EquipmentControl>(roots) != nullptr) {
            ASSERT_TRUE(flow->EquipmentPanel.exists()) << "an equipment spot without the game flow's EquipmentPanel";
            EXPECT_NE(flow->EquipmentPanel->getComponentInChildren<bw::EquipmentMenu>(true), nullptr);
        }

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

// What a bubble part must carry for the counter to show an order: the picture of the kind, the number
// still wanted, the bubble that is shown and hidden (hidden until a customer orders).
struct BubblePart {
    const char* field;
    bw::CustomerPoint::ObjectRef bw::CustomerPoint::*ref;
    enum { Bubble, Icon, Count } role;
};

TEST(FactoryScenes, EachCounterShowsItsOrderInABubble) {
    const BubblePart parts[] = {
        {"SingleProBubble", &bw::CustomerPoint::SingleProBubble, BubblePart::Bubble},
        {"SingleProBubble_firstSprite", &bw::CustomerPoint::SingleProBubble_firstSprite, BubblePart::Icon},
        {"SingleProBubbleText", &bw::CustomerPoint::SingleProBubbleText, BubblePart::Count},
        {"DoubleProBubble", &bw::CustomerPoint::DoubleProBubble, BubblePart::Bubble},
        {"DoubleProBubble_firstSprite", &bw::CustomerPoint::DoubleProBubble_firstSprite, BubblePart::Icon},
        {"DoubleProBubble_secondSprite", &bw::CustomerPoint::DoubleProBubble_secondSprite, BubblePart::Icon},
        {"DoubleProBubble_Text_1", &bw::CustomerPoint::DoubleProBubble_Text_1, BubblePart::Count},
        {"DoubleProBubble_Text_2", &bw::CustomerPoint::DoubleProBubble_Text_2, BubblePart::Count},
    };
    int counters = 0;
    forEachFactory([&](int, const std::vector<GameObject*>& roots) {
        std::vector<bw::CustomerPoint*> points;
        for (GameObject* r : roots) {
            const auto found = r->getComponentsInChildren<bw::CustomerPoint>(true);
            points.insert(points.end(), found.begin(), found.end());
        }
        for (const bw::CustomerPoint* point : points) {
            ++counters;
            SCOPED_TRACE(point->gameObject().path());
            for (const BubblePart& part : parts) {
                const GameObject* go = (point->*part.ref).get();
                ASSERT_NE(go, nullptr) << part.field << " is not set";
                switch (part.role) {
                case BubblePart::Bubble:
                    EXPECT_NE(go->getComponent<bw::platform::SpriteRenderer>(), nullptr) << part.field;
                    EXPECT_FALSE(go->activeSelf()) << part.field << " shows before any order";
                    break;
                case BubblePart::Icon:
                    EXPECT_NE(go->getComponent<bw::platform::SpriteRenderer>(), nullptr) << part.field;
                    break;
                case BubblePart::Count:
                    EXPECT_NE(go->getComponent<bw::platform::TextLabel>(), nullptr) << part.field;
                    break;
                }
                if (part.role != BubblePart::Bubble) {
                    const GameObject* bubble =
                        part.field[0] == 'S' ? point->SingleProBubble.get() : point->DoubleProBubble.get();
                    EXPECT_TRUE(bubble != nullptr && go->transform().isChildOf(bubble->transform()))
                        << part.field << " is not inside its bubble";
                }
            }
        }
    });
    EXPECT_GE(counters, 3); // the tutorial's counter and Factory2's two
}

// The tutorial's arrow points down at the next thing to do from the place each step names: above the
// zone or pile, not at its floor level where the arrow would sink into it.
TEST(FactoryScenes, TheTutorialArrowStandsAboveWhatItPointsAt) {
    bool seen = false;
    forEachFactory([&](int, const std::vector<GameObject*>& roots) {
        const bw::Tutorial* tutorial = findIn<bw::Tutorial>(roots);
        if (tutorial == nullptr) return;
        seen = true;
        for (const auto* ref : {&tutorial->Pos_1, &tutorial->Pos_3, &tutorial->Pos_4}) {
            ASSERT_TRUE(ref->exists());
            const GameObject& point = *ref->get();
            EXPECT_GE(point.transform().position().y, 2.5f) << point.path() << " is too low for the arrow";
            ASSERT_NE(point.transform().parent(), nullptr) << point.path();
            const glm::vec3 target = point.transform().parent()->position(), at = point.transform().position();
            EXPECT_LT(glm::length(glm::vec2(at.x - target.x, at.z - target.z)), 0.01f)
                << point.path() << " is not above what it marks";
        }
    });
    EXPECT_TRUE(seen);
}

// The tutorial's bonus panel played as a person plays it: the free pick ticks the picked option's box
// under its picture (the picture untouched, nothing greyed), and a second later the panel grows the
// video button that offers the other option; before the pick that button shows and catches nothing.
TEST(FactoryScenes, TheBonusPanelOffersTheOtherOptionForAVideoAfterTheFreePick) {
    bw::platform::World world(bw::platform::WorldConfig{contentDir, 3});
    std::string error;
    ASSERT_TRUE(world.loadSceneFileNow(contentDir / "scenes/Tutorial.json", 1, error)) << error;
    world.step(1.0 / 60.0);
    auto* flow = world.findObjectOfType<bw::GameManager>();
    ASSERT_NE(flow, nullptr);
    flow->ShowBonusPanel();
    world.step(1.0 / 60.0);
    auto* bonus = flow->BonusPanel->getComponent<bw::BonusControl>();
    ASSERT_NE(bonus, nullptr);
    GameObject* video = world.findByPath("/Canvas/BonusPanel/Video");
    ASSERT_NE(video, nullptr);
    const auto area = [&] { return video->transform().localScale().x * video->transform().localScale().y; };
    EXPECT_LT(area(), 1e-8f) << "the video offer shows before the pick";

    Button* left = bonus->Choice_1_Button.get();
    ASSERT_NE(left, nullptr);
    left->Click();
    for (int i = 0; i < 90; ++i) world.step(1.0 / 60.0);

    EXPECT_NEAR(area(), 1.0f, 1e-3f) << "the video offer did not appear";
    const Button* offer = video->getComponent<Button>();
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->interactable);
    for (const Button* choice : {bonus->Choice_1_Button.get(), bonus->Choice_2_Button.get()}) {
        EXPECT_FALSE(choice->interactable);
        EXPECT_EQ(choice->tint(), glm::vec4(1.0f)) << choice->gameObject().path() << " is greyed";
    }
    EXPECT_EQ(left->gameObject().getComponent<bw::platform::UiImage>()->sprite, bonus->TickImg);
    EXPECT_EQ(bonus->Choice_1_Img->sprite, "lightning") << "the tick replaced the option's picture";
    // The tick fills the button's box, which lies below the option's picture.
    const auto* box = left->gameObject().getComponent<bw::platform::UiRect>();
    const auto* picture = bonus->Choice_1_Img->gameObject().getComponent<bw::platform::UiRect>();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(picture, nullptr);
    EXPECT_GE(picture->anchoredPosition.y - picture->sizeDelta.y / 2, box->sizeDelta.y / 2)
        << "the option's picture overlaps the tick";
}

// Every factory played to its win as the game flow plays it: the debug panel finds its controls on the game
// flow object, the confetti goes off over the player, the win panel shows the factory's own flag, and the
// bonus cards name their bonuses in words as well as in pictures.
TEST(FactoryScenes, EachFactoryHasDebugControlsConfettiItsFlagAndBonusCardsInWords) {
    std::ifstream buildFile(contentDir / "build.json");
    const nlohmann::json scenes = nlohmann::json::parse(buildFile)["scenes"];
    int factories = 0;
    for (std::size_t index = 1; index < scenes.size(); ++index) { // the boot scene moves on at once
        const std::string file = scenes[index].get<std::string>();
        SCOPED_TRACE(file);
        bw::platform::World world(bw::platform::WorldConfig{contentDir, 7});
        std::string error;
        ASSERT_TRUE(world.loadSceneFileNow(contentDir / file, static_cast<int>(index), error)) << error;
        world.step(1.0 / 60.0);
        if (world.findObjectOfType<bw::LevelManger>() == nullptr) continue;
        ++factories;
        auto* flow = world.findObjectOfType<bw::GameManager>();
        ASSERT_NE(flow, nullptr);
        EXPECT_NE(flow->gameObject().getComponent<bw::DebugControl>(), nullptr) << "the debug panel (F1) finds nothing";

        // The bonus cards: picture and words of the same bonus.
        flow->ShowBonusPanel();
        world.step(1.0 / 60.0);
        const auto* bonus = flow->BonusPanel->getComponent<bw::BonusControl>();
        ASSERT_NE(bonus, nullptr);
        ASSERT_TRUE(bonus->Choice_1_Text.exists() && bonus->Choice_2_Text.exists()) << "the bonus cards have no words";
        ASSERT_EQ(bonus->OptionTexts.size(), bonus->OptionImages.size());
        EXPECT_EQ(bonus->Choice_1_Text->text, bonus->OptionTexts[static_cast<std::size_t>(bonus->bonusOption_1)]);
        EXPECT_EQ(bonus->Choice_2_Text->text, bonus->OptionTexts[static_cast<std::size_t>(bonus->bonusOption_2)]);
        EXPECT_NE(bonus->Choice_1_Text->text, bonus->Choice_2_Text->text);
        flow->BonusPanel->setActive(false);

        // The confetti over the player.
        ASSERT_TRUE(flow->WinEffect.exists()) << "no win effect";
        EXPECT_FALSE(flow->WinEffect->activeSelf()) << "the confetti goes off before the win";
        EXPECT_NE(flow->WinEffect->getComponent<bw::platform::ParticleEffect>(), nullptr);
        const GameObject* player = world.findWithTag("Player");
        ASSERT_NE(player, nullptr);
        flow->Win();
        EXPECT_TRUE(flow->WinEffect->activeInHierarchy());
        const glm::vec3 at = flow->WinEffect->transform().position(), p = player->transform().position();
        EXPECT_TRUE(glm::all(glm::epsilonEqual(at, glm::vec3(p.x, 8.0f, p.z + 3.0f), 1e-3f)));

        // The win panel's flag of this factory (the panel has flags up to build index 9).
        const auto* winFlags = flow->WinPanel->getComponent<bw::WinControl>();
        ASSERT_NE(winFlags, nullptr) << "the win panel has no flags";
        ASSERT_EQ(winFlags->Flags.size(), 9u);
        flow->CallWinPanel();
        for (int i = 0; i < 120; ++i) world.step(1.0 / 60.0);
        for (std::size_t k = 0; k < winFlags->Flags.size(); ++k) {
            ASSERT_TRUE(winFlags->Flags[k].exists());
            EXPECT_EQ(winFlags->Flags[k]->activeSelf(), static_cast<int>(k) == static_cast<int>(index) - 1) << k;
        }
    }
    EXPECT_EQ(factories, 10);
}

// The back action (Escape, a phone's back button) closes the topmost panel the way its own button would,
// and with none open pauses the game; the bonus panel is skipped, which leads on to the map.
TEST(FactoryScenes, TheBackActionClosesTheTopmostPanelOrPauses) {
    bw::platform::World world(bw::platform::WorldConfig{contentDir, 7});
    std::string error;
    ASSERT_TRUE(world.loadSceneFileNow(contentDir / "scenes/Factory2.json", firstRegularFactory, error)) << error;
    auto* player = world.findObjectOfType<bw::Player>();
    ASSERT_NE(player, nullptr);
    for (int i = 0; i < 1200 && !player->isGameStart; ++i) world.step(1.0 / 60.0); // the claw sets it down
    ASSERT_TRUE(player->isGameStart);
    auto* menu = world.findObjectOfType<bw::PauseMenu>();
    auto* flow = world.findObjectOfType<bw::GameManager>();
    ASSERT_NE(menu, nullptr) << "the canvas has no back action";
    ASSERT_NE(flow, nullptr);
    ASSERT_TRUE(flow->MapPanel.exists() && flow->SettingPanel.exists() && flow->BonusPanel.exists());
    const auto open = [](const bw::GameManager::ObjectRef& panel) { return panel->activeInHierarchy(); };
    const auto scale = [&] { return world.time().timeScale(); };

    menu->Back();
    EXPECT_TRUE(menu->isPaused());
    EXPECT_EQ(scale(), 0.0f);
    menu->OpenSettings(); // from the pause panel
    ASSERT_TRUE(open(flow->SettingPanel));
    menu->Back();
    EXPECT_FALSE(open(flow->SettingPanel));
    EXPECT_FALSE(menu->isPaused());
    EXPECT_EQ(scale(), 1.0f);

    flow->ShowSetting();
    menu->Back();
    EXPECT_FALSE(open(flow->SettingPanel));
    EXPECT_EQ(scale(), 1.0f);

    for (const bool newFactoryPulses : {false, true}) { // after a win, the new factory's button pulses
        SCOPED_TRACE(newFactoryPulses);
        flow->withTip = newFactoryPulses;
        flow->ShowMap();
        ASSERT_TRUE(open(flow->MapPanel));
        world.step(1.0 / 60.0);
        menu->Back();
        EXPECT_FALSE(open(flow->MapPanel));
        EXPECT_FALSE(menu->isPaused()) << "the map's close opened the pause panel too";
        EXPECT_EQ(scale(), 1.0f);
    }

    flow->ShowBonusPanel();
    menu->Back();
    EXPECT_FALSE(menu->isPaused());
    for (int i = 0; i < 3; ++i) world.step(1.0 / 60.0);
    EXPECT_NE(world.activeSceneBuildIndex(), firstRegularFactory) << "skipping the bonus leads on to the map";
}

// Every factory's settings button opens the settings panel, and its sound and vibration toggles are in the
// store at once (another connection to the file reads them) and silence what they name.
TEST(FactoryScenes, EachFactorysSettingsToggleSoundAndVibrationAndStoreThemAtOnce) {
    bw::test::TempDir data;
    bw::platform::PrefsStore prefs;
    ASSERT_TRUE(prefs.open(data.path()).ok);
    bw::platform::Haptics haptics;
    bw::platform::World world(bw::platform::WorldConfig{contentDir, 7});
    world.services().prefs = &prefs;
    world.services().haptics = &haptics;
    std::string error;
    ASSERT_TRUE(world.loadSceneFileNow(contentDir / "scenes/Boot.json", 0, error)) << error; // the save data
    world.step(1.0 / 60.0);
    const auto stored = [&](const char* key) {
        bw::platform::PrefsStore other;
        EXPECT_TRUE(other.open(data.path()).ok);
        return other.getInt(key, -1);
    };
    const auto click = [&](const char* path) {
        GameObject* button = world.findByPath(path);
        ASSERT_NE(button, nullptr) << path;
        ASSERT_TRUE(button->activeInHierarchy()) << path;
        button->getComponent<Button>()->Click();
        world.step(1.0 / 60.0);
    };

    std::ifstream buildFile(contentDir / "build.json");
    const nlohmann::json scenes = nlohmann::json::parse(buildFile)["scenes"];
    int factories = 0;
    for (std::size_t index = 1; index < scenes.size(); ++index) {
        const std::string file = scenes[index].get<std::string>();
        SCOPED_TRACE(file);
        ASSERT_TRUE(world.loadSceneFileNow(contentDir / file, static_cast<int>(index), error)) << error;
        world.step(1.0 / 60.0);
        auto* flow = world.findObjectOfType<bw::GameManager>();
        if (world.findObjectOfType<bw::LevelManger>() == nullptr || flow == nullptr) continue;
        ++factories;
        auto* player = world.findObjectOfType<bw::Player>();
        ASSERT_NE(player, nullptr);
        for (int i = 0; i < 1200 && !player->isGameStart; ++i) world.step(1.0 / 60.0);

        const bool soundWasOff = stored("Sound") == 1, vibrationWasOff = stored("Vibration") == 1;
        click("/Canvas/SettingsButton");
        ASSERT_TRUE(flow->SettingPanel.exists() && flow->SettingPanel->activeInHierarchy());
        EXPECT_EQ(world.time().timeScale(), 0.0f);
        click("/Canvas/SettingPanel/Card/Sound/Toggle");
        EXPECT_EQ(stored("Sound"), soundWasOff ? 0 : 1);
        click("/Canvas/SettingPanel/Card/Vibration/Toggle");
        EXPECT_EQ(stored("Vibration"), vibrationWasOff ? 0 : 1);
        const int before = haptics.playedCount(bw::platform::HapticPreset::Selection);
        haptics.play(bw::platform::HapticPreset::Selection);
        EXPECT_EQ(haptics.playedCount(bw::platform::HapticPreset::Selection) - before, vibrationWasOff ? 1 : 0);
        click("/Canvas/SettingPanel/Card/Close");
        EXPECT_FALSE(flow->SettingPanel->activeInHierarchy());
        EXPECT_EQ(world.time().timeScale(), 1.0f);
    }
    EXPECT_GE(factories, 10);
    world.services() = {};
}

// Every buy zone says what it opens and fills as it is paid, and every money pile says what it holds:
// the sign's parts sit inside their zone or pile, so a zone copied without them, or a path that names
// another zone's part, shows here.
TEST(FactoryScenes, EachBuyZoneShowsWhatItOpensAndEachPileWhatItHolds) {
    int zones = 0, pictured = 0, piles = 0;
    forEachFactory([&](int, const std::vector<GameObject*>& roots) {
        for (GameObject* r : roots) {
            for (const bw::BuyZone* zone : r->getComponentsInChildren<bw::BuyZone>(true)) {
                ++zones;
                const GameObject& go = zone->gameObject();
                SCOPED_TRACE(go.path());
                const auto* sign = go.getComponent<bw::BuyZoneSign>();
                ASSERT_NE(sign, nullptr);
                const GameObject* fill = sign->Fill.get();
                ASSERT_NE(fill, nullptr);
                EXPECT_TRUE(fill->transform().isChildOf(go.transform()));
                EXPECT_NE(fill->getComponent<bw::platform::MeshRenderer>(), nullptr);
                EXPECT_FALSE(fill->activeSelf()) << "the fill shows before anything is paid";
                if (bw::BuyZoneSign::unlockOf(*zone).picture.empty()) continue;
                ++pictured;
                ASSERT_NE(sign->Sign.get(), nullptr);
                EXPECT_TRUE(sign->Sign->transform().isChildOf(go.transform()));
                const auto* picture = sign->Picture.get();
                const auto* caption = sign->Caption.get();
                ASSERT_TRUE(picture != nullptr && caption != nullptr);
                EXPECT_NE(picture->gameObject().getComponent<bw::platform::SpriteRenderer>(), nullptr);
                EXPECT_TRUE(picture->gameObject().transform().isChildOf(sign->Sign->transform()));
                EXPECT_NE(caption->gameObject().getComponent<bw::platform::TextLabel>(), nullptr);
                EXPECT_TRUE(caption->gameObject().transform().isChildOf(go.transform()));
            }
            for (const bw::MoneyZone* pile : r->getComponentsInChildren<bw::MoneyZone>(true)) {
                ++piles;
                const GameObject& go = pile->gameObject();
                SCOPED_TRACE(go.path());
                const auto* sign = go.getComponent<bw::MoneyPileSign>();
                ASSERT_NE(sign, nullptr);
                ASSERT_TRUE(sign->Sign.get() != nullptr && sign->Amount.get() != nullptr);
                EXPECT_TRUE(sign->Sign->transform().isChildOf(go.transform()));
                EXPECT_FALSE(sign->Sign->activeSelf()) << "the amount shows before the pile holds money";
                EXPECT_TRUE(sign->Amount->gameObject().transform().isChildOf(sign->Sign->transform()));
                EXPECT_NE(sign->Amount->gameObject().getComponent<bw::platform::TextLabel>(), nullptr);
            }
        }
    });
    EXPECT_GE(zones, 20);
    EXPECT_GE(pictured, 10);
    EXPECT_GE(piles, 10);
}

// An intermediate product (one only another machine takes) picked up before any machine takes it would
// stay on the player's stack for good unless it can be thrown away: by the time a machine opens whose
// product nothing open takes and no counter or truck buys, the trash bin is open too.
TEST(FactoryScenes, WhatNothingOpenYetTakesCanBeThrownAwayFromTheZoneThatOpensItsMachine) {
    forEachFactory([](int, const std::vector<GameObject*>& roots) {
        const bw::UnlockSequence sequence(roots);
        const bw::SceneSupply supply(sequence);
        int trashStep = bw::UnlockSequence::never;
        std::vector<bw::ResourcesType> sold;
        std::vector<std::pair<bw::ResourcesType, int>> takers; // kind, step from which something takes it
        for (GameObject* root : roots) {
            for (const bw::Trash* trash : root->getComponentsInChildren<bw::Trash>(true))
                trashStep = std::min(trashStep, sequence.stepOf(trash->gameObject()));
            for (const bw::FinishProduct* stack : root->getComponentsInChildren<bw::FinishProduct>(true))
                if (stack->isSellable) {
                    bw::ResourcesType kind = bw::ResourcesType::None;
                    if (supply.feederOf(*stack, kind).object != nullptr) sold.push_back(kind);
                }
            for (const bw::TruckControl* truck : root->getComponentsInChildren<bw::TruckControl>(true))
                takers.emplace_back(truck->goodsType, sequence.stepOf(truck->gameObject()));
            for (const bw::SellingPoint* point : root->getComponentsInChildren<bw::SellingPoint>(true))
                takers.emplace_back(point->goodsType, sequence.stepOf(point->gameObject()));
        }
        for (const bw::MachineController* machine : supply.machines())
            for (bw::ResourcesType kind : bw::SceneSupply::inputsOf(*machine))
                takers.emplace_back(kind, sequence.stepOf(machine->gameObject()));
        for (const bw::MachineController* machine : supply.machines()) {
            const int opens = sequence.stepOf(machine->gameObject());
            const bw::ResourcesType kind = machine->outputType;
            if (opens == bw::UnlockSequence::never || std::find(sold.begin(), sold.end(), kind) != sold.end()) continue;
            int taken = bw::UnlockSequence::never;
            for (const auto& [k, step] : takers)
                if (k == kind) taken = std::min(taken, step);
            if (taken <= opens) continue;
            EXPECT_LE(trashStep, opens) << machine->gameObject().path() << " makes " << bw::SceneSupply::kindName(kind)
                                        << " " << sequence.describeStep(opens) << ", taken only "
                                        << sequence.describeStep(taken) << ", the trash bin "
                                        << sequence.describeStep(trashStep);
        }
    });
}
