#pragma once
// A ready-made pile: fills its output stack once at start with `amount` items of one kind; never refilled.

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"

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

    void SetProduct();

    void start() override;
};

} // namespace bw
