#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace bw {

namespace platform {
class GameObject;
class Transform;
} // namespace platform

// The game's global saved values for the whole run (sound and vibration switches, wallet, the factory to
// resume, the factory just won, the start counter) and the player's and helpers' derived stats, computed
// from the upgrade levels the scene's level manager reports. Lives in the boot scene and survives scene
// loads; everything reaches it through `instance`. Field names are part of the scene format; keep them.
class DataManager final : public platform::Component {
public:
    // The one live save data; empty until the boot scene's copy awakes.
    static inline platform::Handle<DataManager> instance;

    // Equipment prices of the equipment menu. TrollyPrice is spelled as the scene format has it.
    static constexpr std::int32_t ScooterPrice = 50;
    static constexpr std::int32_t TrollyPrice = 500;
    static constexpr std::int32_t LiftforkPrice = 1000;

    // Saved values, read from the preferences store at creation.
    bool m_isSoundOff = false;     // "Sound" == 1
    bool m_isVibrationOff = false; // "Vibration" == 1
    std::int32_t currentMoney = 0; // "currentMoney"; the wallet keeps it in step and writes the key
    std::int32_t currentLevel = 1; // "level"; loaded only
    std::int32_t buildLvIndex = 1; // "buildLvIndex": the factory scene the boot scene loads
    std::int32_t unlockedLv = 0;   // "unlockedLv"; loaded only
    std::int32_t attempt = 0;      // "attempt": factory starts since the last completion
    std::int32_t justPassedLv = 0; // build index of the factory most recently won; written, never read back

    // Derived stats, recomputed by UpdateGameData (they start at the values of no upgrade at all).
    std::int32_t walkingSpeed = 0;
    std::int32_t capacity = 0;
    float helperWalkingSpeed = 0.0f;
    std::int32_t helperCapacity = 0;

    // Tuning (scene settings).
    std::int32_t WalkingSpeedBase = 240;
    std::int32_t WalkingSpeedLvMargin = 12;
    std::int32_t CapacityBase = 6;
    std::int32_t HelperWalkingSpeedBase = 4;
    float HelperWalkingSpeedLvMargin = 0.15f;
    std::int32_t HelperCapacityBase = 3;
    platform::Handle<platform::GameObject> ItemDust; // template of the landing dust effect

    void Load();
    void PassedLv(std::int32_t buildIndex);
    // Moves buildLvIndex to the factory after the active scene (2 after the last one) and stores it.
    void LevelPassed();
    // Recomputes the derived stats from the scene's level manager; no level manager, no change.
    void UpdateGameData();
    // A dust effect under `parent` at local `targetPos` raised by 0.1, removed after 3 s.
    void AddDust(glm::vec3 targetPos, platform::Handle<platform::Transform> parent);

    // The build index LevelPassed moves to from `activeIndex` in a build list of `sceneCount` scenes.
    static std::int32_t nextFactoryIndex(std::int32_t activeIndex, std::int32_t sceneCount);

    void awake() override;
    void start() override;
    void onApplicationPause(bool paused) override;
    // The game may end in a scene without a wallet (the map): the amount carried is stored here too.
    void onApplicationQuit() override;

private:
    bool isInstance() const;
};

} // namespace bw
