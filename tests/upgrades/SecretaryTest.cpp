#include "UpgradesFixture.h"

#include "helpers/WorkerAI.h"

#include "platform/SpriteRenderer.h"
#include "platform/TextLabel.h"
#include "upgrades/Secretary.h"
#include <fstream>
#include <iterator>

using namespace bw;
using namespace bw::test;
using platform::GameObject;

namespace {

// A desk in the unlock sequence selling: hire the worker (40), hire the cashier (30), the cashier's speed (20).
const char* deskObjects = R"(
    {"name": "Cashier", "active": false, "components": [
        {"type": "NavMeshAgent"}, {"type": "CollectedResources"}, {"type": "WorkerAI", "workerType": 1, "isUnlocked": true}]},
    {"name": "Desk", "active": false, "components": [
        {"type": "Secretary", "Bubble": "/Desk/Bubble", "requiredNumText": "/Desk/Price",
         "Worker": "/Helper", "Cashier": "/Cashier", "moneyObj": "@money/Note", "upgradeEffect": "@fx/UpgradeText",
         "BubbleSprite": ["s0", "s1", "s2", "s3", "s4", "s5", "worker", "cashier"],
         "UpgradeOffers": [{"UpgradeType": 6, "price": 40}, {"UpgradeType": 7, "price": 30},
                           {"UpgradeType": 4, "price": 20}]}],
     "children": [
        {"name": "Bubble", "components": [{"type": "SpriteRenderer"}]},
        {"name": "Price", "components": [{"type": "TextLabel"}]}]},
    {"name": "Zone", "components": [{"type": "BuyZone", "UnlockObjs": ["/Desk"]}]},)";

class SecretaryTest : public UpgradesFixture {
protected:
    void SetUp() override {
        UpgradesFixture::SetUp();
        writeFactory(deskObjects, /*helperActive=*/false);
        // The desk is the sequence's second entry; the level manager restores it from the stored index.
        writeContent("scenes/Factory5.json", sceneWithSequence());
    }
    std::string sceneWithSequence() {
        std::ifstream in(contentDir() / "scenes/Factory5.json");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string from = R"("upgradeEffect": "@fx/UpgradeText"}]})";
        const auto at = text.rfind(from);
        text.replace(at, from.size(),
                     R"("upgradeEffect": "@fx/UpgradeText", "UnlockComponents": ["/Zone", "/Desk"]}]})");
        return text;
    }
    Secretary& desk() { return component<Secretary>("/Desk"); }
    /// Stands the player at the desk for `frames` frames.
    void standAtDesk(int frames) {
        UpgradesStayProbe& stay = spawn<UpgradesStayProbe>("Stay");
        GameObject& player = object("/Player");
        stay.onStep = [this, &player] { desk().bodyStays(player); };
        stepFrames(frames);
        world().destroy(stay.gameObject());
        stepFrames(1);
    }
};

TEST_F(SecretaryTest, AnOfferIsPaidBanknoteByBanknoteAndHiresWithAnAnnouncement) {
    prefs_.setInt("Factory5unlockindex", 1); // the desk is shown
    play(100);
    Secretary& s = desk();
    EXPECT_TRUE(object("/Desk/Bubble").activeSelf());
    EXPECT_EQ(component<platform::SpriteRenderer>("/Desk/Bubble").sprite, "worker");
    EXPECT_EQ(component<platform::TextLabel>("/Desk/Price").text, "40");
    EXPECT_FALSE(object("/Helper").activeSelf());

    // Banknotes leave one at a time: a few frames of standing pay only a few.
    standAtDesk(20);
    const int paid = 100 - wallet().currentMoney;
    EXPECT_GT(paid, 0);
    EXPECT_LT(paid, 20);
    EXPECT_EQ(s.requiredMoney, 40 - paid);
    // Leaving keeps the rest owed.
    stepFrames(60);
    EXPECT_EQ(s.requiredMoney, 40 - paid);
    EXPECT_EQ(component<platform::TextLabel>("/Desk/Price").text, std::to_string(40 - paid));

    const int successes = haptics_.playedCount(platform::HapticPreset::Success);
    UpgradesStayProbe& stay = spawn<UpgradesStayProbe>("Stay");
    stay.onStep = [this] { desk().bodyStays(object("/Player")); };
    const int framesToPay = stepUntil([&] { return s.isFull; }, 60 * 10);
    // One banknote per flight: the 40 - paid left take well over one frame each.
    EXPECT_GT(framesToPay, 40 - paid);
    EXPECT_EQ(wallet().currentMoney, 60);
    EXPECT_TRUE(object("/Helper").activeSelf());
    EXPECT_EQ(announcements(), std::vector<std::string>{"New Worker"});
    EXPECT_EQ(haptics_.playedCount(platform::HapticPreset::Success), successes + 1);
    EXPECT_EQ(s.currentOfferIndex, 1);
    // The hire and the money paid for it are in the file together.
    EXPECT_EQ(storedInFile("Factory5secretaryKey"), 1);
    EXPECT_EQ(storedInFile("currentMoney"), 60);

    // The next offer opens 10 s later; standing there meanwhile pays nothing.
    EXPECT_FALSE(object("/Desk/Bubble").activeSelf());
    stepFrames(60 * 9 + 50);
    EXPECT_TRUE(s.isFull);
    EXPECT_EQ(wallet().currentMoney, 60);
    world().destroy(stay.gameObject());
    stepFrames(20);
    EXPECT_FALSE(s.isFull);
    EXPECT_EQ(component<platform::SpriteRenderer>("/Desk/Bubble").sprite, "cashier");
    EXPECT_EQ(s.requiredMoney, 30);
}

