/*
 * Checks how a MoneyZone turns an amount into banknotes and hands it to the wallet. AddMoney
 * raises actualAmount and lays notes in moneys; PlayerEntered credits the wallet, empties the pile
 * and moves the notes to FlyingMoneys until they reach the player.
 */
#include "support/SceneFixture.h"

#include "core/MoneyManager.h"
#include "core/MoneyZone.h"

using namespace bw;
using platform::GameObject;

class MoneyPile : public bw::test::SceneFixture {
protected:
    void SetUp() override {
        GameObject& flow = world().createObject("Flow");
        flow.setTag("GameManager");
        wallet = &flow.addComponent<MoneyManager>();
        player = &world().createObject("Player");
        player->setTag("Player");
        note = &world().createObject("Note"); // stands in for the banknote template
        GameObject& pileObject = world().createObject("Pile");
        pileObject.transform().setPosition({5.0f, 0.0f, 0.0f});
        pile = &pileObject.addComponent<MoneyZone>();
        pile->moneyObj = note;
        stepFrames(1);
    }
    // A note can be in the list before it is shown, so existing and active are both required.
    int visibleNotes() const {
        int n = 0;
        for (const auto& h : pile->moneys) n += h.exists() && h->activeSelf() ? 1 : 0;
        return n;
    }

    MoneyManager* wallet = nullptr;
    GameObject* player = nullptr;
    GameObject* note = nullptr;
    MoneyZone* pile = nullptr;
};

// Notes are the amount divided by 7, rounded down, after doubling: 10 doubled is 20 and gives 2.
// At capacity 60, an amount of 490 would need 70 notes but lays 60, while the amount keeps growing
// to 560.
TEST_F(MoneyPile, NotesPictureTheAmountOneForEverySevenUpToCapacity) {
    struct Case {
        int amount;
        bool doubled;
        int expectAmount, expectNotes;
    };
    const Case cases[] = {
        {35, false, 35, 5},
        {6, false, 6, 0},
        {10, true, 20, 2},
        {48, false, 48, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        pile->actualAmount = 0;
        pile->numOfMoney = 0;
        pile->moneys.clear();
        pile->AddMoney(c.amount, false, c.doubled);
        EXPECT_EQ(pile->actualAmount, c.expectAmount);
        EXPECT_EQ(static_cast<int>(pile->moneys.size()), c.expectNotes);
    }
    pile->moneys.clear();
    pile->numOfMoney = 0;
    pile->actualAmount = 0;
    pile->capacity = 60;
    pile->AddMoney(7 * 70, false, false);
    EXPECT_EQ(pile->numOfMoney, 60);
    pile->AddMoney(70, false, false);
    EXPECT_EQ(pile->numOfMoney, 60); // money still adds, notes stop
    EXPECT_EQ(pile->actualAmount, 7 * 70 + 70);
}

TEST_F(MoneyPile, RandomSaleAndDelayedNotes) {
    for (int i = 0; i < 200; ++i) {
        // An amount of 0 asks for a random sale of 30 to 99. The sale is added to what lies there,
        // so the pile is emptied before each draw.
        pile->actualAmount = 0;
        pile->AddMoney(0, false, false);
        ASSERT_GE(pile->actualAmount, 30);
        ASSERT_LE(pile->actualAmount, 99);
    }
    pile->moneys.clear();
    pile->numOfMoney = 0;
    // 35 gives five notes, shown at 0, 0.05, 0.1, 0.15 and 0.2 s. Eleven frames are about 0.183 s,
    // so four are visible; the twelfth reaches 0.2 s.
    pile->AddMoney(35, true, false);
    EXPECT_EQ(visibleNotes(), 1); // the first at once, then one every 0.05 s
    stepFrames(11);
    EXPECT_EQ(visibleNotes(), 4);
    stepFrames(1);
    EXPECT_EQ(visibleNotes(), 5); // the last 0.2 s after the first
}

TEST_F(MoneyPile, CollectingCreditsTheWholeAmountAtOnceAndFliesTheNotes) {
    wallet->AddMoney(100);
    pile->AddMoney(6, false, false);
    pile->PlayerEntered();
    EXPECT_EQ(pile->actualAmount, 6); // no note: nothing collected
    // Notes are counted per call: 6 gave none and 39 gives 5, although the collected 45 would make
    // 6.
    pile->AddMoney(39, false, false);
    pile->PlayerEntered();
    EXPECT_EQ(wallet->currentMoney, 145);
    EXPECT_EQ(pile->actualAmount, 0);
    EXPECT_TRUE(pile->moneys.empty());
    ASSERT_EQ(pile->FlyingMoneys.size(), 5u);
    stepFrames(150); // burst, pause, homing: the notes reach the player and go
    for (const auto& h : pile->FlyingMoneys) EXPECT_FALSE(h.exists());
}
