/*
 * Plays whole visits of a VIP customer in a small shop and checks the order, the payment and the
 * shop's state after each way a visit can end. SetUp builds the shop; the buyer zone sends the VIP
 * in, the point waits for the player, and contact with the player freezes the game under the menu.
 * The tests then press the menu's buttons through the game flow and run the video by stepping the
 * ad service along with the world. The AdsManager instance is shared by the whole process, so it
 * is reset on both sides of each test.
 */
#include "SalesFixture.h"

#include "ads/AdsManager.h"
#include "core/GameManager.h"
#include "core/MoneyZone.h"
#include "platform/AdService.h"
#include "production/FinishProduct.h"
#include "sales/BuyerZone.h"
#include "sales/CustomerPoint.h"
#include "sales/VIPCustomer.h"
#include "sales/VIPPoint.h"

using namespace bw;
using namespace bw::test;
using platform::AdMode;
using platform::AdService;
using platform::GameObject;

namespace {

// A shop floor in a later factory selling ducks, with a counter, a VIP point (hidden child of the buyer zone)
// and its money pile, the game flow with its VIP menu, the ad flow, and a player carrying ducks.
class VIPPointTest : public SalesFixture {
protected:
    // The order matters: the content files must exist before the scene is loaded, and the scene is
    // loaded before any object of the shop is made. Scene numbers start at 0, so 2 is the third
    // scene in the list.
    void SetUp() override {
        AdsManager::instance.reset();
        world().services().ads = &ads;
        writeContent("build.json", R"({"scenes": ["scenes/a.json", "scenes/b.json", "scenes/c.json"]})");
        for (const char* name : {"a", "b", "c"})
            writeContent(std::string("scenes/") + name + ".json", R"({"name": "Factory", "objects": []})");
        std::string error;
        ASSERT_TRUE(world().loadSceneNow(2, error)) << error;
        spawn<AdsManager>("Ads").androidAppKey = "app-key";

        FinishProduct& out = spawn<FinishProduct>("Out");
        out.finishProductType = ResourcesType::Duck;
        // The tests switch this off to leave the VIP with nothing to order.
        out.isSellable = true;
        shelf = &out;

        GameObject& flowObject = world().createObject("GameManager");
        flowObject.setTag("GameManager");
        flow = &flowObject.addComponent<GameManager>();
        menu = &world().createObject("VIPPanel");
        menu->setActive(false);
        flow->VIPPanel = menu;

        player = &makePlayer(30);

        GameObject& zoneObject = world().createObject("BuyerZone");
        zone = &zoneObject.addComponent<BuyerZone>();
        zone->customerObj = &customerTemplate();
        GameObject& a = world().createObject("PointA", &zoneObject.transform());
        GameObject& b = world().createObject("PointB", &zoneObject.transform());
        b.transform().setPosition({0.0f, 0.0f, 6.0f});
        zone->PointA = &a.transform();
        zone->PointB = &b.transform();
        counter = &world().createObject("CounterA", &zoneObject.transform()).addComponent<CustomerPoint>();
        zone->customerPoints_A = counter;
        zone->VIP_appearTime = 10;
        zone->maxCustomers = 100; // nobody serves them here: room to see them keep coming

        GameObject& pointObject = world().createObject("VIPPoint", &zoneObject.transform());
        // The point stays hidden until a VIP comes, and its parts are set while it is inactive.
        pointObject.setActive(false);
        point = &pointObject.addComponent<VIPPoint>();
        point->VIPObj = &vipTemplate();
        // Lets the player hand over goods through repeated contacts alone, with no frames stepped
        // between them.
        point->isFastStacking = true;
        GameObject& spot = world().createObject("Spot", &pointObject.transform());
        // This is where the VIP must stop and wait; the first test compares its position with
        // these numbers.
        spot.transform().setPosition({4.0f, 0.0f, 3.0f});
        point->firstQPoint = &spot;
        sign = &world().createObject("VipWord", &pointObject.transform());
        sign->setActive(false);
        point->VipWord = sign;
        bubble = &world().createObject("Bubble", &pointObject.transform());
        bubble->setActive(false);
        point->SingleProBubble = bubble;
        GameObject& pile = world().createObject("VipMoney", &pointObject.transform());
        money = &pile.addComponent<MoneyZone>();
        point->MoneyZone = &pile;
        zone->_VIPPoint = &pointObject;
    }
    void TearDown() override { AdsManager::instance.reset(); }

    GameObject& vipTemplate() {
        writeContent("templates/customers/Vip.json",
                     R"({"name": "Vip", "tag": "Customer", "components": [{"type": "VIPCustomer"}]})");
        std::string error;
        GameObject* t = world().getTemplate("customers/Vip", error);
        EXPECT_NE(t, nullptr) << error;
        return *t;
    }

