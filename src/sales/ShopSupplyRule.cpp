// What the shops of a scene ask for can be made: a selling point's kind comes from a pile, loose items or a
// machine that can run; every sellable output stack is filled by a machine or a pile (customers order the
// kinds of the sellable stacks); a factory's shop has at least one such stack, or its customers never
// come; and with two such stacks a counter's orders hold at least one item of each kind.

#include "core/UnlockSequence.h"
#include "platform/GameObject.h"
#include "platform/SceneRules.h"
#include "production/FinishProduct.h"
#include "production/SceneSupply.h"
#include "sales/BuyerZone.h"
#include "sales/CustomerPoint.h"
#include "sales/SellingPoint.h"

namespace bw {

using platform::GameObject;

BW_SCENE_RULE(shopSupply) {
    const UnlockSequence sequence(roots);
    const SceneSupply supply(sequence);
    const auto present = [&](const GameObject& object) { return sequence.stepOf(object) < UnlockSequence::never; };

    int filledSellableStacks = 0;
    for (GameObject* root : roots) {
        for (const FinishProduct* stack : root->getComponentsInChildren<FinishProduct>(true)) {
            if (!stack->isSellable || !present(stack->gameObject())) continue;
            ResourcesType kind = ResourcesType::None;
            const SceneSupply::Source feeder = supply.feederOf(*stack, kind);
            if (feeder.object == nullptr) {
                problems.push_back({stack->gameObject().path(),
                                    "FinishProduct: is sellable but no machine or pile fills it, so customers would "
                                    "order " +
                                        SceneSupply::kindName(kind) + " from it and never get it"});
            } else if (feeder.step < UnlockSequence::never) {
                ++filledSellableStacks;
            }
        }
    }
    for (GameObject* root : roots) {
        for (const SellingPoint* point : root->getComponentsInChildren<SellingPoint>(true)) {
            if (point->goodsType == ResourcesType::None || !present(point->gameObject())) continue;
            if (supply.firstSource(point->goodsType).object == nullptr)
                problems.push_back({point->gameObject().path(),
                                    "SellingPoint: sells " + SceneSupply::kindName(point->goodsType) +
                                        ", which nothing in the scene makes (no pile, loose item or machine that "
                                        "can run makes it)"});
        }
        // With two sellable stacks a counter draws two-kind orders of maxProductNum items in all, at least
        // one of each kind.
        for (const CustomerPoint* counter : root->getComponentsInChildren<CustomerPoint>(true)) {
            if (filledSellableStacks < 2 || counter->maxProductNum < 1 || counter->maxProductNum >= 2) continue;
            if (!present(counter->gameObject())) continue;
            problems.push_back({counter->gameObject().path(),
                                "CustomerPoint: maxProductNum is 1, but the scene has " +
                                    std::to_string(filledSellableStacks) +
                                    " sellable stacks, so a two-kind order would ask for none of its second kind; "
                                    "make it at least 2"});
        }
        // A factory's shop opens once a sellable stack is active; a scene without a level manager (a test
        // floor, a shop driven from outside) may make one sellable while it runs.
        if (sequence.levelManager() == nullptr || filledSellableStacks > 0) continue;
        for (const BuyerZone* zone : root->getComponentsInChildren<BuyerZone>(true)) {
            if (!present(zone->gameObject())) continue;
            problems.push_back({zone->gameObject().path(),
                                "BuyerZone: no output stack of the scene is sellable (isSellable) and filled by a "
                                "machine or pile, so its customers never come"});
        }
    }
}

} // namespace bw
