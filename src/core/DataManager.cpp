/*
 * Keeps the values that outlast a scene and derives the movement and carrying stats from upgrade
 * levels. The first copy to awake claims the shared instance, fills the stats with their base
 * values and loads the preferences; later copies remove themselves. Service calls for analytics,
 * ads and quitting are made by that one copy. UpdateGameData() needs a level manager in the
 * current scene, so in other scenes the last computed stats stay in force.
 */
#include "core/DataManager.h"

#include "core/GameTypes.h"
#include "core/LevelManger.h"
#include "core/ProgressWrite.h"
#include "platform/AdService.h"
#include "platform/AnalyticsSink.h"
#include "platform/Haptics.h"
#include "platform/MathUtil.h"
#include "platform/PrefsStore.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace bw {

namespace {
// Tracking authorisation is asked for on iOS only; every answer starts the analytics service.
#if defined(__APPLE__) && defined(BW_IOS)
constexpr bool asksTrackingAuthorization = true;
#else
constexpr bool asksTrackingAuthorization = false;
#endif
} // namespace

// Guards the callbacks, so a surplus copy that still receives one before it is gone does not start
// a service or store the wallet a second time.
bool DataManager::isInstance() const {
    return instance.get() == this;
}

void DataManager::awake() {
    if (instance.exists() && !isInstance()) {
        // A copy placed in a later scene (to run that scene on its own) gives way to the first one.
        world().destroy(gameObject());
        // Leaving here keeps the surplus copy from replacing the instance or reloading its values.
        return;
    }
    instance = this;
    world().dontDestroyOnLoad(gameObject());
    // Base values stand in until a scene with a level manager calls for UpdateGameData(), so the
    // stats are usable from the start.
    walkingSpeed = WalkingSpeedBase;
    capacity = CapacityBase;
    helperWalkingSpeed = static_cast<float>(HelperWalkingSpeedBase);
    helperCapacity = HelperCapacityBase;
    Load();
    // The stored vibration setting holds from boot, before any settings panel has started.
    if (platform::Haptics* haptics = world().services().haptics) haptics->setEnabled(!m_isVibrationOff);
}

// A missing key falls back to the new-game value: no money, level 1, factory scene 1, sound and
// vibration on. Calling it again after the store is cleared therefore resets the live values too,
// which DebugControl::BtnResetAll() relies on. Without a store the fields keep what they hold.
void DataManager::Load() {
    const platform::PrefsStore* prefs = world().services().prefs;
    if (prefs == nullptr) return;
    m_isSoundOff = prefs->getInt("Sound", 0) == 1;
    m_isVibrationOff = prefs->getInt("Vibration", 0) == 1;
    currentMoney = prefs->getInt("currentMoney", 0);
    currentLevel = prefs->getInt("level", 1);
    buildLvIndex = prefs->getInt("buildLvIndex", 1);
    unlockedLv = prefs->getInt("unlockedLv", 0);
    attempt = prefs->getInt("attempt", 0);
}

void DataManager::start() {
    if (!isInstance()) return;
    platform::AnalyticsSink* analytics = world().services().analytics;
    if (analytics == nullptr) return;
    if constexpr (asksTrackingAuthorization) {
        // The callback captures the service rather than this component, so it does not depend on
        // the component still existing when the answer arrives.
        analytics->requestTrackingAuthorization(
            [analytics](platform::AnalyticsSink::TrackingStatus) { analytics->initialize(); });
    } else {
        analytics->initialize();
    }
}

void DataManager::onApplicationPause(bool paused) {
    if (!isInstance()) return;
    if (platform::AdService* ads = world().services().ads) ads->onApplicationPause(paused);
}

void DataManager::onApplicationQuit() {
    // Written through ProgressWrite rather than key by key here, so storing the wallet stays in
    // one place.
    if (isInstance()) ProgressWrite::storeWallet(world());
}

void DataManager::PassedLv(std::int32_t buildIndex) {
    justPassedLv = buildIndex;
    if (platform::PrefsStore* prefs = world().services().prefs) prefs->setInt("justPassedLv", justPassedLv);
}

// In a list of 6 scenes, 3 leads to 4 and 4 to 5, while 5, the last, leads back to 2.
std::int32_t DataManager::nextFactoryIndex(std::int32_t activeIndex, std::int32_t sceneCount) {
    // The tutorial factory (1) is never resumed by this rule: past the end, play goes on at 2.
    return activeIndex < sceneCount - 1 ? activeIndex + 1 : 2;
}

