#pragma once

#include "app/autopilot/AutopilotContext.h"

namespace bw {
class EquipmentControl;
}

namespace bw::app {

// Spending: the buy zones of the unlock sequence (paid in full, or waited beside), the secretary's hires, the
// upgrade spot's upgrades and the equipment spot's vehicles. The button presser asks it which upgrade and
// whether the vehicle to buy at an open menu.
class BuyGoals final : public GoalFamily {
public:
    std::span<const GoalRank> ranks() const override;
    Choice propose(GoalRank rank, AutopilotContext& context) override;

    // The upgrade menu's button index (4 to 7) of the upgrade worth buying now, or -1: the cheapest below the
    // wanted level whose price the wallet holds and that costs at most a share of the cheapest open buy zone.
    // Helper upgrades only while the factory's helper works and hires are allowed.
    static int wantedUpgrade(const AutopilotContext& context);
    // Whether the spot's next vehicle is worth buying now: the wallet holds its price and it costs at most the
    // share of the cheapest open buy zone that an upgrade may (never while no zone is open).
    static bool isEquipmentWanted(const EquipmentControl& spot, const AutopilotContext& context);
    // The price of the next vehicle the equipment spot offers, or -1 when it offers none now.
    static int equipmentPrice(const EquipmentControl& spot);

private:
    Choice waitNearBuyZone(const AutopilotContext& context) const;
};

} // namespace bw::app
