#include "support/SceneFixture.h"

#include "core/BuyZone.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"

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
        stepFrames(1);
    }
    // Frames until the zone is paid, counted from the first frame money moves.
    int framesToPay(int limit) {
        int frames = 0;
        while (!zone->isFull && frames < limit) {
            const int before = wallet->currentMoney;
            stepFrames(1);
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
    EXPECT_EQ(zone->requiredNum_First, 70);
    EXPECT_FALSE(zone->isFull);
    wallet->AddMoney(5);
    stepFrames(1);
    EXPECT_EQ(wallet->currentMoney, 5); // resumes the next frame, at one per frame
    stepFrames(1);
    EXPECT_EQ(wallet->currentMoney, 4);
    EXPECT_EQ(zone->requiredNum_First, 69);
}

TEST_F(Paying, EnteringWithNoMoneyDoesNotEvenCountContact) {
    zone->requiredNum_First = 10;
    zone->PlayerEntered();
    stepFrames(120);
    EXPECT_FLOAT_EQ(zone->contactTime, 0.0f);
    zone->PlayerLeft();
    wallet->AddMoney(50);
    stepFrames(120);
    EXPECT_EQ(wallet->currentMoney, 50); // left: nothing is taken
}
