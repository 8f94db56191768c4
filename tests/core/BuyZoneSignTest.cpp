#include "support/SceneFixture.h"

#include "core/BuyZone.h"
#include "core/BuyZoneSign.h"
#include "core/MoneyManager.h"
#include "core/MoneyPileSign.h"
#include "core/MoneyZone.h"
#include "helpers/Trash.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextLabel.h"

using namespace bw;
using platform::GameObject;

// A buy zone as the template makes it: the zone, its sign (bubble, picture, caption) and its fill.
class ZoneSign : public bw::test::SceneFixture {
protected:
    void SetUp() override {
        GameObject& flow = world().createObject("Flow");
        flow.setTag("GameManager");
        wallet = &flow.addComponent<MoneyManager>();
        world().createObject("Player").setTag("Player");
        nextZone = &world().createObject("NextZone");
        nextZone->setActive(false);
        nextZone->addComponent<BuyZone>();
        bin = &world().createObject("Bin");
        bin->setActive(false);
        bin->addComponent<Trash>();
    }
    // The zone's object is made inactive so that its price is in place before it wakes.
    BuyZone& makeZone(std::int32_t price, std::vector<GameObject*> unlocks) {
        GameObject& root = world().createObject("Zone");
        root.setActive(false);
        zone = &root.addComponent<BuyZone>();
        zone->requiredNum_First = price;
        for (GameObject* u : unlocks) zone->UnlockObjs.emplace_back(u);
        sign = &root.addComponent<BuyZoneSign>();
        GameObject& bubble = world().createObject("Sign");
        bubble.transform().setParent(&root.transform());
        GameObject& picture = world().createObject("Picture");
        picture.transform().setParent(&bubble.transform());
        GameObject& caption = world().createObject("Caption");
        caption.transform().setParent(&root.transform());
        fill = &world().createObject("Fill");
        fill->transform().setParent(&root.transform());
        fill->setActive(false);
        sign->Sign = &bubble;
        sign->Picture = &picture.addComponent<platform::SpriteRenderer>();
        sign->Caption = &caption.addComponent<platform::TextLabel>();
        sign->Fill = fill;
        root.setActive(true);
        stepFrames(1);
        return *zone;
    }
    std::string pictureShown() const {
        return sign->Picture->gameObject().getComponent<platform::SpriteRenderer>()->sprite;
    }
    std::string captionShown() const { return sign->Caption->gameObject().getComponent<platform::TextLabel>()->text; }

    MoneyManager* wallet = nullptr;
    GameObject* nextZone = nullptr;
    GameObject* bin = nullptr;
    GameObject* fill = nullptr;
    BuyZone* zone = nullptr;
    BuyZoneSign* sign = nullptr;
};

TEST_F(ZoneSign, NamesAndPicturesWhatPayingUnlocksPastFurtherZones) {
    makeZone(100, {nextZone, bin});
    EXPECT_EQ(pictureShown(), "icon:/Bin"); // the further zone is skipped: the bin is what is bought
    EXPECT_EQ(captionShown(), "TRASH BIN");
    EXPECT_TRUE(sign->Sign->activeSelf());
}

TEST_F(ZoneSign, ShowsNoBubbleWhenOnlyZonesOpenOrTheFactoryIsCompleted) {
    makeZone(100, {nextZone});
    EXPECT_FALSE(sign->Sign->activeSelf());
    EXPECT_EQ(captionShown(), "");
    BuyZone finish;
    finish.UnlockFactory = true;
    finish.UnlockObjs = {bin};
    EXPECT_TRUE(BuyZoneSign::unlockOf(finish).picture.empty());
    BuyZone hire;
    hire.isUnlockWorker = true;
    EXPECT_EQ(BuyZoneSign::unlockOf(hire).picture, "icon:helpers/Worker");
}

TEST_F(ZoneSign, FillGrowsFromTheFrontEdgeAsThePriceIsPaid) {
    makeZone(100, {bin});
    EXPECT_FALSE(fill->activeSelf()); // nothing paid: no fill
    wallet->AddMoney(1000);
    zone->PlayerEntered();
    stepFrames(60 + 30); // the contact second, then half a second at one per frame
    const float share = sign->paidShare;
    EXPECT_NEAR(share, static_cast<float>(100 - zone->requiredNum_First) / 100.0f, 1e-6f);
    EXPECT_GT(share, 0.2f);
    EXPECT_LT(share, 0.5f);
    EXPECT_TRUE(fill->activeSelf());
    EXPECT_FLOAT_EQ(fill->transform().localScale().z, share);
    // The fill's front edge stays at the plate's front edge (-z); its back edge moves back as it grows.
    EXPECT_NEAR(fill->transform().localPosition().z - 0.5f * sign->fillDepth * share, -0.5f * sign->fillDepth, 1e-5f);
    zone->PlayerLeft(); // leaving keeps what was paid
    stepFrames(5);
    EXPECT_FLOAT_EQ(sign->paidShare, share);
}

// A money pile's sign: the amount held, shown while there is money, popping as it grows.
class PileSign : public bw::test::SceneFixture {};

TEST_F(PileSign, ShowsTheAmountHeldAndGoesWhenCollected) {
    GameObject& flow = world().createObject("Flow");
    flow.setTag("GameManager");
    MoneyManager& wallet = flow.addComponent<MoneyManager>();
    world().createObject("Player").setTag("Player");
    GameObject& note = world().createObject("Note");
    GameObject& root = world().createObject("Pile");
    MoneyZone& pile = root.addComponent<MoneyZone>();
    pile.moneyObj = &note;
    MoneyPileSign& sign = root.addComponent<MoneyPileSign>();
    GameObject& signRoot = world().createObject("Sign");
    signRoot.transform().setParent(&root.transform());
    GameObject& amount = world().createObject("Amount");
    amount.transform().setParent(&signRoot.transform());
    sign.Sign = &signRoot;
    sign.Amount = &amount.addComponent<platform::TextLabel>();
    const auto text = [&amount] { return amount.getComponent<platform::TextLabel>()->text; };
    stepFrames(1);
    EXPECT_FALSE(signRoot.activeSelf());

    pile.AddMoney(6, false, false); // held but pictured by no note: the sign still says so
    stepFrames(1);
    EXPECT_TRUE(signRoot.activeSelf());
    EXPECT_EQ(text(), "6");
    EXPECT_GT(signRoot.transform().localScale().x, 1.0f); // grew: it pops
    stepFrames(30);
    EXPECT_FLOAT_EQ(signRoot.transform().localScale().x, 1.0f);

    pile.AddMoney(40, false, false);
    stepFrames(1);
    EXPECT_EQ(text(), "46");
    pile.CollectMoney();
    stepFrames(1);
    EXPECT_EQ(wallet.currentMoney, 46);
    EXPECT_FALSE(signRoot.activeSelf());
}
