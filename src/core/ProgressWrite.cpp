/*
 * Stores the wallet together with a change of progress. The constructor opens a batch on the
 * preferences store, and the destructor adds the wallet's amount as the last write before that
 * batch ends. The amount comes from the live scene: the save data's money plus payments that a
 * restart would otherwise lose.
 */
#include "core/ProgressWrite.h"

#include "core/BuyZone.h"
#include "core/DataManager.h"
#include "core/MoneyManager.h"
#include "platform/GameObject.h"
#include "platform/MathUtil.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "upgrades/Secretary.h"

#include <algorithm>
#include <limits>

namespace bw {

ProgressWrite::ProgressWrite(platform::World& world) : world_(world), batch_(world.services().prefs) {}

// The body runs before the members are destroyed, so batch_ is still open and takes in this write.
ProgressWrite::~ProgressWrite() {
    storeWallet(world_);
}

std::int32_t ProgressWrite::walletToStore(platform::World& world, std::int32_t wallet) {
    std::int64_t amount = wallet;
    for (const BuyZone* zone : world.findObjectsOfType<BuyZone>()) amount += zone->paidToGiveBack();
    // A secretary's offer, paid banknote by banknote, says what a restart would not keep.
    for (const Secretary* secretary : world.findObjectsOfType<Secretary>()) amount += secretary->paidToGiveBack();
    // Summed in 64 bits and then capped: 2147483600 in the wallet plus 100 paid in is stored as
    // 2147483647 instead of wrapping to a negative amount.
    return static_cast<std::int32_t>(std::min<std::int64_t>(amount, std::numeric_limits<std::int32_t>::max()));
}

void ProgressWrite::giveBack(platform::World& world, std::int32_t amount) {
    if (amount <= 0) return;
    if (MoneyManager* wallet = world.findObjectOfType<MoneyManager>()) {
        wallet->AddMoney(amount); // keeps the save data in step
        return;
    }
    // Reached only without a wallet in the scene; doing both would credit the amount twice.
    if (DataManager* data = DataManager::instance.get())
        data->currentMoney = platform::addSaturated(data->currentMoney, amount);
}

void ProgressWrite::storeWallet(platform::World& world) {
    const DataManager* data = DataManager::instance.get();
    platform::PrefsStore* prefs = world.services().prefs;
    if (data == nullptr || prefs == nullptr) return;
    prefs->setInt("currentMoney", walletToStore(world, data->currentMoney));
}

} // namespace bw
