#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace bw {

class BuyZone;
class MoneyZone;

// Guides the first play of the tutorial factory with a floating arrow and camera moves: buy the first
// machine, look at the customers' desk, collect the money, buy the second machine, buy the factory.
// A fixed sequence of steps checked every frame; a step never goes back.
class Tutorial final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    // Scene settings.
    ObjectRef hintArrow;
    ObjectRef Pos_1, Pos_2, Pos_3, Pos_4; // arrow positions; Pos_2 is not used
    ObjectRef firstMachine, secondMachine, buyerDesk;
    platform::Handle<MoneyZone> moneyZone;
    platform::Handle<BuyZone> unlockFactory;

    std::int32_t step = 0;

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

    ObjectRef gameFlow_;
    ObjectRef player_;
};

} // namespace bw