TEST_F(SecretaryTest, AfterARestartTheBoughtOffersApplyWithoutAnnouncements) {
    prefs_.setInt("Factory5unlockindex", 1);
    prefs_.setInt("Factory5secretaryKey", 2);
    play(5);
    EXPECT_TRUE(object("/Helper").activeSelf());
    EXPECT_TRUE(object("/Cashier").activeSelf());
    EXPECT_TRUE(announcements().empty());
    EXPECT_EQ(desk().currentOfferIndex, 2);
    EXPECT_EQ(desk().requiredMoney, 20);

    // Pay the last offer; with all sold the desk is done, and stays done after another restart.
    standAtDesk(60 * 5);
    EXPECT_EQ(wallet().currentMoney, 0);
    EXPECT_EQ(desk().requiredMoney, 15);
    prefs_.setInt("currentMoney", 100);
    restart();
    EXPECT_EQ(desk().requiredMoney, 20); // a part-paid offer asks its full price again
    standAtDesk(60 * 5);
    EXPECT_EQ(wallet().currentMoney, 80);
    EXPECT_EQ(storedInFile("Factory5secretaryKey"), 3);
    restart();
    EXPECT_TRUE(desk().isFull);
    EXPECT_FALSE(object("/Desk/Bubble").activeSelf());
    standAtDesk(60);
    EXPECT_EQ(wallet().currentMoney, 80);
}

// A restart opens a part-paid offer at its full price, so the money paid into it comes back with the wallet,
// whether the game ends at the desk or the scene is left.
TEST_F(SecretaryTest, MoneyPaidIntoAnOpenOfferIsStoredWithTheWallet) {
    prefs_.setInt("Factory5unlockindex", 1);
    for (const bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit at the desk" : "the scene left");
        play(100);
        standAtDesk(20);
        const int paid = 40 - desk().requiredMoney;
        ASSERT_GT(paid, 0);
        ASSERT_EQ(wallet().currentMoney, 100 - paid);
        if (quit) {
            world().sendApplicationQuit();
        } else {
            load(0);
            EXPECT_EQ(DataManager::instance->currentMoney, 100) << "the wallet carried on";
        }
        EXPECT_EQ(storedInFile("currentMoney"), 100);
        restart();
        EXPECT_EQ(wallet().currentMoney, 100);
        EXPECT_EQ(desk().requiredMoney, 40);
    }
    // A paid offer is kept, and its money is not given back as well.
    spawn<UpgradesStayProbe>("Stay").onStep = [this] { desk().bodyStays(object("/Player")); };
    stepUntil([&] { return desk().isFull; }, 60 * 10);
    world().sendApplicationQuit();
    EXPECT_EQ(storedInFile("Factory5secretaryKey"), 1);
    EXPECT_EQ(storedInFile("currentMoney"), 60);
}

TEST_F(SecretaryTest, AnEmptyWalletPaysNothing) {
    prefs_.setInt("Factory5unlockindex", 1);
    play(0);
    standAtDesk(120);
    EXPECT_EQ(desk().requiredMoney, 40);
    EXPECT_EQ(wallet().currentMoney, 0);
}

} // namespace
