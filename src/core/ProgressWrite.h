#pragma once

#include "platform/PrefsStore.h"

#include <cstdint>

namespace bw {

namespace platform {
class World;
}

// One store write for a change of progress and the wallet. Everything stored while it lives reaches the
// file in one transaction together with the wallet's amount ("currentMoney"), so a process killed at any
// moment keeps either the purchase and the money left after it, or neither: never the purchase together
// with the money it cost. Every operation of the level manager that stores progress opens one; code that
// stores a paid change of its own (a hire, an upgrade, a truck order) opens one around its writes, after
// the wallet has been charged:
//
//     wallet->ReduceMoney(price);
//     const ProgressWrite write(world());
//     level->SetUpgradeStatus(type, level + 1, true);
//
// Writes nest: the outermost one commits.
class ProgressWrite {
public:
    explicit ProgressWrite(platform::World& world);
    ~ProgressWrite();
    ProgressWrite(const ProgressWrite&) = delete;
    ProgressWrite& operator=(const ProgressWrite&) = delete;

    // Stores the wallet's amount now (inside any open write); nothing without save data or a store.
    static void storeWallet(platform::World& world);
    // The amount a restart must find in the wallet: the save data's money plus what has been paid into
    // buy zones that are not finished and restart at their scene price (the factory-completing zone keeps
    // what is still owed on it instead, so its part is not given back), and into a secretary's open offer,
    // paid piece by piece.
    static std::int32_t walletToStore(platform::World& world, std::int32_t wallet);
    // Puts `amount` back into the wallet (the scene's wallet if it is still there, else the save data's):
    // money paid into something that goes away unfinished, with the scene left, is the player's again.
    static void giveBack(platform::World& world, std::int32_t amount);

private:
    platform::World& world_;
    platform::PrefsStore::Batch batch_;
};

} // namespace bw
