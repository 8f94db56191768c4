// A customer draws its look when it starts by showing one outfit set, and its copies start from what the
// template shows. So the template that a buyer zone or a selling point copies shows no outfit part, and it
// is a template (or a customer that never starts), not a customer of the running scene: copies of one that
// has started would all wear its look beside their own.

#include "platform/GameObject.h"
#include "platform/SceneRules.h"
#include "sales/BuyerZone.h"
#include "sales/Customer.h"
#include "sales/SellingPoint.h"

#include <string>

namespace bw {

using platform::GameObject;
using platform::SceneProblem;

namespace {

bool activeInScene(const GameObject& object) {
    for (const platform::Transform* t = &object.transform(); t != nullptr; t = t->parent()) {
        if (!t->gameObject().activeSelf()) return false;
    }
    return true;
}

void checkCustomerTemplate(const GameObject& owner, const char* what, const GameObject* copied,
                           std::vector<SceneProblem>& problems) {
    const Customer* customer = copied != nullptr ? copied->getComponent<Customer>() : nullptr;
    if (customer == nullptr) return; // reported by the shop's own rule
    if (!copied->isPrototype() && activeInScene(*copied)) {
        problems.push_back({owner.path(), std::string(what) + ": copies " + copied->path() +
                                              ", a customer of the scene that draws its own look when it starts; "
                                              "every copy would wear that look too (copy a template instead)"});
        return;
    }
    for (std::size_t i = 0; i < customer->Outfits.size(); ++i) {
        const GameObject* part = customer->Outfits[i].get();
        if (part != nullptr && part->activeSelf())
            problems.push_back({owner.path(), std::string(what) + ": outfit part " + std::to_string(i) + " (" +
                                                  part->name() +
                                                  ") is shown in the customer it copies, so every "
                                                  "customer would wear it"});
    }
}

} // namespace

BW_SCENE_RULE(customerTemplates) {
    for (GameObject* root : roots) {
        for (const BuyerZone* zone : root->getComponentsInChildren<BuyerZone>(true))
            checkCustomerTemplate(zone->gameObject(), "BuyerZone", zone->customerObj.get(), problems);
        for (const SellingPoint* point : root->getComponentsInChildren<SellingPoint>(true))
            checkCustomerTemplate(point->gameObject(), "SellingPoint", point->customer.get(), problems);
    }
}

} // namespace bw
