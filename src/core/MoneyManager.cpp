#include "core/MoneyManager.h"

#include "core/DataManager.h"
#include "core/ProgressWrite.h"
#include "platform/MathUtil.h"
#include "platform/PrefsStore.h"
#include "platform/Reflection.h"
#include "platform/UiText.h"
#include "platform/World.h"

#include <string>

namespace bw {

namespace {
constexpr float countUpSeconds = 2.0f;
} // namespace

void MoneyManager::start() {
    if (DataManager* data = DataManager::instance.get()) currentMoney = data->currentMoney;
    show(currentMoney);
}

void MoneyManager::show(std::int32_t amount) {
    shown_ = amount;
    if (platform::UiText* text = moneyText.get()) text->text = std::to_string(amount);
}

void MoneyManager::AddMoney(std::int32_t amount) {
    const std::int32_t before = currentMoney;
    // A wallet at the integer limit stays there rather than wrapping to a debt.
    currentMoney = platform::addSaturated(currentMoney, amount);
    if (DataManager* data = DataManager::instance.get()) data->currentMoney = currentMoney;
    if (amount == 1)
        show(currentMoney);
    else
        startRoutine(countUp(before, currentMoney));
}

void MoneyManager::ReduceMoney(std::int32_t amount) {
    currentMoney = platform::saturated(std::int64_t{currentMoney} - amount);
    if (DataManager* data = DataManager::instance.get()) data->currentMoney = currentMoney;
    show(currentMoney);
}

// Counts the text from `from` to `to` over two seconds; the wallet itself is already exact.
platform::Routine MoneyManager::countUp(std::int32_t from, std::int32_t to) {
    float t = 0.0f;
    while (t < 1.0f) {
        t += time().deltaTime() / countUpSeconds;
        const float k = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const double shown = static_cast<double>(from) + (static_cast<double>(to) - static_cast<double>(from)) * k;
        show(platform::saturated(static_cast<std::int64_t>(shown)));
        co_await platform::nextFrame();
    }
    show(to);
}

void MoneyManager::store() {
    ProgressWrite::storeWallet(world());
}

void MoneyManager::onApplicationPause(bool paused) {
    if (paused) store();
}

void MoneyManager::onApplicationFocus(bool focused) {
    if (!focused) store();
}

// Ending without a pause or focus event (a closed window, a terminated process) must not lose money.
void MoneyManager::onApplicationQuit() {
    store();
}

// The scene is left (for the map, another factory, a reload): the next scene may have no wallet.
void MoneyManager::onDisable() {
    store();
}

} // namespace bw

using bw::MoneyManager;

BW_REGISTER_COMPONENT(MoneyManager) {
    r.field("moneyText", &MoneyManager::moneyText);
    r.field("currentMoney", &MoneyManager::currentMoney);
    r.op("AddMoney", &MoneyManager::AddMoney);
    r.op("ReduceMoney", &MoneyManager::ReduceMoney);
}
