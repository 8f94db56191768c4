#pragma once

#include "app/Autopilot.h"
#include "app/autopilot/AutopilotContext.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bw {
class LevelManger;
class MoneyManager;
} // namespace bw

namespace bw::app {

class AutopilotLog;

// What the autopilot saw of each scene: money in and out, the counters' takings, idle time, each buy zone
// as it fills and the factory's completion, logged as they happen.
class AutopilotAccounts {
public:
    // Once per frame, before deciding; `current` is the goal held. True when a new scene began (the figures
    // of the one before are logged and start afresh).
    bool update(const platform::World& world, const Choice& current, const MoneyManager* wallet,
                const LevelManger* level, AutopilotLog& log);

    const AutopilotStats& stats() const { return stats_; }
    // How many times a level manager turned passed (all scenes of the run).
    int levelsPassed() const { return levelsPassed_; }
    // The current scene's figures in one line.
    std::string summary() const;

private:
    void accountSales(const platform::World& world);
    void accountZones(const Choice& current, AutopilotLog& log);

    AutopilotStats stats_;
    int levelsPassed_ = 0;
    double sceneStart_ = 0.0;
    double lastTime_ = 0.0;
    long long lastMoney_ = -1;
    std::vector<std::pair<platform::Handle<platform::GameObject>, std::int32_t>> salePiles_; // last amount seen
    std::vector<platform::Handle<platform::GameObject>> zonesPaying_; // paid into by the player, until full
};

} // namespace bw::app
