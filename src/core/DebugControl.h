#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"

#include <cstdint>
#include <string>

namespace bw {

// The testing panel's operations, on the object tagged "GameManager" next to the game flow and the wallet:
// jump between scenes, wipe stored progress, give or take money, change and store the game speed, count
// seconds. The stored speed is applied whenever the panel starts, so it also holds in normal play, and
// again whenever play resumes at the normal speed (a closed panel, the end of an ad).
// Field names are part of the scene format; keep them.
class DebugControl final : public platform::Component {
public:
    platform::Handle<platform::GameObject> TimeText; // screen texts
    platform::Handle<platform::GameObject> lvText;
    platform::Handle<platform::GameObject> speedText;

    // Run-time state.
    std::int32_t currentTime = 0; // seconds counted
    std::int32_t currentLv = 0;   // the build index shown
    std::int32_t maxLv = 0;       // number of scenes in the build list
    float gameSpeed = 1.0f;       // time scale, stored under "gameSpeed"

    // Wipes the preferences store, reloads the save data and loads the boot scene (at the end of the frame).
    void BtnResetAll();
    // Reloads the active scene (at the end of the frame).
    void BtnRestart();
    // Forgets this factory's progress, then reloads it.
    void BtnStartover();
    // Gives 100 money, whatever the name says.
    void Add10Money();
    // Takes all the money.
    void ZeroMoney();
    void StartCountTime();
    void StopCountTime();
    // One tick of the seconds counter.
    void CountTime();
    // Load the next or the previous scene, kept inside the factories' build indices.
    void LevelUp();
    void LevelDown();
    void SpeedUp();
    void SpeedDown();

    // Where LevelUp and LevelDown go from `current` in a build list of `sceneCount` scenes.
    static std::int32_t levelUpTarget(std::int32_t current, std::int32_t sceneCount);
    static std::int32_t levelDownTarget(std::int32_t current, std::int32_t sceneCount);
    // A speed in its shortest decimal form: "1", "1.25", "0.5".
    static std::string speedLabel(float speed);

    void start() override;
    void update() override;

private:
    void showLevel();
    void applySpeed();
};

} // namespace bw
