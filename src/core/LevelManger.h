#pragma once

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

namespace platform {
class GameObject;
class PrefsStore;
} // namespace platform

// The factory's progress and the game-wide upgrade levels. At creation it rebuilds the factory from the
// stored progress (shows, hides or restores each object of the unlock sequence, applies the stored
// upgrades, pays offline money into a pile of a completed factory); buy zones, the secretary, the
// upgrade and equipment menus, the ad flow and the bonus panel report to it. The type name is spelled
// as the scene format has it; keep it.
class LevelManger final : public platform::Component {
public:
    // Scene settings.
    std::vector<platform::Handle<platform::GameObject>> UnlockComponents; // the unlock sequence; entries may be empty
    platform::Handle<platform::GameObject> firstMoney;                    // hidden once anything has been bought
    platform::Handle<platform::GameObject> CashierMoney;                  // money pile for offline money; may be absent
    platform::Handle<platform::GameObject> upgradeEffect;                 // template of the floating upgrade text
    std::int32_t maxMoney = 60;                                           // offline money for a full idle period
    float MaxIdleTime = 14400.0f;                                         // seconds of a full idle period

    // Run-time state.
    std::string fileName;         // the factory scene's name: prefix of the per-factory keys
    std::int32_t unlockIndex = 0; // furthest position of the sequence unlocked so far; only grows
    bool isLevelPassed = false;
    std::int32_t secretaryLevel = 0;
    std::int32_t unlockNewFactoryAmount = 0; // still owed on the factory-completing zone; 0 = nothing stored
    std::int32_t currentPlaySecond = 0;      // real seconds played while not completed

    // The stored level of `upgradeType`, 0 when it has no key; a non-zero level is applied (without
    // announcement) when `needExcute` is set.
    std::int32_t GetUpgradeStatus(UpgradeType upgradeType, bool needExcute);
    // Stores `level` (and flushes the store); a non-zero level is applied with its announcement when
    // `needExcute` is set.
    void SetUpgradeStatus(UpgradeType upgradeType, std::int32_t level, bool needExcute);
    void ExecuteUpdate(UpgradeType upgradeType, bool isJustUpgrade);
    void ObjectUnlocked(platform::Handle<platform::GameObject> object);
    void FactoryUnlocked();
    void FactoryAmountUpdated(std::int32_t newAmount);
    void SecretaryUpgraded(std::int32_t index);
    void SaveTruckData();
    void SetAddedBonus(BonusType bonusType);
    void CheckSavedBonus();
    // Forgets this factory's progress: its six progress keys and the first pile's flag (the helper unlock
    // and truck orders stay).
    void ResetLevel();
    // The money pile that starts the factory has been collected: stored (with the wallet) so that a
    // restart before the first purchase does not lay it out again. Called by that pile.
    void FirstMoneyCollected();

    // Key names: the game-wide key of an upgrade type, the per-factory one for the helper unlock, empty
    // for types that store no level.
    std::string upgradeKey(UpgradeType upgradeType) const;
    std::string factoryKey(std::string_view suffix) const { return fileName + std::string(suffix); }
    // Offline money of a completed factory left `elapsedSeconds` ago.
    static std::int32_t offlineMoney(double elapsedSeconds, float maxIdleSeconds, std::int32_t maxAmount);

    void awake() override;
    void start() override;
    void onDisable() override;
    void onApplicationFocus(bool focused) override;
    void onApplicationQuit() override;

private:
    void restoreUnfinished();
    void restoreCompleted();
    void restoreMachine(platform::GameObject& machine);
    void restoreSecretary(platform::GameObject& desk);
    void loadTruck(platform::GameObject& truck);
    void payOfflineMoney();
    void storeLeaving();
    void applyStoredUpgrades();
    void refreshPlayer();
    void announce(platform::GameObject& target, const std::string& text, float lifeSeconds);
    int firstPositionOf(const platform::GameObject& object) const;
    bool firstMoneyTaken() const;
    platform::PrefsStore* prefs() const;

    platform::Routine durationCounter();
    platform::Routine bonusAnnouncer();
};

} // namespace bw
