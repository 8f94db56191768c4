// The factory canvas's offer panels as a factory scene binds them (the VIP menu and the machine speed-up
// menu with its countdown): each opens with the game paused and closes with it running again, by its close
// button as by its skip button, and the countdown shows the engineer's remaining time.

#include "core/GameManager.h"
#include "core/MoneyManager.h"
#include "helpers/EngineerAI.h"
#include "platform/Button.h"
#include "platform/UiImage.h"
#include "platform/UiText.h"
#include "platform/World.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>

namespace {

using bw::platform::GameObject;

// The canvas template comes from the project's real content folder, while each test's scene file
// is written to a temporary one. A change to the shipped canvas can therefore fail these tests.
const std::filesystem::path contentDir = BW_SOURCE_DIR "/content";

// A scene holding the game flow and the factory canvas, its offer buttons bound to the flow.
constexpr const char* sceneText = R"({"name": "Offers", "objects": [
  {"name": "GameManager", "tag": "GameManager", "components": [{"type": "GameManager",
    "VIPPanel": "/Canvas/VIPPanel", "MachinesSpeedUpPanel": "/Canvas/MachinesSpeedUpPanel",
    "MSUCounterObj": "/Canvas/MSUCounter", "MSUCountDownText": "/Canvas/MSUCounter/Text"}]},
  {"name": "Engineer", "components": [{"type": "EngineerAI"}]},
  {"name": "Canvas", "template": "ui/FactoryCanvas", "set": {
    "VIPPanel/Card/Take": {"Button": {"onClick": [{"target": "/GameManager", "component": "GameManager", "operation": "BtnTakeVip"}]}},
    "VIPPanel/Card/Skip": {"Button": {"onClick": [{"target": "/GameManager", "component": "GameManager", "operation": "BtnSkipVip"}]}},
    "VIPPanel/Card/Close": {"Button": {"onClick": [{"target": "/GameManager", "component": "GameManager", "operation": "BtnSkipVip"}]}},
    "MachinesSpeedUpPanel/Card/Take": {"Button": {"onClick": [{"target": "/GameManager", "component": "GameManager", "operation": "BtnTakeMSU"}]}},
    "MachinesSpeedUpPanel/Card/Skip": {"Button": {"onClick": [{"target": "/GameManager", "component": "GameManager", "operation": "BtnSkipMSU"}]}},
    "MachinesSpeedUpPanel/Card/Close": {"Button": {"onClick": [{"target": "/GameManager", "component": "GameManager", "operation": "BtnSkipMSU"}]}}}}]})";

TEST(OfferPanels, EachOfferPanelOpensPausedAndClosesRunningByItsCloseAndItsSkipButton) {
    bw::test::TempDir dir;
    const std::filesystem::path file = dir.write("Offers.json", sceneText);
    bw::platform::World world(bw::platform::WorldConfig{contentDir, 3});
    std::string error;
    ASSERT_TRUE(world.loadSceneFileNow(file, 6, error)) << error;
    // One frame lets the loaded components start before the flow is used.
    world.step(1.0 / 60.0);
    auto* flow = world.findObjectOfType<bw::GameManager>();
    ASSERT_NE(flow, nullptr);

    struct Case {
        const char* panel;
        const char* button;
        // A pointer to member function lets a row name the menu call that belongs to its panel;
        // path and call must match, or the wrong panel is checked.
        void (bw::GameManager::*open)();
    };
    // The rows run one after another in the same world, so the second row of each pair also proves
    // that a panel can be opened again after it was closed.
    const Case cases[] = {{"/Canvas/VIPPanel", "Close", &bw::GameManager::ShowVIPMenu},
                          {"/Canvas/VIPPanel", "Skip", &bw::GameManager::ShowVIPMenu},
                          {"/Canvas/MachinesSpeedUpPanel", "Close", &bw::GameManager::ShowMSUMenu},
                          {"/Canvas/MachinesSpeedUpPanel", "Skip", &bw::GameManager::ShowMSUMenu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.panel) + " " + c.button);
        GameObject* panel = world.findByPath(c.panel);
        ASSERT_NE(panel, nullptr);
        // On a panel's first row this checks that it starts hidden; on its second, that it is
        // still closed from the row before.
        EXPECT_FALSE(panel->activeSelf());
        (flow->*c.open)();
        EXPECT_TRUE(panel->activeSelf());
        EXPECT_EQ(world.time().timeScale(), 0.0f);
        GameObject* take = world.findByPath(std::string(c.panel) + "/Card/Take");
        ASSERT_NE(take, nullptr);
        // Take is only looked up and never clicked, so its effect is not covered here.
        EXPECT_NE(take->getComponent<bw::platform::Button>(), nullptr);
        GameObject* button = world.findByPath(std::string(c.panel) + "/Card/" + c.button);
        ASSERT_NE(button, nullptr);
        // The click goes through the binding in the scene text rather than calling the flow
        // directly. Close and Skip are bound to the same skip operation, which is why both rows
        // expect the same result.
        button->getComponent<bw::platform::Button>()->Click();
        EXPECT_FALSE(panel->activeSelf());
        EXPECT_EQ(world.time().timeScale(), 1.0f);
    }

    // The countdown sits hidden on the canvas until a speed-up shows it; the engineer writes its text.
    GameObject* counter = flow->MSUCounterObj.get();
    ASSERT_NE(counter, nullptr);
    EXPECT_FALSE(counter->activeSelf());
    auto* engineer = world.findObjectOfType<bw::EngineerAI>();
    ASSERT_NE(engineer, nullptr);
    engineer->isMovedIn = true; // as if he had walked in
    engineer->StartWorking();
    world.step(1.0 / 60.0);
    EXPECT_TRUE(counter->activeSelf());
    // Only one frame of 1/60 second lies between the start of work and this check, so 01:59 is the
    // text shown right at the start, not after a second's wait.
    EXPECT_EQ(flow->MSUCountDownText->getComponent<bw::platform::UiText>()->text, "01:59");
}

