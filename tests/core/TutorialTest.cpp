/*
 * Drives the tutorial through its numbered steps by changing the scene state it reacts to: the
 * wallet balance, which machines are active, the money pile and the factory zone. The fixture
 * builds a small scene around one Tutorial, and the tests then alternate between changing that
 * scene and stepping frames, because most step changes happen while a frame runs. The hint arrow
 * is checked along with the step number, since the same step can be reached with the arrow shown
 * or hidden.
 */
#include "support/SceneFixture.h"

#include "core/BuyZone.h"
#include "core/MoneyManager.h"
#include "core/MoneyZone.h"
#include "core/Tutorial.h"

using namespace bw;
using platform::GameObject;

class TutorialSteps : public bw::test::SceneFixture {
protected:
    // No frame is stepped here, so the references filled in after the spawn are in place before a
    // test runs the tutorial's first frame.
    void SetUp() override {
        GameObject& flow = world().createObject("Flow");
        flow.setTag("GameManager");
        wallet = &flow.addComponent<MoneyManager>();
        arrow = &world().createObject("Arrow");
        first = &world().createObject("First");
        second = &world().createObject("Second");
        first->setActive(false);
        second->setActive(false);
        note = &world().createObject("Note");
        pile = &world().createObject("Pile").addComponent<MoneyZone>();
        pile->moneyObj = note;
        zone = &world().createObject("FactoryZone").addComponent<BuyZone>();
        zone->requiredNum_First = 500;
        zone->UnlockFactory = true;
        tutorial = &spawn<Tutorial>("Tutorial");
        tutorial->hintArrow = arrow;
        tutorial->Pos_1 = &world().createObject("P1");
        tutorial->Pos_3 = &world().createObject("P3");
        tutorial->Pos_4 = &world().createObject("P4");
        tutorial->Pos_4->transform().setPosition({4, 0, 0});
        tutorial->firstMachine = first;
        tutorial->secondMachine = second;
        tutorial->moneyZone = pile;
        tutorial->unlockFactory = zone;
    }

    MoneyManager* wallet = nullptr;
    GameObject *arrow = nullptr, *first = nullptr, *second = nullptr, *note = nullptr;
    MoneyZone* pile = nullptr;
    BuyZone* zone = nullptr;
    Tutorial* tutorial = nullptr;
};

TEST_F(TutorialSteps, WalksThroughTheStepsAndNeverGoesBack) {
    wallet->AddMoney(10); // starting with 10: step 1 on the first frame
    stepFrames(1);
    EXPECT_EQ(tutorial->step, 1);
    wallet->ReduceMoney(10);
    first->setActive(true);
    second->setActive(true); // bought early: step 4 passes at once when reached
    stepFrames(1);
    EXPECT_EQ(tutorial->step, 2);
    EXPECT_FALSE(arrow->activeSelf());
    pile->AddMoney(70, false, false); // ten notes
    stepFrames(1);
    EXPECT_EQ(tutorial->step, 3);
    EXPECT_TRUE(arrow->activeSelf());
    wallet->AddMoney(10);
    // One frame takes step 3 to 4; the next passes step 4 because the second machine is already
    // active.
    stepFrames(2);
    EXPECT_EQ(tutorial->step, 5);
    EXPECT_FALSE(arrow->activeSelf());
    // The balance goes from 10 to 510, enough for the zone's first price of 500.
    wallet->AddMoney(500);
    stepFrames(1);
    EXPECT_EQ(tutorial->step, 6);
    EXPECT_TRUE(arrow->activeSelf());
    // Nothing in this scene was placed above height 0, so the 2 is a lift the tutorial adds
    // itself.
    EXPECT_FLOAT_EQ(arrow->transform().position().y, 2.0f);
    zone->gameObject().setActive(false);
    stepFrames(1);
    EXPECT_EQ(tutorial->step, 7);
    EXPECT_FALSE(arrow->activeSelf());
}

TEST_F(TutorialSteps, CollectingThePileEarlyGoesStraightToStepThreeWithTheArrowHidden) {
    wallet->AddMoney(10);
    stepFrames(1);
    wallet->ReduceMoney(10);
    first->setActive(true);
    stepFrames(1);
    ASSERT_EQ(tutorial->step, 2);
    // The call changes the step at once, without a frame. In the first test the filling pile led
    // to step 3 and showed the arrow.
    tutorial->CollectedMoney();
    EXPECT_EQ(tutorial->step, 3);
    wallet->AddMoney(10);
    stepFrames(1);
    EXPECT_EQ(tutorial->step, 4);
    EXPECT_FALSE(arrow->activeSelf()); // placed at the fourth position but still hidden
    EXPECT_FLOAT_EQ(arrow->transform().position().x, 4.0f);
}
