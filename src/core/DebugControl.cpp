/*
 * Gives a test panel its actions: jumping between factories, changing money, resetting progress,
 * counting seconds and scaling game speed. start() reads the active scene, the scene count and the
 * stored speed, and the level buttons depend on those values. Speed changes pass through
 * applySpeed(), which updates the label, the store and the clock together, while update() restores
 * the chosen speed after other code has set the scale to 1. Buttons that need a wallet or a level
 * manager skip that step in scenes without one.
 */
#include "core/DebugControl.h"

#include "core/DataManager.h"
#include "core/GameTypes.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"
#include "platform/PrefsStore.h"
#include "platform/Reflection.h"
#include "platform/TextLabel.h"
#include "platform/UiText.h"
#include "platform/World.h"

#include <algorithm>
#include <charconv>

namespace bw {
namespace {

constexpr const char* gameSpeedKey = "gameSpeed";
// A quarter is exact in binary, so stepping away from 1 and back gives exactly 1.0, which the
// comparison in update() depends on.
constexpr float speedStep = 0.25f;
constexpr int bootSceneIndex = 0;

// Shows `text` on a screen text (or a world text label) of `object`.
void showText(const platform::Handle<platform::GameObject>& object, const std::string& text) {
    const platform::GameObject* go = object.get();
    if (go == nullptr) return;
    // A screen text takes precedence; a world label is written only when the object has no UiText.
    if (platform::UiText* screenText = go->getComponent<platform::UiText>())
        screenText->text = text;
    else if (platform::TextLabel* label = go->getComponent<platform::TextLabel>())
        label->text = text;
}

// The wallet lives on the object tagged "GameManager".
MoneyManager* wallet(const platform::World& world) {
    const platform::GameObject* gm = world.findWithTag(tags::GameManager);
    return gm != nullptr ? gm->getComponent<MoneyManager>() : nullptr;
}

} // namespace

// With 8 scenes, 3 goes to 4, 6 stays at 6 because 7 is above the bound, and 8 wraps to 1. The
// inner max keeps the upper bound at 1 or more in short build lists, since std::clamp requires the
// low bound not to exceed the high one.
std::int32_t DebugControl::levelUpTarget(std::int32_t current, std::int32_t sceneCount) {
    std::int32_t next = current + 1;
    if (next > sceneCount) next = 1;
    // The upper bound keeps the jump among the factories, short of the last entries of the build list.
    return std::clamp(next, 1, std::max(1, sceneCount - 2));
}

// Stops at 1 instead of wrapping, so stepping down never reaches the boot scene at index 0.
std::int32_t DebugControl::levelDownTarget(std::int32_t current, std::int32_t sceneCount) {
    return std::clamp(current - 1, 1, std::max(1, sceneCount));
}

// std::to_chars writes the shortest text that reads back as the same float, independent of locale:
// 1.0 becomes "1" and 1.25 stays "1.25". It adds no terminator, so the string is built up to
// result.ptr.
std::string DebugControl::speedLabel(float speed) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, speed);
    return std::string(buffer, result.ptr);
}

void DebugControl::start() {
    currentLv = world().activeSceneBuildIndex();
    showLevel();
    maxLv = world().sceneCount();
    const platform::PrefsStore* prefs = world().services().prefs;
    gameSpeed = prefs != nullptr ? prefs->getFloat(gameSpeedKey, 1.0f) : 1.0f;
    showText(speedText, speedLabel(gameSpeed));
    // Applied on each start, so a speed chosen in one scene carries on in the next.
    time().setTimeScale(gameSpeed);
}

// With a chosen speed of 1.5, a scale of exactly 1 becomes 1.5 on the next update, while any other
// scale is kept.
void DebugControl::update() {
    // Panels, ads and pauses resume play at time scale 1; the stored speed takes over again from there.
    // A pause (0) is left alone.
    if (gameSpeed != 1.0f && time().timeScale() == 1.0f) time().setTimeScale(gameSpeed);
}

void DebugControl::showLevel() {
    showText(lvText, std::to_string(currentLv));
}