    // The ad service gets the full frame time whatever the world's time scale is, so a video can
    // run to its end while the game is frozen at 0.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            ads.update(static_cast<float>(frameSeconds));
            world().step(frameSeconds);
        }
    }
    // Checks before stepping, so a condition that already holds costs no frame and gives 0. On a
    // timeout it returns the limit without failing the test, so callers must check the condition
    // themselves. The default limit is 3600 frames, one minute.
    template <class Pred> int until(Pred done, int limit = 60 * 60) {
        int n = 0;
        while (!done() && n < limit) {
            frames(1);
            ++n;
        }
        return n;
    }

    /// Runs the shop until its first VIP waits at the counter; the frames the VIP took from its creation.
    int vipArrives() {
        // This wait is not counted; the walk is timed from the frame in which the VIP appears. It
        // works for the first visit only, as it looks for a count of exactly 1.
        until([&] { return zone->VIP_ShowCount == 1; });
        return until([&] { return point->isWaitingPlayer; });
    }

    // Null both when no VIP is at the point and when its object has gone.
    VIPCustomer* vip() const {
        GameObject* go = point->currentVIP.get();
        return go != nullptr ? go->getComponent<VIPCustomer>() : nullptr;
    }

    /// After a visit ended: the counter resumes 2 s later, the shop creates customers again, nothing frozen.
    void expectShopBack() {
        EXPECT_FALSE(zone->isWaitingVIP);
        EXPECT_EQ(world().time().timeScale(), 1.0f);
        EXPECT_FALSE(menu->activeSelf());
        EXPECT_TRUE(counter->isWaitingVIP);
        frames(60 * 2 + 2);
        EXPECT_FALSE(counter->isWaitingVIP);
        const std::size_t before = zone->customers.size();
        frames(60 * 16);
        EXPECT_GT(zone->customers.size(), before);
    }

    AdService ads{AdMode::Ready};
    FinishProduct* shelf = nullptr;
    GameManager* flow = nullptr;
    GameObject* menu = nullptr;
    Player* player = nullptr;
    BuyerZone* zone = nullptr;
    CustomerPoint* counter = nullptr;
    VIPPoint* point = nullptr;
    GameObject* sign = nullptr;
    GameObject* bubble = nullptr;
    MoneyZone* money = nullptr;
};

TEST_F(VIPPointTest, AVipWalksInWaitsWithItsSignIsTakenByVideoAndPaysExactlyItsPriceWhenServedByThePlayer) {
    const int walk = vipArrives();
    // About 7 s from its creation 5 units beyond the entrance to the counter.
    EXPECT_NEAR(walk / 60.0, 7.0, 0.1);
    ASSERT_NE(vip(), nullptr);
    EXPECT_EQ(vip()->customerStatus, CustomerStatus::Ready);
    expectNear(vip()->transform().position(), {4.0f, 0.0f, 3.0f});
    EXPECT_TRUE(point->gameObject().activeSelf());
    EXPECT_TRUE(sign->activeSelf());
    EXPECT_TRUE(counter->isWaitingVIP);
    // No new customers while the VIP is here.
    const std::size_t waiting = zone->customers.size();
    // These 20 s are longer than the 16 s in which expectShopBack sees at least one new customer,
    // so an unchanged count is no accident of timing.
    frames(60 * 20);
    EXPECT_EQ(zone->customers.size(), waiting);

    // Stepping up pauses the game with the VIP menu; stepping in again while it is open changes nothing.
    point->bodyStays(player->gameObject());
    EXPECT_TRUE(point->isWaitingDecision);
    EXPECT_TRUE(menu->activeSelf());
    EXPECT_FALSE(sign->activeSelf());
    EXPECT_EQ(world().time().timeScale(), 0.0f);
    point->bodyStays(player->gameObject());
    EXPECT_FALSE(point->isAvailable);

    flow->BtnTakeVip();
    EXPECT_TRUE(ads.isShowing());
    // The order opens when the video has finished, not when the button is pressed, so frames have
    // to pass here.
    until([&] { return point->isAvailable; }, 60 * 10);
    ASSERT_TRUE(point->isAvailable);
    EXPECT_FALSE(menu->activeSelf());
    EXPECT_EQ(world().time().timeScale(), 1.0f);
    EXPECT_TRUE(bubble->activeSelf());
    EXPECT_EQ(point->firstType, ResourcesType::Duck);
    EXPECT_GE(point->firstInputCap, 1);
    EXPECT_LE(point->firstInputCap, point->maxProductNum);

    const int asked = point->firstInputCap;
    // Two more than the order. If 3 are asked, the player makes five contacts with five ducks, and
    // two must be left.
    for (int i = 0; i < asked + 2; ++i) carry(*player, {ResourcesType::Duck});
    // A cashier never serves the VIP.
    GameObject& cashier = world().createObject("Cashier");
    cashier.addComponent<CollectedResources>().isFastStacking = true;
    point->CheckResources(false, &cashier);
    EXPECT_TRUE(point->firstMats.empty());

    // Kept before the last duck is handed over, because the point drops its VIP once it is paid
    // and vip() would then give null.
    VIPCustomer* served = vip();
    for (int i = 0; i < asked + 2; ++i) point->bodyStays(player->gameObject());
    EXPECT_EQ(stackOf(*player).count(), 2); // only the order was taken
    EXPECT_EQ(money->actualAmount, 300);    // the fixed price, never doubled
    EXPECT_FALSE(point->isAvailable);
    EXPECT_FALSE(point->currentVIP.exists());
    EXPECT_EQ(served->customerStatus, CustomerStatus::Done);
    EXPECT_TRUE(point->gameObject().activeSelf()); // a paid point stays shown, inert
    expectShopBack();
    // No further VIP after a served one.
    frames(60 * 60);
    EXPECT_EQ(zone->VIP_ShowCount, 1);
}