// Reads the active scene, so it has to run before the next scene is loaded; afterwards it would
// step on from the wrong factory.
void DataManager::LevelPassed() {
    buildLvIndex = nextFactoryIndex(world().activeSceneBuildIndex(), world().sceneCount());
    if (platform::PrefsStore* prefs = world().services().prefs) prefs->setInt("buildLvIndex", buildLvIndex);
}

// Each stat is rebuilt from its base instead of being added to, so calling this repeatedly does
// not pile up bonuses.
void DataManager::UpdateGameData() {
    LevelManger* level = world().findObjectOfType<LevelManger>();
    if (level == nullptr) return;
    auto lv = [level](UpgradeType t) { return level->GetUpgradeStatus(t, false); };
    // Stored levels are read as they stand; the sums hold at the integer limits.
    using platform::addSaturated;
    // With the default tuning, speed level 5 gives 240 + 5 * 12 = 300, and the scooter below
    // raises that to 400.
    walkingSpeed =
        addSaturated(WalkingSpeedBase, platform::mulSaturated(lv(UpgradeType::Player_Speed), WalkingSpeedLvMargin));
    capacity = addSaturated(CapacityBase, lv(UpgradeType::Player_Capacity));
    // The unlock entries act as switches: whatever non-zero level they hold, the bonus is added
    // once. Trolley and liftfork add up, so a capacity of 8 with both becomes 16.
    if (lv(UpgradeType::Unlock_Scooter) != 0) walkingSpeed = addSaturated(walkingSpeed, 100);
    if (lv(UpgradeType::Unlock_Trolley) != 0) capacity = addSaturated(capacity, 3);
    if (lv(UpgradeType::Unlock_Liftfork) != 0) capacity = addSaturated(capacity, 5);
    // Computed in floating point because the margin is a fraction: level 4 gives 4 + 4 * 0.15 =
    // 4.6. Integer saturation is therefore not needed here.
    helperWalkingSpeed = HelperWalkingSpeedLvMargin * static_cast<float>(lv(UpgradeType::Worker_Speed)) +
                         static_cast<float>(HelperWalkingSpeedBase);
    helperCapacity = addSaturated(HelperCapacityBase, lv(UpgradeType::Worker_Capacity));
}

void DataManager::AddDust(glm::vec3 targetPos, platform::Handle<platform::Transform> parent) {
    const platform::GameObject* dustTemplate = ItemDust.get();
    if (dustTemplate == nullptr) return;
    // The parent is given at creation, so the local position set next is measured from it.
    platform::GameObject* dust = world().instantiate(*dustTemplate, parent.get());
    if (dust == nullptr) return;
    dust->transform().setLocalPosition(targetPos + 0.1f * platform::vecUp);
    world().destroy(*dust, 3.0f);
}

// Both settings and saved values are exposed by name. These names are separate from the preference
// keys in Load(): currentLevel, for example, is stored under "level".
BW_REGISTER_COMPONENT(DataManager) {
    r.field("m_isSoundOff", &DataManager::m_isSoundOff);
    r.field("m_isVibrationOff", &DataManager::m_isVibrationOff);
    r.field("currentMoney", &DataManager::currentMoney);
    r.field("currentLevel", &DataManager::currentLevel);
    r.field("buildLvIndex", &DataManager::buildLvIndex);
    r.field("unlockedLv", &DataManager::unlockedLv);
    r.field("attempt", &DataManager::attempt);
    r.field("justPassedLv", &DataManager::justPassedLv);
    r.field("walkingSpeed", &DataManager::walkingSpeed);
    r.field("capacity", &DataManager::capacity);
    r.field("helperWalkingSpeed", &DataManager::helperWalkingSpeed);
    r.field("helperCapacity", &DataManager::helperCapacity);
    r.field("WalkingSpeedBase", &DataManager::WalkingSpeedBase);
    r.field("WalkingSpeedLvMargin", &DataManager::WalkingSpeedLvMargin);
    r.field("CapacityBase", &DataManager::CapacityBase);
    r.field("HelperWalkingSpeedBase", &DataManager::HelperWalkingSpeedBase);
    r.field("HelperWalkingSpeedLvMargin", &DataManager::HelperWalkingSpeedLvMargin);
    r.field("HelperCapacityBase", &DataManager::HelperCapacityBase);
    r.field("ItemDust", &DataManager::ItemDust);
    r.op("Load", &DataManager::Load);
    r.op("PassedLv", &DataManager::PassedLv);
    r.op("LevelPassed", &DataManager::LevelPassed);
    r.op("UpdateGameData", &DataManager::UpdateGameData);
    r.op("AddDust", &DataManager::AddDust);
}

} // namespace bw
