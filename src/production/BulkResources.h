#pragma once
// A ready-made pile: fills its output stack at start with `amount` items of one kind. With a
// `refillInterval` it lays one item back every that many seconds while it holds fewer than `amount`, so a
// factory's raw material never runs out; without one (0) it is never refilled.

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <cstdint>

namespace bw::platform {
class GameObject;
}

namespace bw {

class FinishProduct;
class GameManager;

class BulkResources final : public platform::Component {
public:
    ResourcesType outputType = ResourcesType::None;
    platform::Handle<FinishProduct> finishProduct;
    std::int32_t amount = 10;
    platform::Handle<GameManager> gameManager;
    platform::Handle<platform::GameObject> OutputObject; // the game manager's template when not set
    float refillInterval = 0.0f;                         // seconds per item laid back; 0: never refilled

    void SetProduct();

    void start() override;

private:
    void addItem();
    platform::Routine refill();
};

} // namespace bw
