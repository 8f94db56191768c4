/*
 * Fills an output pile with copies of a template and can keep it topped up. At start it finds the
 * game manager, settles the template, gives the pile its kind and capacity, and adds the items one
 * by one; an optional routine then replaces what is taken. Both ways go through addItem, which
 * strips a copy of its physics before the pile receives it.
 */
#include "production/BulkResources.h"

#include "core/GameManager.h"
#include "platform/Collider.h"
#include "platform/Reflection.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "player/ResourcesItem.h"
#include "production/FinishProduct.h"

namespace bw {

using platform::GameObject;

void BulkResources::SetProduct() {
    // A template set beforehand wins over the game manager's.
    if (OutputObject.exists()) return;
    if (const GameManager* gm = gameManager.get()) OutputObject = gm->outputTemplate(outputType);
}

void BulkResources::start() {
    if (GameObject* go = world().findWithTag("GameManager")) gameManager = go->getComponent<GameManager>();
    SetProduct();
    FinishProduct* pile = finishProduct.get();
    if (pile == nullptr) return;
    pile->SetFinishProduct(outputType);
    // Capacity equals the fill amount, so the pile reports full once the loop below is done.
    pile->Capacity = amount;
    if (!OutputObject.exists()) return;
    for (int n = 0; n < amount; ++n) addItem();
    if (refillInterval > 0.0f) startRoutine(refill());
}

void BulkResources::addItem() {
    FinishProduct* pile = finishProduct.get();
    const GameObject* original = OutputObject.get();
    if (pile == nullptr || original == nullptr) return;
    // The copy is parented here, while the pile sets local positions based on its own; the two
    // frames agree when the pile is a direct child of this object.
    GameObject* item = world().instantiate(*original, &transform());
    if (item == nullptr) return;
    if (ResourcesItem* info = item->getComponent<ResourcesItem>()) info->setEnabled(false);
    // A loose item's solid collider and body go; its trigger volume stays, switched off.
    for (platform::Collider* c : item->getComponents<platform::Collider>()) {
        if (c->isTrigger)
            c->setEnabled(false);
        else
            world().destroy(*c);
    }
    if (platform::Rigidbody* body = item->getComponent<platform::Rigidbody>()) world().destroy(*body);
    pile->ReceiveProduct(item);
}

platform::Routine BulkResources::refill() {
    while (true) {
        co_await platform::seconds(refillInterval);
        const FinishProduct* pile = finishProduct.get();
        if (pile == nullptr) co_return;
        // One item per interval at most: with amount 10 and an interval of 2, a pile down to 7 is
        // full again after about 6 s.
        if (static_cast<std::int32_t>(pile->Outputs.size()) < amount) addItem();
    }
}

} // namespace bw

using bw::BulkResources;

BW_REGISTER_COMPONENT(BulkResources) {
    r.field("outputType", &BulkResources::outputType);
    r.field("finishProduct", &BulkResources::finishProduct);
    r.field("amount", &BulkResources::amount);
    r.field("gameManager", &BulkResources::gameManager);
    r.field("OutputObject", &BulkResources::OutputObject);
    r.field("refillInterval", &BulkResources::refillInterval);
    r.op("SetProduct", &BulkResources::SetProduct);
}
