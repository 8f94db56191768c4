#include "core/ProgressWrite.h"

#include "core/BuyZone.h"
#include "core/DataManager.h"
#include "platform/World.h"

#include <limits>

namespace bw {

ProgressWrite::ProgressWrite(platform::World& world) : world_(world), batch_(world.services().prefs) {}

ProgressWrite::~ProgressWrite() {
    storeWallet(world_);
}

std::int32_t ProgressWrite::walletToStore(platform::World& world, std::int32_t wallet) {
    std::int64_t amount = wallet;
    for (const BuyZone* zone : world.findObjectsOfType<BuyZone>()) amount += zone->paidToGiveBack();
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(amount, std::numeric_limits<std::int32_t>::max()));
}

void ProgressWrite::storeWallet(platform::World& world) {
    const DataManager* data = DataManager::instance.get();
    platform::PrefsStore* prefs = world.services().prefs;
    if (data == nullptr || prefs == nullptr) return;
    prefs->setInt("currentMoney", walletToStore(world, data->currentMoney));
}

} // namespace bw
