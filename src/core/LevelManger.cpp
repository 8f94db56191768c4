/*
 * Keeps a factory's progress across visits. At creation it reads the stored position in the unlock
 * sequence and rebuilds the scene from it, either as an unfinished factory up to that position or
 * as a completed one that may pay money for the time away. It then applies the stored upgrade
 * levels to the player and the helper. During play other components report unlocks, upgrades and
 * payments, which are written to the preferences store under the keys that the next creation
 * reads. Losing focus, disabling and quitting store the values that change continuously, such as
 * play time and truck orders.
 */
#include "core/LevelManger.h"

#include "ads/RVDoubleIncomeControl.h"
#include "ads/RVUnlockHelper.h"
#include "core/BuyZone.h"
#include "core/DataManager.h"
#include "core/MoneyZone.h"
#include "core/ProgressWrite.h"
#include "core/Tutorial.h"
#include "fx/AppearScript.h"
#include "helpers/Trash.h"
#include "helpers/WorkerAI.h"
#include "platform/AnalyticsSink.h"
#include "platform/DeviceClock.h"
#include "platform/MathUtil.h"
#include "platform/PrefsStore.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "player/MultipleTargetsCamera.h"
#include "player/Player.h"
#include "production/MachineController.h"
#include "sales/TruckControl.h"
#include "upgrades/Secretary.h"
#include "upgrades/UpgradeChecker.h"
#include "upgrades/UpgradeEffect.h"

#include <algorithm>
#include <cmath>

