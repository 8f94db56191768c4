/*
 * Checks that the wallet's amount changes at once while the displayed amount follows, and that the
 * amount reaches the store only on certain application events. The fixture stores 100 and connects
 * the store before it spawns DataManager and MoneyManager, so every test starts with a wallet of
 * 100.
 */
#include "support/SceneFixture.h"

#include "core/DataManager.h"
#include "core/MoneyManager.h"
#include "platform/PrefsStore.h"

#include <limits>

using namespace bw;

class Wallet : public bw::test::SceneFixture {
protected:
    void SetUp() override {
        DataManager::instance.reset();
        prefs.open(data.path());
        prefs.setInt("currentMoney", 100);
        world().services().prefs = &prefs;
        spawn<DataManager>("Data");
        wallet = &spawn<MoneyManager>("Flow");
        stepFrames(1);
    }
    void TearDown() override { DataManager::instance.reset(); }

    bw::test::TempDir data;
    platform::PrefsStore prefs;
    MoneyManager* wallet = nullptr;
};

// Frames are 1/60 s: after 60 of them the text is between 100 and 145, and 121 carry it just past
// the two seconds. Reducing skips the counting: 146 - 46 shows 100 at once.
TEST_F(Wallet, CreditsAtOnceWhileTheTextCountsUpOverTwoSeconds) {
    EXPECT_EQ(wallet->currentMoney, 100);
    wallet->AddMoney(45);
    EXPECT_EQ(wallet->currentMoney, 145);
    EXPECT_EQ(DataManager::instance->currentMoney, 145);
    stepFrames(60);
    EXPECT_GT(wallet->shownAmount(), 100);
    EXPECT_LT(wallet->shownAmount(), 145);
    stepFrames(61);
    EXPECT_EQ(wallet->shownAmount(), 145);
    wallet->AddMoney(1); // a single unit shows at once
    EXPECT_EQ(wallet->shownAmount(), 146);
    wallet->ReduceMoney(46);
    EXPECT_EQ(wallet->shownAmount(), 100);
}

TEST_F(Wallet, StoredOnlyWhenPausedBlurredOrQuitting) {
    struct Case {
        const char* event;
        void (platform::World::*send)(bool);
        bool argument;
        bool stores;
    };
    const Case cases[] = {
        {"resume", &platform::World::sendApplicationPause, false, false},
        {"focus", &platform::World::sendApplicationFocus, true, false},
        {"pause", &platform::World::sendApplicationPause, true, true},
        {"blur", &platform::World::sendApplicationFocus, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // The store is set back to 100 while the wallet climbs by 7 per row (107, 114, 121, 128),
        // so any value other than 100 proves a write.
        prefs.setInt("currentMoney", 100);
        wallet->AddMoney(7);
        (world().*c.send)(c.argument);
        EXPECT_EQ(prefs.getInt("currentMoney") != 100, c.stores);
    }
    prefs.setInt("currentMoney", 0);
    world().sendApplicationQuit();
    EXPECT_EQ(prefs.getInt("currentMoney"), wallet->currentMoney);
}

// 100 + max would overflow, so the sum stops at max, and taking max away leaves exactly 0.
TEST_F(Wallet, AtTheIntegerLimitTheWalletHoldsInsteadOfWrapping) {
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    wallet->AddMoney(max);
    EXPECT_EQ(wallet->currentMoney, max);
    stepFrames(121);
    EXPECT_EQ(wallet->shownAmount(), max);
    wallet->ReduceMoney(max);
    EXPECT_EQ(wallet->currentMoney, 0);
}