void DebugControl::applySpeed() {
    showText(speedText, speedLabel(gameSpeed));
    if (platform::PrefsStore* prefs = world().services().prefs) prefs->setFloat(gameSpeedKey, gameSpeed);
    // The engine holds a negative time scale at 0, which pauses the game until the speed comes back up.
    time().setTimeScale(gameSpeed);
}

// DataManager survives scene loads, so it has to reload after the store is emptied; otherwise it
// would carry the old values into the boot scene. The stored game speed is erased as well and
// falls back to 1.
void DebugControl::BtnResetAll() {
    if (platform::PrefsStore* prefs = world().services().prefs) {
        prefs->deleteAll();
        prefs->save();
    }
    if (DataManager* data = DataManager::instance.get()) data->Load();
    world().loadScene(bootSceneIndex);
}

void DebugControl::BtnRestart() {
    world().loadScene(world().activeSceneBuildIndex());
}

void DebugControl::BtnStartover() {
    // Reset before the reload, so the scene starts from the cleared progress.
    if (LevelManger* level = world().findObjectOfType<LevelManger>()) level->ResetLevel();
    BtnRestart();
}

// Each call adds 100.
void DebugControl::Add10Money() {
    if (MoneyManager* w = wallet(world())) w->AddMoney(100);
}

void DebugControl::ZeroMoney() {
    const DataManager* data = DataManager::instance.get();
    MoneyManager* w = wallet(world());
    if (data == nullptr || w == nullptr) return;
    // Takes away the amount held by DataManager, which the wallet keeps equal to its own, so the
    // balance ends at zero through the wallet's normal spending path.
    w->ReduceMoney(data->currentMoney);
}

void DebugControl::StartCountTime() {
    // The first call comes without delay, then one per second. The method is given as text, so
    // renaming CountTime means changing this string and its registration too.
    invokeRepeating("CountTime", 0.0f, 1.0f);
}

// Keeps currentTime, so starting again continues the count instead of beginning at zero.
void DebugControl::StopCountTime() {
    cancelInvoke();
}

void DebugControl::CountTime() {
    ++currentTime;
    showText(TimeText, std::to_string(currentTime));
}

// The label changes before the load, and the new scene's start() then sets currentLv from the
// scene that is really active.
void DebugControl::LevelUp() {
    currentLv = levelUpTarget(currentLv, maxLv);
    showLevel();
    world().loadScene(currentLv);
}

void DebugControl::LevelDown() {
    currentLv = levelDownTarget(currentLv, maxLv);
    showLevel();
    world().loadScene(currentLv);
}

void DebugControl::SpeedUp() {
    gameSpeed += speedStep;
    applySpeed();
}

void DebugControl::SpeedDown() {
    gameSpeed -= speedStep;
    applySpeed();
}

// The operations are bound by these names, so they have to match what the panel's buttons and the
// repeating call use.
BW_REGISTER_COMPONENT(DebugControl) {
    r.field("TimeText", &DebugControl::TimeText);
    r.field("lvText", &DebugControl::lvText);
    r.field("speedText", &DebugControl::speedText);
    r.field("currentTime", &DebugControl::currentTime);
    r.field("currentLv", &DebugControl::currentLv);
    r.field("maxLv", &DebugControl::maxLv);
    r.field("gameSpeed", &DebugControl::gameSpeed);
    r.op("BtnResetAll", &DebugControl::BtnResetAll);
    r.op("BtnRestart", &DebugControl::BtnRestart);
    r.op("BtnStartover", &DebugControl::BtnStartover);
    r.op("Add10Money", &DebugControl::Add10Money);
    r.op("ZeroMoney", &DebugControl::ZeroMoney);
    r.op("StartCountTime", &DebugControl::StartCountTime);
    r.op("StopCountTime", &DebugControl::StopCountTime);
    r.op("CountTime", &DebugControl::CountTime);
    r.op("LevelUp", &DebugControl::LevelUp);
    r.op("LevelDown", &DebugControl::LevelDown);
    r.op("SpeedUp", &DebugControl::SpeedUp);
    r.op("SpeedDown", &DebugControl::SpeedDown);
}

} // namespace bw