// Runs three visits in one world, so each round first restores the ad mode and the goods that the
// previous one may have changed.
TEST_F(VIPPointTest, EveryOtherEndingSendsTheVipAwayHidesThePointAndGivesTheShopItsCustomersBack) {
    enum class Ending { SkipButton, TakeWithoutVideo, NothingToSell };
    // expectShopBack takes about 18 s, which stays below this.
    zone->VIP_appearTime = 30; // the next VIP stays away while the shop is watched
    for (Ending ending : {Ending::SkipButton, Ending::TakeWithoutVideo, Ending::NothingToSell}) {
        SCOPED_TRACE(static_cast<int>(ending));
        ads.setMode(AdMode::Ready);
        shelf->isSellable = true;
        const int shown = zone->VIP_ShowCount;
        // The wait for the next VIP gets a limit of two minutes, as the longer appearance time
        // could use up much of the default one.
        until([&] { return zone->VIP_ShowCount == shown + 1; }, 60 * 120);
        until([&] { return point->isWaitingPlayer; });
        ASSERT_TRUE(point->isWaitingPlayer);
        point->bodyStays(player->gameObject());
        ASSERT_EQ(world().time().timeScale(), 0.0f);
        VIPCustomer* leaving = vip();
        switch (ending) {
        case Ending::SkipButton:
            flow->BtnSkipVip();
            break;
        case Ending::TakeWithoutVideo:
            ads.setMode(AdMode::None);
            flow->BtnTakeVip();
            break;
        case Ending::NothingToSell:
            // Here the video is ready and has to play before the lack of goods shows, so this
            // ending needs frames. The other two take effect at the press of the button.
            shelf->isSellable = false;
            flow->BtnTakeVip();
            until([&] { return !zone->isWaitingVIP; }, 60 * 10);
            break;
        }
        // A skipped VIP leaves room for the next one, up to two per scene.
        EXPECT_EQ(zone->isInvoking("VIP_MoveIn"), shown + 1 < zone->Max_VIPShowUp);
        EXPECT_EQ(leaving->customerStatus, CustomerStatus::Done);
        EXPECT_FALSE(point->gameObject().activeSelf());
        EXPECT_FALSE(point->isAvailable);
        shelf->isSellable = true;
        ads.setMode(AdMode::Ready);
        expectShopBack();
        // The third ending needs one more VIP than a scene allows, so the count starts again at 0
        // and a new VIP is scheduled by hand.
        if (zone->VIP_ShowCount == zone->Max_VIPShowUp) {
            zone->VIP_ShowCount = 0; // let the table go on
            zone->PrepareVip();
        }
    }
}

TEST_F(VIPPointTest, AVideoThatFailsOpensNoOrderUnfreezesTheGameAndLeavesTheChoiceOpen) {
    vipArrives();
    ASSERT_TRUE(point->isWaitingPlayer);
    point->bodyStays(player->gameObject());
    // Set before the press, so that the video started by the button is the one that fails.
    ads.setMode(AdMode::Fail);
    flow->BtnTakeVip();
    frames(60 * 10);
    EXPECT_EQ(world().time().timeScale(), 1.0f);
    EXPECT_FALSE(point->isAvailable);
    // Time runs again, yet the visit is not over: the menu is open and the zone still holds its
    // customers back. Skipping must therefore still work and end the visit as usual.
    EXPECT_TRUE(menu->activeSelf());
    EXPECT_TRUE(zone->isWaitingVIP);
    flow->BtnSkipVip();
    expectShopBack();
}

} // namespace
