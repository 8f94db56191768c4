/*
 * Decides where the autopilot spends its money. propose answers one rank at a time with a target,
 * or with an empty choice when nothing fits the wallet as it stands at that call. The cheapest
 * open buy zone is the yardstick for extras: upgrades and bought vehicles may cost only a share of
 * its price, which leaves money for the zone itself. That judgement sits in static methods that
 * keep no state and look at the scene afresh on each call.
 */
#include "app/autopilot/BuyGoals.h"

#include "core/BuyZone.h"
#include "core/DataManager.h"
#include "core/GameManager.h"
#include "core/LevelManger.h"
#include "helpers/WorkerAI.h"
#include "platform/Button.h"
#include "player/EquipmentControl.h"
#include "upgrades/Secretary.h"
#include "upgrades/UpgradeChecker.h"
#include "upgrades/UpgradeMenu.h"

#include <algorithm>

namespace bw::app {

namespace {

constexpr int upgradeLevelsWanted = 3;     // upgrades bought up to this level, no further
constexpr float upgradeShareOfZone = 0.5f; // an upgrade costs at most this share of the next buy zone
constexpr float waitBesideMeters = 2.0f;   // waiting for money, it stands this far from the buy zone

// Each rank here has its case in propose; one listed without a case would fall to the default
// there and propose nothing.
constexpr GoalRank buyRanks[] = {GoalRank::PayBuyZone, GoalRank::PaySecretary, GoalRank::VisitUpgradeSpot,
                                 GoalRank::VisitEquipment, GoalRank::WaitNearBuyZone};

// The upgrade menu of the scene (its panel is hidden while closed).
const UpgradeMenu* upgradeMenu(const platform::World& world) {
    const platform::GameObject* flow = world.findWithTag("GameManager");
    const GameManager* gm = flow != nullptr ? flow->getComponent<GameManager>() : nullptr;
    const platform::GameObject* panel = gm != nullptr ? gm->UpgradePanel.get() : nullptr;
    return panel != nullptr ? panel->getComponentInChildren<UpgradeMenu>(true) : nullptr;
}

// The whole remaining price of the cheapest buy zone still open, or the largest int when none is.
int cheapestOpenZone(const platform::World& world) {
    // The starting value doubles as the sign for no open zone, and the callers treat it
    // differently: wantedUpgrade then drops the share test, while isEquipmentWanted refuses.
    int zonePrice = std::numeric_limits<int>::max();
    for (const BuyZone* b : world.findObjectsOfType<BuyZone>())
        if (!b->isFull && b->requiredNum_First > 0) zonePrice = std::min(zonePrice, b->requiredNum_First);
    return zonePrice;
}

} // namespace

std::span<const GoalRank> BuyGoals::ranks() const {
    return buyRanks;
}

Choice BuyGoals::propose(GoalRank rank, AutopilotContext& context) {
    const int money = context.money;
    switch (rank) {
    case GoalRank::PayBuyZone: {
        const bool payingHere = context.isOn(AutopilotGoal::PayBuyZone);
        // With 150 in the wallet a zone asking 200 is refused, unless it is the target already
        // being paid: that one stays acceptable until the money or its price reaches zero.
        return choose(AutopilotGoal::PayBuyZone, context.nearestOfType<BuyZone>([&](const BuyZone& b) {
            if (b.isFull || b.requiredNum_First <= 0 || money <= 0) return false;
            // Once paying has begun it goes on while there is money; a new zone needs the whole price.
            return (payingHere && context.current().target.get() == &b.gameObject()) || money >= b.requiredNum_First;
        }));
    }
    case GoalRank::PaySecretary: {
        // A hire is paid once the wallet holds its whole price; paying goes on once begun.
        const bool payingDesk = context.isOn(AutopilotGoal::PaySecretary);
        return choose(AutopilotGoal::PaySecretary, context.nearestOfType<Secretary>([&](const Secretary& s) {
            // Hires switched off refuse every desk, even one whose payment has begun.
            if (s.isFull || s.requiredMoney <= 0 || money <= 0 || !context.hiresHelpers) return false;
            return (payingDesk && context.current().target.get() == &s.gameObject()) || money >= s.requiredMoney;
        }));
    }
    case GoalRank::VisitUpgradeSpot:
        // Only the sign of the answer counts here; the index itself is not kept in the choice.
        if (wantedUpgrade(context) < 0) return {};
        return choose(AutopilotGoal::VisitUpgradeSpot,
                      context.nearestOfType<UpgradeChecker>([](const UpgradeChecker&) { return true; }));
    case GoalRank::VisitEquipment:
        // The next vehicle: free while a video is ready, else bought once it is cheap beside the next zone.
        return choose(AutopilotGoal::VisitEquipment,
                      context.nearestOfType<EquipmentControl>([&](const EquipmentControl& s) {
                          // The price test comes first, so a spot that is not ready or has no next
                          // vehicle is passed over even while a video is ready.
                          return equipmentPrice(s) >= 0 && (isVideoReady() || isEquipmentWanted(s, context));
                      }));
    case GoalRank::WaitNearBuyZone:
        return waitNearBuyZone(context);
    default:
        return {};
    }
}

Choice BuyGoals::waitNearBuyZone(const AutopilotContext& context) const {
    // Money plays no part in this test, so a zone the wallet cannot pay yet still gives a place to
    // wait.
    const BuyZone* z =
        context.nearestOfType<BuyZone>([](const BuyZone& b) { return !b.isFull && b.requiredNum_First > 0; });
    if (z == nullptr) return {};
    Choice ch = choose(AutopilotGoal::WaitNearBuyZone, z);
    const glm::vec3 zone = z->transform().position();
    glm::vec3 away = context.at - zone;
    away.y = 0.0f;
    // Standing on the zone's centre leaves no direction, and normalizing a zero vector would give
    // NaN; any fixed direction will do.
    if (glm::length(away) < 1e-3f) away = glm::vec3(0.0f, 0.0f, -1.0f);
    // The spot lies on the player's own side of the zone, at the zone's height: zone (10, 0, 10)
    // and player (10, 0, 16) give (10, 0, 12).
    ch.spot = zone + glm::normalize(away) * waitBesideMeters;
    return ch;
}

int BuyGoals::wantedUpgrade(const AutopilotContext& context) {
    const platform::World& world = context.world;
    const UpgradeMenu* menu = upgradeMenu(world);
    LevelManger* level = world.findObjectOfType<LevelManger>();
    if (menu == nullptr || level == nullptr || world.findObjectsOfType<UpgradeChecker>().empty()) return -1;
    const int zonePrice = cheapestOpenZone(world);
    const WorkerAI* helper = world.findObjectOfType<WorkerAI>();
    const bool helperWorks = helper != nullptr && helper->isUnlocked;
    struct Option {
        int index;
        UpgradeType type;
        int base;
        bool forHelper;
    };
    // The order settles ties: a later row must be strictly cheaper to win, so at equal prices a
    // player upgrade goes before a helper's.
    const Option options[] = {{4, UpgradeType::Player_Speed, menu->playerSpeedPrice_Base, false},
                              {5, UpgradeType::Player_Capacity, menu->playerCapacityPrice_Base, false},
                              {6, UpgradeType::Worker_Speed, menu->helperSpeedPrice_Base, true},
                              {7, UpgradeType::Worker_Capacity, menu->helperCapacityPrice_Base, true}};
    // A row the menu locked (its button hidden) cannot be bought.
    const auto shown = [](const platform::Handle<platform::Button>& b) {
        return b.exists() && b->gameObject().activeSelf();
    };
    // Either button being hidden rules out both helper rows.
    const bool helperRowsShown = shown(menu->HelperSpeedButton) && shown(menu->HelperCapacityButton);
    int best = -1;
    int bestPrice = std::numeric_limits<int>::max();
    for (const Option& o : options) {
        if (o.forHelper && (!helperWorks || !context.hiresHelpers || !helperRowsShown)) continue;
        const int lv = level->GetUpgradeStatus(o.type, false);
        // Each level adds 50: a base of 100 asks 100, 150 and 200 at levels 0, 1 and 2, and level
        // 3 is refused below.
        const int price = o.base + 50 * lv;
        if (lv >= upgradeLevelsWanted || price > context.money) continue;
        // With the cheapest zone at 400 an upgrade may cost up to 200; with no zone open the
        // wallet is the only limit.
        if (zonePrice != std::numeric_limits<int>::max() &&
            static_cast<float>(price) > upgradeShareOfZone * static_cast<float>(zonePrice))
            continue;
        if (price < bestPrice) {
            bestPrice = price;
            best = o.index;
        }
    }
    return best;
}

// The vehicles come in a fixed order, so the one in use decides the next price. Any status not
// listed ends the chain with -1, which callers must test before using the result as a price.
int BuyGoals::equipmentPrice(const EquipmentControl& spot) {
    if (!spot.isReady) return -1;
    switch (spot.equipStatus) {
    case EquipStatus::None:
        return DataManager::ScooterPrice;
    case EquipStatus::Scooter:
        return DataManager::TrollyPrice;
    case EquipStatus::Trolley:
        return DataManager::LiftforkPrice;
    default:
        return -1;
    }
}

bool BuyGoals::isEquipmentWanted(const EquipmentControl& spot, const AutopilotContext& context) {
    const int price = equipmentPrice(spot);
    if (price < 0 || price > context.money) return false;
    const int zonePrice = cheapestOpenZone(context.world);
    // Without the first test the largest int would pass as a very dear zone, and nearly any
    // vehicle would seem cheap beside it.
    return zonePrice != std::numeric_limits<int>::max() &&
           static_cast<float>(price) <= upgradeShareOfZone * static_cast<float>(zonePrice);
}

} // namespace bw::app