namespace bw {

using platform::GameObject;

namespace {

// Component types an entry of the unlock sequence may carry, tested in this order.
enum class EntryKind { None, BuyZone, Machine, Secretary, Truck, Trash, HelperUnlockSpot, Helper, UpgradeSpot };

// The first match wins, so an entry that carries several of these components is restored as the
// kind tested earliest; a buy zone that also has a machine counts as a buy zone.
EntryKind kindOf(const GameObject& entry) {
    if (entry.getComponent<BuyZone>() != nullptr) return EntryKind::BuyZone;
    if (entry.getComponent<MachineController>() != nullptr) return EntryKind::Machine;
    if (entry.getComponent<Secretary>() != nullptr) return EntryKind::Secretary;
    if (entry.getComponent<TruckControl>() != nullptr) return EntryKind::Truck;
    if (entry.getComponent<Trash>() != nullptr) return EntryKind::Trash;
    if (entry.getComponent<RVUnlockHelper>() != nullptr) return EntryKind::HelperUnlockSpot;
    if (entry.getComponent<WorkerAI>() != nullptr) return EntryKind::Helper;
    if (entry.getComponent<UpgradeChecker>() != nullptr) return EntryKind::UpgradeSpot;
    return EntryKind::None;
}

// The player's controller, which the upgrades act on (a helper's is its WorkerAI).
Player* playerOf(const platform::World& world) {
    GameObject* go = world.findWithTag(tags::Player);
    return go != nullptr ? go->getComponent<Player>() : nullptr;
}

// The bonus flags are used as they stand and so are shared by all factories, which lets a bonus
// won in one be announced in the next. firstMoneyKey is different: its uses go through factoryKey.
// The spellings are the stored ones, so altering one would lose the values saved under it.
constexpr const char* bonusPlayerSpeedKey = "bonusplayerspeed";
constexpr const char* bonusPlayerCapacityKey = "bonusplaycapacity";
constexpr const char* bonusHelperSpeedKey = "bonushelperspeed";
constexpr const char* bonusHelperCapacityKey = "bonushelpercapacity";
constexpr const char* bonusDoubleIncomeKey = "bonusdoubleincome";
constexpr const char* fakeMoneyKey = "fakemoney";
constexpr const char* firstMoneyKey = "firstMoneyKey";
constexpr float playerTextSeconds = 4.0f;
constexpr int tutorialBuildIndex = 1;
constexpr float helperTextSeconds = 8.0f;

} // namespace

platform::PrefsStore* LevelManger::prefs() const {
    return world().services().prefs;
}

// Gives the store key of an upgrade's level. The helper's unlocking is kept per factory, while the
// other levels listed here follow the player from factory to factory. Types without a case give an
// empty key, which GetUpgradeStatus and SetUpgradeStatus take to mean that nothing is stored.
std::string LevelManger::upgradeKey(UpgradeType upgradeType) const {
    switch (upgradeType) {
    case UpgradeType::Player_Speed:
        return "playSpeedKey";
    case UpgradeType::Player_Capacity:
        return "playCapacityKey";
    case UpgradeType::Worker_Speed:
        return "helperSpeedKey";
    case UpgradeType::Worker_Capacity:
        return "helperCapacityKey";
    case UpgradeType::Unlock_Worker:
        return factoryKey("helperUnlockKey");
    case UpgradeType::Unlock_Scooter:
        return "scooterKey";
    case UpgradeType::Unlock_Trolley:
        return "trolleyKey";
    case UpgradeType::Unlock_Liftfork:
        return "liftforkKey";
    default:
        return {};
    }
}

// Pays in proportion to the time away and caps it at maxIdleSeconds. With 14400 s and 60, an
// absence of 7200 s gives 30 and one of 20000 s gives the full 60. A limit of zero or less pays
// nothing and avoids the division by zero.
std::int32_t LevelManger::offlineMoney(double elapsedSeconds, float maxIdleSeconds, std::int32_t maxAmount) {
    if (maxIdleSeconds <= 0.0f) return 0;
    // Multiplying before dividing keeps whole periods whole (240 s of 14400 s at 60 gives exactly 1).
    const double idle = std::min(static_cast<double>(maxIdleSeconds), elapsedSeconds);
    // The product is formed in double, so it may exceed the 32-bit range before the division
    // brings it down. Fractions are dropped: 359 s of 14400 s at 60 is 1.49 and pays 1.
    return static_cast<std::int32_t>(std::trunc(idle * maxAmount / maxIdleSeconds));
}

// ---------------------------------------------------------------- creation: rebuilding the factory

void LevelManger::awake() {
    fileName = world().activeSceneName();
    platform::PrefsStore* store = prefs();
    // A scene without an unlock sequence has nothing to restore and counts no play time, but still
    // receives the stored upgrades below.
    if (!UnlockComponents.empty()) {
        if (store != nullptr) {
            isLevelPassed = store->getInt(factoryKey("levelpassed"), 0) == 1;
            unlockIndex = store->getInt(factoryKey("unlockindex"), 0);
            secretaryLevel = store->getInt(factoryKey("secretaryKey"), 0);
            unlockNewFactoryAmount = store->getInt(factoryKey("newFacotoryKey"), 0);
        }
        if (isLevelPassed) {
            restoreCompleted();
        } else {
            restoreUnfinished();
            // The stored seconds are loaded before the counter starts, so that it continues from
            // them and its first step is not overwritten.
            currentPlaySecond = store != nullptr ? store->getInt(factoryKey("durationKey"), 0) : 0;
            startRoutine(durationCounter());
        }
    }
    applyStoredUpgrades();
}

// Walks the sequence from the first entry up to and including unlockIndex and leaves later entries
// as the scene has them. With unlockIndex 3, entries 0 to 3 are handled: buy zones among 0 to 2
// are hidden as paid, and a zone at 3 is shown waiting for payment.
void LevelManger::restoreUnfinished() {
    if ((unlockIndex > 0 || firstMoneyTaken()) && firstMoney.exists()) firstMoney->setActive(false);
    // The clamp guards against a stored index beyond the list: 12 with ten entries stops at 9. The
    // size is cast to int first so that the subtraction is signed.
    const int last = std::min<int>(unlockIndex, static_cast<int>(UnlockComponents.size()) - 1);
    for (int i = 0; i <= last; ++i) {
        GameObject* entry = UnlockComponents[static_cast<std::size_t>(i)].get();
        if (entry == nullptr) continue;
        switch (kindOf(*entry)) {
        case EntryKind::BuyZone: {
            const bool isCurrent = i == unlockIndex;
            // A part-paid zone that completes the factory asks just for the rest: with 300 stored,
            // 300 replaces the price from the scene. Zero means that no rest was stored. The
            // amount is set before the zone is switched on.
            if (isCurrent && unlockNewFactoryAmount != 0) {
                BuyZone* zone = entry->getComponent<BuyZone>();
                if (zone->UnlockFactory) zone->requiredNum_First = unlockNewFactoryAmount;
            }
            entry->setActive(isCurrent);
            break;
        }
        case EntryKind::Machine:
            restoreMachine(*entry);
            break;
        case EntryKind::Secretary:
            restoreSecretary(*entry);
            break;
        case EntryKind::Truck:
            // The remaining order is put in place before the truck becomes active, so it does not
            // start with the full order from the scene.
            loadTruck(*entry);
            entry->setActive(true);
            break;
        case EntryKind::Trash:
        case EntryKind::HelperUnlockSpot:
        case EntryKind::Helper:
        case EntryKind::UpgradeSpot:
        // Any other kind (a shop, a money pile, a prop) was shown by the zone that unlocked it.
        case EntryKind::None:
            entry->setActive(true);
            break;
        }
    }
}

// Goes through the whole sequence whatever unlockIndex says, since everything in a completed
// factory is unlocked. The buy zones disappear and the rest is shown.
void LevelManger::restoreCompleted() {
    if (firstMoney.exists()) firstMoney->setActive(false);
    for (const auto& handle : UnlockComponents) {
        GameObject* entry = handle.get();
        if (entry == nullptr) continue;
        switch (kindOf(*entry)) {
        case EntryKind::BuyZone:
            entry->setActive(false);
            break;
        case EntryKind::Machine:
            restoreMachine(*entry);
            break;
        case EntryKind::Secretary:
            restoreSecretary(*entry);
            break;
        // A completed factory's trucks keep the order the scene gives them.
        case EntryKind::Truck:
        case EntryKind::Trash:
        case EntryKind::HelperUnlockSpot:
        case EntryKind::Helper:
        case EntryKind::UpgradeSpot:
        case EntryKind::None:
            entry->setActive(true);
            break;
        }
    }
    // A scene without a cashier pile simply has no offline income.
    if (CashierMoney.exists()) payOfflineMoney();
}

void LevelManger::restoreMachine(GameObject& machine) {
    // Bought in an earlier visit: it is switched on directly, without the pop-in.
    if (AppearScript* appear = machine.getComponent<AppearScript>()) appear->setEnabled(false);
    // The controller is prepared while the object may still be inactive; activation comes last, so
    // the machine wakes with its flag already set.
    if (MachineController* controller = machine.getComponent<MachineController>()) {
        controller->setEnabled(true);
        controller->hasInitalFinishProduct = true;
    }
    machine.setActive(true);
}

void LevelManger::restoreSecretary(GameObject& desk) {
    // The desk continues at the offer stored by SecretaryUpgraded rather than at its first one.
    if (Secretary* secretary = desk.getComponent<Secretary>()) secretary->currentOfferIndex = secretaryLevel;
    desk.setActive(true);
}

// Compares by identity. An object listed twice gives its lower position, and one outside the list
// gives -1.
int LevelManger::firstPositionOf(const GameObject& object) const {
    for (std::size_t i = 0; i < UnlockComponents.size(); ++i) {
        if (UnlockComponents[i].get() == &object) return static_cast<int>(i);
    }
    return -1;
}

// The key ends in the truck's position in the sequence, for example 4 for the fifth entry.
// Reordering UnlockComponents would therefore hand stored orders to other trucks. A truck without
// a stored order keeps the maxGoods from the scene.
void LevelManger::loadTruck(GameObject& truck) {
    platform::PrefsStore* store = prefs();
    TruckControl* control = truck.getComponent<TruckControl>();
    const int position = firstPositionOf(truck);
    if (store == nullptr || control == nullptr || position < 0) return;
    const std::string key = factoryKey("truckKey") + std::to_string(position);
    if (store->hasKey(key)) control->maxGoods = store->getInt(key, 0);
}

// Sets the starting amount of the cashier pile from the time since the factory was left. On the
// early returns, such as a first visit after completion with no stored time or a time text that
// cannot be read, the pile keeps the amount the scene gave it.
void LevelManger::payOfflineMoney() {
    platform::PrefsStore* store = prefs();
    MoneyZone* pile = CashierMoney->getComponent<MoneyZone>();
    if (store == nullptr || pile == nullptr) return;
    std::int32_t amount = 0;
    // The presence of this key replaces the clock calculation by a fixed 20; its value is not
    // looked at.
    if (store->hasKey(fakeMoneyKey)) {
        amount = 20;
    } else {
        const std::string timeKey = factoryKey("timeKey");
        const platform::DeviceClock* clock = world().services().clock;
        if (!store->hasKey(timeKey) || clock == nullptr) return;
        const auto leftAt = platform::LocalDateTime::fromBinaryText(store->getString(timeKey));
        if (!leftAt) return;
        amount = offlineMoney(clock->now() - *leftAt, MaxIdleTime, maxMoney);
    }
    pile->initalAmount = amount;
}

// Applies stored levels silently: ExecuteUpdate is called with isJustUpgrade false, so no texts
// appear and the camera stays put. Levels of 0 are skipped.
void LevelManger::applyStoredUpgrades() {
    GetUpgradeStatus(UpgradeType::Player_Speed, true);
    GetUpgradeStatus(UpgradeType::Player_Capacity, true);
    GetUpgradeStatus(UpgradeType::Unlock_Worker, true);
    GetUpgradeStatus(UpgradeType::Worker_Speed, true);
    GetUpgradeStatus(UpgradeType::Worker_Capacity, true);
    // The player shows the best vehicle owned: liftfork before trolley before scooter.
    if (GetUpgradeStatus(UpgradeType::Unlock_Liftfork, true) > 0) return;
    if (GetUpgradeStatus(UpgradeType::Unlock_Trolley, true) > 0) return;
    GetUpgradeStatus(UpgradeType::Unlock_Scooter, true);
}

// Counts one second at once and then one per real second, so a stored 100 becomes 101 as soon as
// the routine runs. The addition stops at the type's limit instead of wrapping, and the loop has
// no end of its own.
platform::Routine LevelManger::durationCounter() {
    while (true) {
        currentPlaySecond = platform::addSaturated(currentPlaySecond, 1);
        co_await platform::realSeconds(1.0f);
    }
}

// ---------------------------------------------------------------- start

void LevelManger::start() {
    platform::PrefsStore* store = prefs();
    const int buildIndex = world().activeSceneBuildIndex();
    DataManager* data = DataManager::instance.get();
    // Marks this factory as the one to resume: Landing loads the scene with this index. It is kept
    // both in DataManager and in the store.
    if (data != nullptr) data->buildLvIndex = buildIndex;
    if (store != nullptr) store->setInt("buildLvIndex", buildIndex);

    // ObjectUnlocked first writes this key when progress goes beyond the first entry, so its
    // presence means that the player has got past the opening of the tutorial factory. ResetLevel
    // removes the key, and the tutorial then shows again.
    if (buildIndex == tutorialBuildIndex && store != nullptr && store->hasKey(factoryKey("unlockindex"))) {
        if (Tutorial* tutorial = world().findObjectOfType<Tutorial>()) tutorial->gameObject().setActive(false);
    }

    if (data != nullptr) data->UpdateGameData();
    refreshPlayer();
    // Bonuses chosen at the end of an earlier factory are announced now.
    startRoutine(bonusAnnouncer());

    // Without the boot scene's save data (a factory started on its own) the counter lives in the store only.
    const std::int32_t attempts =
        platform::addSaturated(data != nullptr ? data->attempt : (store != nullptr ? store->getInt("attempt") : 0), 1);
    // Both copies receive the raised number, so 2 becomes 3 in memory and in the store.
    // FactoryUnlocked sets both to 0, which makes the next factory start at attempt 1.
    if (data != nullptr) data->attempt = attempts;
    if (store != nullptr) store->setInt("attempt", attempts);

    if (platform::AnalyticsSink* analytics = world().services().analytics) analytics->progressionStart(fileName);
}

void LevelManger::refreshPlayer() {
    Player* player = playerOf(world());
    if (player == nullptr) return;
    player->UpdateCapacity();
    player->UpdateSpeed();
}

// ---------------------------------------------------------------- upgrades

std::int32_t LevelManger::GetUpgradeStatus(UpgradeType upgradeType, bool needExcute) {
    const std::string key = upgradeKey(upgradeType);
    platform::PrefsStore* store = prefs();
    if (key.empty() || store == nullptr) return 0;
    const std::int32_t level = store->getInt(key, 0);
    if (level != 0 && needExcute) ExecuteUpdate(upgradeType, false);
    return level;
}

// Stores the level, then applies and announces it if needExcute is set. A level of 0 is stored but
// has no effect to run.
void LevelManger::SetUpgradeStatus(UpgradeType upgradeType, std::int32_t level, bool needExcute) {
    const std::string key = upgradeKey(upgradeType);
    platform::PrefsStore* store = prefs();
    if (!key.empty() && store != nullptr) {
        // The inner block ends the ProgressWrite before ExecuteUpdate runs, so the effects stay
        // outside the write.
        const ProgressWrite write(world());
        store->setInt(key, level);
        store->save();
    }
    if (level != 0 && needExcute) ExecuteUpdate(upgradeType, true);
}

// Works in two stages: the switch applies the effect and picks a text, and the part after it
// announces the text. Restoring at creation uses the first stage alone. A missing player or helper
// skips its effect and its text, while the level stays in the store.
void LevelManger::ExecuteUpdate(UpgradeType upgradeType, bool isJustUpgrade) {
    // The game data is refreshed before the player or helper recomputes speed and capacity.
    if (DataManager* data = DataManager::instance.get()) data->UpdateGameData();
    Player* player = playerOf(world());
    GameObject* helperObject = world().findWithTag(tags::Worker);
    WorkerAI* helper = helperObject != nullptr ? helperObject->getComponent<WorkerAI>() : nullptr;

    const char* text = nullptr;
    bool overHelper = false;
    switch (upgradeType) {
    case UpgradeType::Player_Speed:
        if (player != nullptr) player->UpdateSpeed();
        text = "SPEED UP";
        break;
    case UpgradeType::Player_Capacity:
        if (player != nullptr) player->UpdateCapacity();
        text = "CARRY MORE";
        break;
    case UpgradeType::Worker_Speed:
        if (helper != nullptr) helper->UpdateSpeed();
        text = "SPEED UP";
        overHelper = true;
        break;
    case UpgradeType::Worker_Capacity:
        if (helper != nullptr) helper->UpdateCapacity();
        text = "CARRY MORE";
        overHelper = true;
        break;
    case UpgradeType::Unlock_Worker:
        if (helper != nullptr) helper->isUnlocked = true;
        text = "Helper Unlocked";
        overHelper = true;
        break;
    case UpgradeType::Unlock_Scooter:
        // The scooter recomputes speed, whereas the trolley and the liftfork below recompute
        // capacity; the look is changed first in both cases.
        if (player != nullptr) {
            player->ChangeOutlook(PlayerOutlook::Scooter);
            player->UpdateSpeed();
        }
        text = "New Equipment";
        break;
    case UpgradeType::Unlock_Trolley:
    case UpgradeType::Unlock_Liftfork: {
        const PlayerOutlook look =
            upgradeType == UpgradeType::Unlock_Trolley ? PlayerOutlook::Trolley : PlayerOutlook::Car;
        if (player != nullptr) {
            player->ChangeOutlook(look);
            player->UpdateCapacity();
        }
        text = "New Equipment";
        break;
    }
    // Types without an effect leave here, so no announcement is reached with a null text.
    default:
        return;
    }
    if (!isJustUpgrade) return;

    if (overHelper) {
        // Helper upgrades move the camera to the helper before the text appears over it; with no
        // helper in the scene there is nothing to show.
        if (helperObject == nullptr) return;
        if (MultipleTargetsCamera* camera = world().findObjectOfType<MultipleTargetsCamera>())
            camera->ZoomTo(helperObject, 0.0f);
        announce(*helperObject, text, helperTextSeconds);
    } else if (player != nullptr) {
        announce(player->gameObject(), text, playerTextSeconds);
    }
}

// Creates a copy of the effect template 2 units above the target and hands the text to its label.
// Without a template the upgrade simply goes unannounced.
void LevelManger::announce(GameObject& target, const std::string& text, float lifeSeconds) {
    const GameObject* proto = upgradeEffect.get();
    if (proto == nullptr) return;
    GameObject* effect = world().instantiate(*proto, target.transform().position() + 2.0f * platform::vecUp,
                                             proto->transform().localRotation());
    if (effect == nullptr) return;
    if (UpgradeEffect* label = effect->getComponentInChildren<UpgradeEffect>(true))
        label->SetTargetAndText(&target, text);
    // The effect is scheduled for removal even if it carries no label, so copies do not pile up in
    // the scene.
    world().destroy(*effect, lifeSeconds);
}

// ---------------------------------------------------------------- progress

void LevelManger::ObjectUnlocked(platform::Handle<GameObject> object) {
    const GameObject* unlocked = object.get();
    if (unlocked == nullptr) return;
    const int position = firstPositionOf(*unlocked);
    // Progress moves forward only. At unlockIndex 5, an object at position 3 is ignored and one at
    // 7 moves the index to 7, after which a restore treats entries 0 to 7 as unlocked. Objects
    // outside the list give -1 and are dropped here too.
    if (position <= unlockIndex) return;
    unlockIndex = position;
    const ProgressWrite write(world());
    if (platform::PrefsStore* store = prefs()) store->setInt(factoryKey("unlockindex"), unlockIndex);
}

// Marks the factory completed in memory and in the store, and sets the attempt counter back to 0
// in both places.
void LevelManger::FactoryUnlocked() {
    const ProgressWrite write(world());
    platform::PrefsStore* store = prefs();
    // From here on SaveTruckData writes no more orders, and leaving stores the time of day instead
    // of the play time.
    isLevelPassed = true;
    if (store != nullptr) store->setInt(factoryKey("levelpassed"), 1);
    DataManager* data = DataManager::instance.get();
    if (data != nullptr) {
        data->LevelPassed();
        data->attempt = 0;
    }
    if (store != nullptr) store->setInt("attempt", 0);
    if (platform::AnalyticsSink* analytics = world().services().analytics) analytics->progressionComplete(fileName);
}

// Stores what is still owed on the zone that completes the factory. The field
// unlockNewFactoryAmount is not changed; it is read from the store at the next creation.
void LevelManger::FactoryAmountUpdated(std::int32_t newAmount) {
    const ProgressWrite write(world());
    if (platform::PrefsStore* store = prefs()) store->setInt(factoryKey("newFacotoryKey"), newAmount);
}

// The starting pile was collected, and the wallet can still pay the first zone with it: laying it out again
// would pay it twice. A player who spent it on something else (an upgrade, equipment) gets it again rather
// than a factory that cannot be started.
bool LevelManger::firstMoneyTaken() const {
    const platform::PrefsStore* store = prefs();
    if (store == nullptr || store->getInt(factoryKey(firstMoneyKey), 0) != 1) return false;
    const DataManager* data = DataManager::instance.get();
    const GameObject* first = UnlockComponents.empty() ? nullptr : UnlockComponents.front().get();
    const BuyZone* zone = first != nullptr ? first->getComponent<BuyZone>() : nullptr;
    // With a first zone that costs 50, a wallet of 50 keeps the pile hidden and one of 30 brings
    // it back. If there is no wallet or no zone to compare, the stored flag decides alone.
    return data == nullptr || zone == nullptr || data->currentMoney >= zone->requiredNum_First;
}

void LevelManger::FirstMoneyCollected() {
    if (unlockIndex > 0 || isLevelPassed) return; // a restart hides the pile anyway
    const ProgressWrite write(world());
    if (platform::PrefsStore* store = prefs()) store->setInt(factoryKey(firstMoneyKey), 1);
}

// The index is stored as given, with no check for going backwards, and restoreSecretary hands it
// to the desk on the next visit.
void LevelManger::SecretaryUpgraded(std::int32_t index) {
    const ProgressWrite write(world());
    secretaryLevel = index;
    if (platform::PrefsStore* store = prefs()) store->setInt(factoryKey("secretaryKey"), secretaryLevel);
}

void LevelManger::SaveTruckData() {
    platform::PrefsStore* store = prefs();
    // A completed factory restores its trucks without reading stored orders, so none are written
    // for it.
    if (isLevelPassed || store == nullptr) return;
    // The orders and the wallet go in one write: a truck's payments and its remaining order always agree
    // in the file, whenever the game is killed.
    const ProgressWrite write(world());
    for (std::size_t i = 0; i < UnlockComponents.size(); ++i) {
        const GameObject* entry = UnlockComponents[i].get();
        const TruckControl* truck = entry != nullptr ? entry->getComponent<TruckControl>() : nullptr;
        // The key must match the one loadTruck builds. A truck at position 4 with 6 goods left
        // stores 6, and on the next visit 6 becomes its maxGoods.
        if (truck != nullptr) store->setInt(factoryKey("truckKey") + std::to_string(i), truck->remaining());
    }
}

// Removes the listed keys from the store. Fields such as unlockIndex keep their values until the
// scene is created again. Upgrade levels and bonus flags are not in the list and survive.
void LevelManger::ResetLevel() {
    platform::PrefsStore* store = prefs();
    if (store == nullptr) return;
    for (const char* suffix :
         {"levelpassed", "unlockindex", "secretaryKey", "newFacotoryKey", "timeKey", "durationKey", firstMoneyKey})
        store->deleteKey(factoryKey(suffix));
}

// ---------------------------------------------------------------- win bonuses

void LevelManger::SetAddedBonus(BonusType bonusType) {
    const ProgressWrite write(world());
    platform::PrefsStore* store = prefs();
    const char* flag = nullptr;
    UpgradeType raised = UpgradeType::Player_Speed;
    switch (bonusType) {
    case BonusType::PlayerSpeed:
        flag = bonusPlayerSpeedKey;
        raised = UpgradeType::Player_Speed;
        break;
    case BonusType::PlayerCapacity:
        flag = bonusPlayerCapacityKey;
        raised = UpgradeType::Player_Capacity;
        break;
    case BonusType::HelperSpeed:
        flag = bonusHelperSpeedKey;
        raised = UpgradeType::Worker_Speed;
        break;
    case BonusType::HelperCapacity:
        flag = bonusHelperCapacityKey;
        raised = UpgradeType::Worker_Capacity;
        break;
    case BonusType::DoubleIncome:
        if (store != nullptr) store->setInt(bonusDoubleIncomeKey, 1);
        return;
    default:
        return;
    }
    // The raised level takes effect in the next factory, when the stored levels are applied at creation.
    SetUpgradeStatus(raised, platform::addSaturated(GetUpgradeStatus(raised, false), 1), false);
    if (store != nullptr) {
        // The flag follows the raised level, so an announcement refers to a level that has already
        // been written.
        store->setInt(flag, 1);
        store->save();
    }
}

// Starts the announcer again within the same scene, which picks up flags set since the last run.
void LevelManger::CheckSavedBonus() {
    startRoutine(bonusAnnouncer());
}

platform::Routine LevelManger::bonusAnnouncer() {
    // Each flag is deleted when it is announced, so a later run of the announcer skips it.
    auto takeFlag = [this](const char* key) {
        // Tells whether the flag was set and uses it up in the same step. Values other than 1
        // count as not set and are left in the store.
        platform::PrefsStore* store = prefs();
        if (store == nullptr || store->getInt(key, 0) != 1) return false;
        store->deleteKey(key);
        return true;
    };
    if (takeFlag(bonusPlayerSpeedKey)) {
        if (Player* player = playerOf(world())) announce(player->gameObject(), "SPEED UP", playerTextSeconds);
        // The wait is shorter than the 4 seconds a player text lives, so a capacity text that
        // follows at second 3 overlaps the speed text for about a second.
        co_await platform::seconds(3.0f);
    }
    if (takeFlag(bonusPlayerCapacityKey)) {
        if (Player* player = playerOf(world())) announce(player->gameObject(), "CARRY MORE", playerTextSeconds);
        co_await platform::seconds(3.0f);
    }
    // Helper bonuses are cleared without a text; their levels were already raised in SetAddedBonus
    // and applied when the factory was created.
    takeFlag(bonusHelperSpeedKey);
    takeFlag(bonusHelperCapacityKey);
    if (takeFlag(bonusDoubleIncomeKey)) {
        if (RVDoubleIncomeControl* button = world().findObjectOfType<RVDoubleIncomeControl>())
            button->StartDoubleIncome();
    }
}

// ---------------------------------------------------------------- leaving

void LevelManger::onApplicationFocus(bool focused) {
    // Saving happens on losing focus because a mobile system may end a program in the background
    // without further notice. Regaining focus needs no work.
    if (focused) return;
    if (platform::PrefsStore* store = prefs()) store->setInt(factoryKey("durationKey"), currentPlaySecond);
    SaveTruckData();
}

void LevelManger::onDisable() {
    // Play time or leaving time is stored first, then the debt of a part-paid zone.
    storeLeaving();
    // A completing zone still in the scene, part-paid: what is owed on it is stored while this manager can.
    for (const auto& entry : UnlockComponents) {
        const GameObject* go = entry.get();
        // Hidden zones are passed over, as they are either paid already or not yet reached.
        BuyZone* zone = go != nullptr && go->activeInHierarchy() ? go->getComponent<BuyZone>() : nullptr;
        const std::int32_t owed = zone != nullptr ? zone->owedOnLeaving() : 0;
        // Zero is not written, since restoreUnfinished reads 0 as no stored rest.
        if (owed > 0) FactoryAmountUpdated(owed);
    }
}

// Quitting the program leaves the scene as well; the scene's objects are not disabled one by one then.
void LevelManger::onApplicationQuit() {
    storeLeaving();
}

// An unfinished factory stores its play time so that the counter can continue. A completed one
// stores the present moment, from which payOfflineMoney works out the absence; without a clock the
// earlier time stays.
void LevelManger::storeLeaving() {
    platform::PrefsStore* store = prefs();
    if (store == nullptr) return;
    if (!isLevelPassed) {
        store->setInt(factoryKey("durationKey"), currentPlaySecond);
    } else if (const platform::DeviceClock* clock = world().services().clock) {
        store->setString(factoryKey("timeKey"), clock->now().toBinaryText());
    }
}

BW_REGISTER_COMPONENT(LevelManger) {
    r.field("UnlockComponents", &LevelManger::UnlockComponents);
    r.field("firstMoney", &LevelManger::firstMoney);
    r.field("CashierMoney", &LevelManger::CashierMoney);
    r.field("upgradeEffect", &LevelManger::upgradeEffect);
    r.field("maxMoney", &LevelManger::maxMoney);
    r.field("MaxIdleTime", &LevelManger::MaxIdleTime);
    // Values a scene gives for this and the progress fields below are starting values: awake
    // replaces the name, and with an unlock sequence and a store it also replaces the stored
    // progress.
    r.field("fileName", &LevelManger::fileName);
    r.field("unlockIndex", &LevelManger::unlockIndex);
    r.field("isLevelPassed", &LevelManger::isLevelPassed);
    r.field("secretaryLevel", &LevelManger::secretaryLevel);
    r.field("unlockNewFactoryAmount", &LevelManger::unlockNewFactoryAmount);
    r.field("currentPlaySecond", &LevelManger::currentPlaySecond);
    r.op("GetUpgradeStatus", &LevelManger::GetUpgradeStatus);
    r.op("SetUpgradeStatus", &LevelManger::SetUpgradeStatus);
    r.op("ExecuteUpdate", &LevelManger::ExecuteUpdate);
    r.op("ObjectUnlocked", &LevelManger::ObjectUnlocked);
    r.op("FactoryUnlocked", &LevelManger::FactoryUnlocked);
    r.op("FactoryAmountUpdated", &LevelManger::FactoryAmountUpdated);
    r.op("SecretaryUpgraded", &LevelManger::SecretaryUpgraded);
    r.op("SaveTruckData", &LevelManger::SaveTruckData);
    r.op("SetAddedBonus", &LevelManger::SetAddedBonus);
    r.op("CheckSavedBonus", &LevelManger::CheckSavedBonus);
    r.op("ResetLevel", &LevelManger::ResetLevel);
    r.op("FirstMoneyCollected", &LevelManger::FirstMoneyCollected);
}

} // namespace bw