// The equipment panel: opened by the game flow for what the player owns, it pictures and prices the next
// vehicle with the wallet's means, and its close button resumes the game.
TEST(OfferPanels, TheEquipmentPanelShowsTheNextVehicleAndClosesRunning) {
    bw::test::TempDir dir;
    const std::filesystem::path file = dir.write("Equipment.json", R"({"name": "Equipment", "objects": [
      {"name": "GameManager", "tag": "GameManager", "components": [
        {"type": "GameManager", "EquipmentPanel": "/Canvas/EquipmentPanel"}, {"type": "MoneyManager"}]},
      {"name": "Canvas", "template": "ui/FactoryCanvas"}]})");
    bw::platform::World world(bw::platform::WorldConfig{contentDir, 3});
    std::string error;
    ASSERT_TRUE(world.loadSceneFileNow(file, 6, error)) << error;
    world.step(1.0 / 60.0);
    auto* flow = world.findObjectOfType<bw::GameManager>();
    ASSERT_NE(flow, nullptr);
    GameObject* panel = world.findByPath("/Canvas/EquipmentPanel");
    ASSERT_NE(panel, nullptr);
    // Finds a part of the panel's card by path and component type. The second argument is a null
    // pointer that only carries the type: component("Buy", a null Button*) makes T Button and
    // looks at /Canvas/EquipmentPanel/Card/Buy.
    auto component = [&](const std::string& path, auto* type) {
        GameObject* go = world.findByPath("/Canvas/EquipmentPanel/Card/" + path);
        using T = std::remove_pointer_t<decltype(type)>;
        // A missing object and an object without the component both end as null, so one check
        // below reports either, with the path.
        T* c = go != nullptr ? go->getComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << path;
        return c;
    };
    auto* buy = component("Buy", static_cast<bw::platform::Button*>(nullptr));
    auto* video = component("Video", static_cast<bw::platform::Button*>(nullptr));
    auto* close = component("Close", static_cast<bw::platform::Button*>(nullptr));
    auto* picture = component("Picture", static_cast<bw::platform::UiImage*>(nullptr));
    auto* price = component("Buy/Price", static_cast<bw::platform::UiText*>(nullptr));
    // The lambda returns a value, so it can't use a fatal assertion itself. It records each
    // missing part and goes on, and the test stops here before a null is used.
    ASSERT_TRUE(buy && video && close && picture && price);
    // This scene sets no button bindings of its own, so those checked here come with the canvas.
    // They have to point at the panel of this very canvas, not at the game flow as in the test
    // above.
    for (auto [button, operation] :
         {std::pair{buy, "BtnBuyPressed"}, std::pair{video, "BtnRvPressed"}, std::pair{close, "BtnClosePressed"}}) {
        ASSERT_FALSE(button->onClick.empty()) << operation;
        EXPECT_EQ(button->onClick.front().target.get(), panel);
        EXPECT_EQ(button->onClick.front().operation, operation);
    }

    struct Case {
        bw::EquipStatus owned;
        std::int32_t money;
        const char* picture;
        const char* price;
        bool canBuy;
    };
    // Each row owns one vehicle and expects the next one up. The wallets sit around the price: 40
    // is short of 50, 500 meets 500 exactly and must be enough, and 999 misses 1000 by one.
    const Case cases[] = {{bw::EquipStatus::None, 40, "icon:player/Scooter", "50", false},
                          {bw::EquipStatus::Scooter, 500, "icon:player/Trolley", "500", true},
                          {bw::EquipStatus::Trolley, 999, "icon:player/Liftfork", "1000", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        // The balance is assigned rather than added, so no row carries money over from the one
        // before. It has to be in place before the menu opens, since the price and the buy button
        // are checked straight afterwards with no frame in between.
        flow->gameObject().getComponent<bw::MoneyManager>()->currentMoney = c.money;
        flow->ShowEquipmentMenu(c.owned);
        EXPECT_TRUE(panel->activeSelf());
        EXPECT_EQ(world.time().timeScale(), 0.0f);
        EXPECT_EQ(picture->sprite, c.picture);
        std::string templateError;
        // Dropping the five characters of "icon:" leaves a template path such as player/Scooter,
        // which must exist in the content for the picture to have something to show.
        EXPECT_NE(world.getTemplate(std::string(c.picture).substr(5), templateError), nullptr) << templateError;
        EXPECT_EQ(price->text, c.price);
        EXPECT_EQ(buy->interactable, c.canBuy);
        // Closing at the end of each row leaves the game running, so the next row's pause check
        // can't pass on a leftover pause.
        close->Click();
        EXPECT_FALSE(panel->activeSelf());
        EXPECT_EQ(world.time().timeScale(), 1.0f);
    }
}

} // namespace
