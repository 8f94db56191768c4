#include "sales/CustomerOrder.h"

#include "platform/World.h"
#include "production/FinishProduct.h"

namespace bw {

namespace {

constexpr float twoKindChance = 0.8f; // a draw above it makes a one-kind order although two stacks sell

} // namespace

bool drawOrder(const std::vector<ResourcesType>& sellable, int maxProductNum, platform::Random& random,
               CustomerOrder& order) {
    if (sellable.empty()) return false;
    bool oneKind = sellable.size() == 1;
    if (!oneKind && random.value() > twoKindChance) oneKind = true;

    std::vector<ResourcesType> pool = sellable;
    const int first = random.range(0, static_cast<int>(pool.size()));
    order = CustomerOrder{};
    order.firstType = pool[static_cast<std::size_t>(first)];
    if (oneKind) {
        order.isOnly1Product = true;
        order.firstInputCap = maxProductNum - random.range(0, maxProductNum);
        order.secondInputCap = 0;
        order.secondType = ResourcesType::None;
        return true;
    }
    pool.erase(pool.begin() + first);
    order.isOnly1Product = false;
    order.secondType = pool[static_cast<std::size_t>(random.range(0, static_cast<int>(pool.size())))];
    const int a = random.range(0, maxProductNum - 1);
    const int b = random.range(1, maxProductNum - a);
    order.firstInputCap = b;
    order.secondInputCap = maxProductNum - a - b;
    return true;
}

OrderSlot slotFor(const CustomerOrder& order, ResourcesType kind, int firstCount, int secondCount) {
    if (kind == order.firstType && firstCount < order.firstInputCap) return OrderSlot::First;
    if (!order.isOnly1Product && kind == order.secondType && secondCount < order.secondInputCap)
        return OrderSlot::Second;
    return OrderSlot::None;
}

std::vector<ResourcesType> sellableProductKinds(const platform::World& world) {
    // Through the world's index by type, in scene order (the order the draw depends on), the first stack of
    // each object: every order drawn used to walk every object of the scene.
    std::vector<ResourcesType> kinds;
    const platform::GameObject* last = nullptr;
    for (const FinishProduct* stack : world.findObjectsOfType<FinishProduct>()) {
        const platform::GameObject* owner = &stack->gameObject();
        if (owner == last) continue;
        last = owner;
        if (stack->isSellable) kinds.push_back(stack->finishProductType);
    }
    return kinds;
}

} // namespace bw
