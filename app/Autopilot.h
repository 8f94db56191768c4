#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace bw::platform {
class World;
}

namespace bw::app {

/// What the autopilot is doing, in priority order (the first that applies wins).
enum class AutopilotGoal {
    None,
    PressButton,       // a screen button that moves the game on (bonus panel, map's go button)
    CollectMoney,      // walk into a money pile that holds money
    PayBuyZone,        // stand in a buy zone the wallet can pay in full
    PaySecretary,      // stand at the secretary's desk while its open offer is paid
    VisitUpgradeSpot,  // stand on an upgrade spot to buy an upgrade the wallet can spare
    VisitEquipment,    // walk into the equipment spot: the next vehicle by video, or bought when cheap
    MeetVip,           // step up to a VIP waiting at its counter (the VIP menu opens)
    MeetEngineer,      // walk into the glowing engineer while a video is ready (the speed-up menu opens)
    CallBalloon,       // walk onto the timed balloon's spot while it is ready (the balloon drops its items)
    UnlockHelper,      // walk into the helper-unlock spot while a video is ready (its video unlocks the worker)
    ServeVip,          // hand a carried item to the VIP whose order wants it
    ServeCounter,      // hand a carried item to a counter whose customer ordered it
    ServeSellingPoint, // hand carried goods to a selling point with a customer
    LoadTruck,         // stand at a truck's loading bay while carrying the kind it still wants
    FeedMachine,       // stand at a machine input that takes an item carried
    EmptyIntoTrash,    // carry the top item, which nothing in the factory takes, into the trash bin
    TakeProducts,      // stand at an output stack holding products while the stack has room
    PickUpItem,        // walk over a loose item
    WaitNearBuyZone,   // stand beside the next buy zone until the wallet can pay it
    Idle,              // nothing to do (no player, or it may not be steered)
};

const char* autopilotGoalName(AutopilotGoal goal);

/// What the autopilot saw of the current scene so far (reset when a scene loads).
struct AutopilotStats {
    std::string scene;
    double gameSeconds = 0.0;   // scaled time since the scene loaded
    long long moneyEarned = 0;  // rises of the wallet
    long long moneySpent = 0;   // falls of the wallet
    double idleSeconds = 0.0;   // game time with nothing to do but wait (for money, or with no goal)
    long long moneySold = 0;    // money the counters' customers laid on their piles (rises of those piles)
    bool isLevelPassed = false; // the level manager marked the factory passed
    double passedAtSeconds = 0.0;
};

/// Plays the player's role as a person would: each frame it reads the scene (positions and public state
/// of the components), picks the first goal of a fixed priority list, plans a path on the navigation mesh
/// and steers the joystick along it in the camera's frame, or holds still inside a trigger volume while
/// the goal needs. It never moves objects or calls game operations; screen buttons are pressed through
/// the screen UI's pointer path, at the button's pixel. Deterministic for a given seed and scene.
/// See docs/autopilot.md.
class Autopilot {
public:
    /// `screenSize` is the window (or, headless, an imagined one) the screen UI is laid out for.
    Autopilot(platform::World& world, std::uint64_t seed, glm::ivec2 screenSize = {1280, 720});
    ~Autopilot();
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    /// Writes each decision (with the frame number) to `file`; false with `error` when it cannot be opened.
    bool openLog(const std::filesystem::path& file, std::string& error);
    /// Before each frame's step: decides and sets the world's joystick; may press one screen button.
    void beforeFrame();
    /// Whether it pays the secretary's hires and buys helper upgrades (on by default); off measures a
    /// factory's play without helpers.
    void setHiresHelpers(bool hires);
    /// Logs the current scene's figures (the program is ending).
    void finish();

    AutopilotGoal goal() const;
    /// The object the current goal is about (its path), empty when none.
    std::string goalTarget() const;
    long long decisions() const;
    long long buttonsPressed() const;
    const AutopilotStats& stats() const;
    /// How many times a level manager turned passed while the autopilot watched (all scenes of the run).
    int levelsPassed() const;
    /// One status line: scene, unlock progress as a bar, money, game time.
    std::string statusLine() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace bw::app
