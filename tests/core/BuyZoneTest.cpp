/*
 * Checks how a buy zone drains the wallet frame by frame while the player stands in it, and how
 * its price label is bound when a scene loads. The fixture builds a wallet, a player and a zone
 * with one locked object; its tests call PlayerEntered, step frames and watch requiredNum_First
 * fall as the price still owed. The last test uses scene files and its own world instead.
 */
#include "support/SceneFixture.h"

#include "core/BuyZone.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"
#include "platform/TextLabel.h"
#include "platform/World.h"

using namespace bw;
using platform::GameObject;

class Paying : public bw::test::SceneFixture {
protected:
    void SetUp() override {
        GameObject& flow = world().createObject("Flow");
        flow.setTag("GameManager");
        wallet = &flow.addComponent<MoneyManager>();
        GameObject& player = world().createObject("Player");
        player.setTag("Player");
        unlocked = &world().createObject("NextMachine");
        unlocked->setActive(false);
        zone = &world().createObject("Zone").addComponent<BuyZone>();
        zone->UnlockObjs = {unlocked};
        // The zone starts here, before the tests set a price, so they rely on it reading
        // requiredNum_First afresh as it is paid.
        stepFrames(1);
    }
    // Frames until the zone is paid, counted from the first frame money moves.
    int framesToPay(int limit) {
        int frames = 0;
        while (!zone->isFull && frames < limit) {
            const int before = wallet->currentMoney;
            stepFrames(1);
            // Frames before the first payment leave the count at 0; from then on each frame
            // counts, even one in which no money moves.
            if (wallet->currentMoney != before || frames > 0) ++frames;
        }
        return frames;
    }

    MoneyManager* wallet = nullptr;
    BuyZone* zone = nullptr;
    GameObject* unlocked = nullptr;
};

TEST_F(Paying, TakesOnePerFrameThenTwoAfterTheContactSecond) {
    wallet->AddMoney(1000);
    zone->requiredNum_First = 100;
    zone->PlayerEntered();
    stepFrames(60); // the contact second: nothing is paid yet
    EXPECT_EQ(wallet->currentMoney, 1000);
    const int frames = framesToPay(400);
    // One per frame for 60 frames pays 60, and two per frame pays the other 40 in 20 more, which
    // makes 80. The margin of 2 allows for where the rate changes.
    EXPECT_NEAR(frames, 80, 2);
    EXPECT_EQ(wallet->currentMoney, 900);
    EXPECT_TRUE(unlocked->activeSelf());
    EXPECT_FALSE(zone->gameObject().activeSelf());
}

TEST_F(Paying, StopsAtAnEmptyWalletAndResumesWhenMoneyArrives) {
    wallet->AddMoney(30);
    zone->requiredNum_First = 100;
    zone->PlayerEntered();
    stepFrames(200);
    EXPECT_EQ(wallet->currentMoney, 0);
    // What was paid stays paid: 100 less the 30 in the wallet leaves 70 owed.
    EXPECT_EQ(zone->requiredNum_First, 70);
    EXPECT_FALSE(zone->isFull);
    wallet->AddMoney(5);
    stepFrames(1);
    // The frame right after the money arrives still takes nothing; the one after it takes 1, so 5
    // becomes 4 and 70 becomes 69.
    EXPECT_EQ(wallet->currentMoney, 5); // resumes the next frame, at one per frame
    stepFrames(1);
    EXPECT_EQ(wallet->currentMoney, 4);
    EXPECT_EQ(zone->requiredNum_First, 69);
}

TEST_F(Paying, EnteringWithNoMoneyDoesNotEvenCountContact) {
    zone->requiredNum_First = 10;
    zone->PlayerEntered();
    stepFrames(120);
    // Contact time stays at zero while the wallet is empty, however long the player stands there.
    EXPECT_FLOAT_EQ(zone->contactTime, 0.0f);
    zone->PlayerLeft();
    wallet->AddMoney(50);
    stepFrames(120);
    EXPECT_EQ(wallet->currentMoney, 50); // left: nothing is taken
}

// The zone's price text is a reference to a world text: it is found wherever it sits on the named object,
// and an object without one is refused when the scene loads, naming the field.
TEST(BuyZonePriceText, FindsTheLabelOnItsObjectAndRefusesAnObjectWithoutOne) {
    struct Case {
        const char* what;
        const char* priceComponents;
        bool loads;
    };
    const Case cases[] = {
        {"label after another component", R"([{"type": "SpriteRenderer"}, {"type": "TextLabel"}])", true},
        {"no label", R"([{"type": "SpriteRenderer"}])", false},
    };
    // Each case gets a fresh folder and world, so a refused load can't affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bw::test::TempDir dir;
        const auto file = dir.write("scenes/zone.json", std::string(R"({"name": "Zone", "objects": [
            {"name": "Zone", "components": [{"type": "BuyZone", "requiredNum_First": 35, "numText_first": "/Price"}]},
            {"name": "Price", "components": )") + c.priceComponents +
                                                            "}]}");
        platform::World world({dir.path()});
        std::string error;
        ASSERT_EQ(world.loadSceneFileNow(file, 1, error), c.loads) << error;
        if (!c.loads) {
            EXPECT_NE(error.find("numText_first"), std::string::npos) << error;
            // A refused scene has no label to read, so the case ends with the error check.
            continue;
        }
        world.step(1.0 / 60.0);
        EXPECT_EQ(world.findByPath("/Price")->getComponent<platform::TextLabel>()->text, "35");
    }
}
