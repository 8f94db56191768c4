#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace bw {

class BuyZone;
class MoneyZone;

// Guides the first play of the tutorial factory with a floating arrow and camera moves: buy the first
// machine, look at the customers' desk, collect the money, buy the second machine, buy the factory.
// A fixed sequence of steps checked every frame; a step never goes back. Each step also shows a short
// line of text on screen (`hintPanel` / `hintText`), and a hand pointer (`hintHand`) shows the first
// drag until the player first steers; each goes once its step is done.
class Tutorial final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    // Scene settings.
    ObjectRef hintArrow;
    ObjectRef Pos_1, Pos_2, Pos_3, Pos_4; // arrow positions; Pos_2 is not used
    ObjectRef firstMachine, secondMachine, buyerDesk;
    platform::Handle<MoneyZone> moneyZone;
    platform::Handle<BuyZone> unlockFactory;
    ObjectRef hintPanel; // the screen strip that carries the hint line; hidden when there is none
    ObjectRef hintText;  // its UiText
    ObjectRef hintHand;  // the hand pointer that shows the first drag (a UiRect it slides along)

    std::int32_t step = 0;
    std::string hint;        // the line shown now; empty when none
    bool hasSteered = false; // the player has moved the character once: the hand is gone for good

    /// The line for `step` given what the player carries (`carries`: 0 nothing, 1 the raw material,
    /// 2 the product) and whether it has fed the machine once; empty for the last step.
    static std::string hintFor(std::int32_t step, int carries, bool fedMachine, std::int32_t finishPrice);

    void CollectedMoney();
    /// The camera's visit to the customers' desk, a second after the first machine appears.
    void LookAtDesk();

    void start() override;
    void update() override;

private:
    std::int32_t walletMoney() const;
    void placeArrow(glm::vec3 position);
    void showArrow(bool visible);
    void cameraTo(const ObjectRef& target);
    void showHint();
    void moveHand();
    int playerCarries() const;
    bool playerMaySteer() const;

    bool fedMachine_ = false;
    float handTime_ = 0.0f;
    std::optional<glm::vec2> handHome_;

    ObjectRef gameFlow_;
    ObjectRef player_;
};

} // namespace bw
