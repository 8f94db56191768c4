#include "app/autopilot/AutopilotAccounts.h"

#include "app/autopilot/AutopilotLog.h"
#include "core/BuyZone.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"
#include "core/MoneyZone.h"
#include "sales/CustomerPoint.h"

#include <algorithm>
#include <cstdio>

namespace bw::app {

using platform::GameObject;

std::string AutopilotAccounts::summary() const {
    char line[256];
    std::snprintf(line, sizeof line, "%s: %.1f game s, earned %lld, spent %lld, idle %.1f s, sold %lld, %s",
                  stats_.scene.c_str(), stats_.gameSeconds, stats_.moneyEarned, stats_.moneySpent, stats_.idleSeconds,
                  stats_.moneySold, stats_.isLevelPassed ? "passed" : "not passed");
    return line;
}

bool AutopilotAccounts::update(const platform::World& world, const Choice& current, const MoneyManager* wallet,
                               const LevelManger* level, AutopilotLog& log) {
    const double t = world.time().time();
    const bool isNewScene = world.activeSceneName() != stats_.scene;
    if (isNewScene) {
        if (!stats_.scene.empty()) log.note("scene ended: " + summary());
        stats_ = AutopilotStats{};
        salePiles_.clear();
        zonesPaying_.clear();
        stats_.scene = world.activeSceneName();
        sceneStart_ = lastTime_ = t;
        lastMoney_ = -1;
    }
    const double dt = t - lastTime_;
    lastTime_ = t;
    stats_.gameSeconds = t - sceneStart_;
    if (current.goal == AutopilotGoal::Idle || current.goal == AutopilotGoal::WaitNearBuyZone) stats_.idleSeconds += dt;
    if (wallet != nullptr) {
        const long long money = wallet->currentMoney;
        if (lastMoney_ >= 0 && money > lastMoney_) stats_.moneyEarned += money - lastMoney_;
        if (lastMoney_ >= 0 && money < lastMoney_) stats_.moneySpent += lastMoney_ - money;
        lastMoney_ = money;
    }
    accountSales(world);
    accountZones(current, log);
    if (!stats_.isLevelPassed && level != nullptr && level->isLevelPassed) {
        stats_.isLevelPassed = true;
        stats_.passedAtSeconds = stats_.gameSeconds;
        ++levelsPassed_;
        log.note("level passed: " + summary());
    }
    return isNewScene;
}

// Sales: every rise of a counter's money pile. A pile first seen (or just lit up) only sets its mark, so money
// it held before (the starting money, offline money) is not counted; a sale in the frame the player takes
// notes off the same pile counts what is left of the rise.
void AutopilotAccounts::accountSales(const platform::World& world) {
    for (const CustomerPoint* counter : world.findObjectsOfType<CustomerPoint>()) {
        GameObject* pileObject = counter->MoneyZone.get();
        const MoneyZone* pile = pileObject != nullptr ? pileObject->getComponent<MoneyZone>() : nullptr;
        if (pile == nullptr) continue;
        auto seen = std::find_if(salePiles_.begin(), salePiles_.end(),
                                 [&](const auto& s) { return s.first.get() == pileObject; });
        if (seen == salePiles_.end()) {
            salePiles_.emplace_back(pileObject, pile->actualAmount);
            continue;
        }
        if (pile->actualAmount > seen->second) stats_.moneySold += pile->actualAmount - seen->second;
        seen->second = pile->actualAmount;
    }
}

// Each buy zone paid, logged as it fills with its price and the scene's figures at that moment, so the balance
// report can tell how long each zone took to earn ("hire": a machine operator's zone, outside the unlock
// sequence; "completing": the zone that completes the factory).
void AutopilotAccounts::accountZones(const Choice& current, AutopilotLog& log) {
    if (current.goal == AutopilotGoal::PayBuyZone && current.target.exists()) {
        const BuyZone* target = current.target->getComponent<BuyZone>();
        if (target != nullptr && !target->isFull &&
            std::find(zonesPaying_.begin(), zonesPaying_.end(), current.target) == zonesPaying_.end())
            zonesPaying_.push_back(current.target);
    }
    for (auto it = zonesPaying_.begin(); it != zonesPaying_.end();) {
        const GameObject* go = it->get();
        const BuyZone* zone = go != nullptr ? go->getComponent<BuyZone>() : nullptr;
        if (zone != nullptr && !zone->isFull) {
            ++it;
            continue;
        }
        if (zone != nullptr) {
            char line[160];
            std::snprintf(line, sizeof line, ": price %d, %.1f game s, earned %lld%s", zone->scenePrice(),
                          stats_.gameSeconds, stats_.moneyEarned,
                          zone->isUnlockWorker  ? ", hire"
                          : zone->UnlockFactory ? ", completing"
                                                : "");
            log.note("zone paid: " + go->path() + line);
        }
        it = zonesPaying_.erase(it);
    }
}

} // namespace bw::app
