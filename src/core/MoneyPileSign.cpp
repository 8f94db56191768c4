/*
 * Compares the pile's amount with shownAmount in every late update and rewrites the sign only when
 * they differ. Growth makes show() set popT_ to 0, and lateUpdate() then carries it back to 1 over
 * popSeconds.
 */
#include "core/MoneyPileSign.h"

#include "core/MoneyZone.h"
#include "platform/GameObject.h"
#include "platform/Reflection.h"
#include "platform/TextLabel.h"
#include "platform/Transform.h"
#include "platform/World.h"

#include <algorithm>
#include <string>

namespace bw {

void MoneyPileSign::start() {
    const MoneyZone* pile = gameObject().getComponent<MoneyZone>();
    // -1 stands for "nothing shown yet", so money already in the pile at the start does not count
    // as growth.
    shownAmount = -1;
    show(pile != nullptr ? pile->actualAmount : 0);
    popT_ = 1.0f;
}

void MoneyPileSign::lateUpdate() {
    const MoneyZone* pile = gameObject().getComponent<MoneyZone>();
    const std::int32_t amount = pile != nullptr ? pile->actualAmount : 0;
    if (amount != shownAmount) show(amount);
    platform::GameObject* sign = Sign.get();
    if (sign == nullptr || popT_ >= 1.0f) return;
    // The floor under popSeconds keeps a setting of 0 from dividing by zero; the pop then ends
    // almost at once.
    popT_ = std::min(1.0f, popT_ + time().deltaTime() / std::max(popSeconds, 1e-3f));
    // Starts enlarged and shrinks to normal size: with popScale 1.3, popT_ 0.5 gives 1.15.
    const float s = popScale + (1.0f - popScale) * popT_;
    sign->transform().setLocalScale(glm::vec3(s));
}

void MoneyPileSign::show(std::int32_t amount) {
    if (amount > shownAmount && shownAmount >= 0) popT_ = 0.0f;
    shownAmount = amount;
    if (platform::TextLabel* text = Amount.get()) text->text = std::to_string(amount);
    if (platform::GameObject* sign = Sign.get()) {
        sign->setActive(amount > 0);
        if (amount <= 0) sign->transform().setLocalScale(glm::vec3(1.0f));
    }
}

} // namespace bw

using bw::MoneyPileSign;

BW_REGISTER_COMPONENT(MoneyPileSign) {
    r.field("Sign", &MoneyPileSign::Sign);
    r.field("Amount", &MoneyPileSign::Amount);
    r.field("popSeconds", &MoneyPileSign::popSeconds);
    r.field("popScale", &MoneyPileSign::popScale);
    r.field("shownAmount", &MoneyPileSign::shownAmount);
}
