#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <cstdint>

namespace bw {

namespace platform {
class UiText;
}

// The wallet: the money of the current scene, kept equal to the save data's amount, shown in a screen
// text, and written to the preferences store when the application pauses, loses focus or quits, when the
// scene is left, and with every write of progress (ProgressWrite).
// Sits on the object tagged "GameManager".
class MoneyManager final : public platform::Component {
public:
    platform::Handle<platform::UiText> moneyText; // shows plain decimal digits
    std::int32_t currentMoney = 0;

    void AddMoney(std::int32_t amount);
    void ReduceMoney(std::int32_t amount);

    void start() override;
    void onApplicationPause(bool paused) override;
    void onApplicationFocus(bool focused) override;
    void onApplicationQuit() override;
    void onDisable() override;

    /// The amount the text shows now (it may still be counting up).
    std::int32_t shownAmount() const { return shown_; }

private:
    void show(std::int32_t amount);
    void store();
    platform::Routine countUp(std::int32_t from, std::int32_t to);

    std::int32_t shown_ = 0;
};

} // namespace bw
