/*
 * Sells one kind of goods to a line or crowd of customers created once at start. While the
 * player's body stays in the trigger, CheckResources hands over one matching item per call to
 * currentCustomer and counts it in firstMats. When firstMats reaches maxGoods the customer leaves,
 * and NextCustomer moves customerIndex on, pays, and schedules ResetOrder. Until ResetOrder
 * empties firstMats the point takes nothing, which separates one order from the next. After the
 * last customer isSoldOut closes the point for good.
 */
#include "sales/SellingPoint.h"

#include "core/GameManager.h"
#include "core/MoneyZone.h"
#include "platform/Collider.h"
#include "platform/MathUtil.h"
#include "platform/ParticleEffect.h"
#include "platform/Reflection.h"
#include "platform/Rigidbody.h"
#include "platform/SceneRules.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextLabel.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "player/Player.h"
#include "player/ResourcesItem.h"
#include "sales/Customer.h"
#include "sales/ItemGlide.h"
#include "sales/SalesLayout.h"

#include <algorithm>
#include <string>

namespace bw {

using platform::GameObject;
using platform::Routine;

namespace {

// Time between a new customer's turn and its order appearing; the full firstMats list keeps the
// point shut meanwhile.
constexpr float resetOrderDelaySeconds = 0.5f;
constexpr int smallestOrder = 3;
constexpr int largestOrderBound = 10; // orders of 3 to 9

// Gives null both for an empty or vanished reference and for an object without a Customer, so
// callers need a single test.
Customer* customerOf(const SellingPoint::ObjectRef& ref) {
    GameObject* go = ref.get();
    return go != nullptr ? go->getComponent<Customer>() : nullptr;
}

} // namespace

// The game manager has to be found before SetGraphic, which takes its pictures from it. The first
// order uses maxGoods as set on the component; only later ones are drawn at random.
void SellingPoint::start() {
    if (GameObject* go = world().findWithTag(tags::Player)) player = go->getComponent<Player>();
    if (GameObject* go = world().findWithTag(tags::GameManager)) gameManager = go->getComponent<GameManager>();
    if (GameObject* sign = soldOutSign.get()) sign->setActive(false);
    if (sellingPointType == SellingPointType::Messy)
        SetCrowdedPeople();
    else
        SetQ();
    SetGraphic();
    showNumber(maxGoods);
}

// Creates the straight line, with index 0 at the head and served first.
void SellingPoint::SetQ() {
    // A negative count becomes an empty list. Without a template the list keeps its empty
    // references and no customer is made current here.
    customers.assign(static_cast<std::size_t>(std::max(numOfCustomer, 0)), ObjectRef{});
    const GameObject* original = customer.get();
    if (original == nullptr) return;
    const glm::vec3 head = firstQPoint.exists() ? firstQPoint->transform().position() : transform().position();
    // The head keeps the template's rotation; everyone behind it faces the counter from the back. The template
    // itself is never changed, so other users of it are not affected.
    const glm::quat behind = platform::quatFromEuler({0.0f, 180.0f, 0.0f});
    for (int i = 0; i < numOfCustomer; ++i) {
        const glm::quat facing = i == 0 ? original->transform().localRotation() : behind;
        customers[static_cast<std::size_t>(i)] =
            world().instantiate(*original, sellingLinePosition(head, i, standMargin), facing);
    }
    // The empty case is tested because front() on an empty vector is undefined.
    currentCustomer = customers.empty() ? ObjectRef{} : customers.front();
}

// Creates the crowd: places are drawn at random and spread wider with the index, but customers are
// still served in index order.
void SellingPoint::SetCrowdedPeople() {
    customers.assign(static_cast<std::size_t>(std::max(numOfCustomer, 0)), ObjectRef{});
    const GameObject* original = customer.get();
    if (original == nullptr) return;
    const glm::vec3 head = firstQPoint.exists() ? firstQPoint->transform().position() : transform().position();
    for (int i = 0; i < numOfCustomer; ++i) {
        // The first customer keeps the template's rotation; the rest stand unrotated, unlike those
        // of a straight line, who are turned by 180 degrees.
        const glm::quat facing = i == 0 ? original->transform().localRotation() : platform::quatIdentity;
        customers[static_cast<std::size_t>(i)] =
            world().instantiate(*original, sellingCrowdPosition(head, i, standMargin, random()), facing);
    }
    currentCustomer = customers.empty() ? ObjectRef{} : customers.front();
    if (GameObject* first = currentCustomer.get()) first->transform().setPosition(head);
}

// Leaves the bubble's present picture alone when the bubble, the game manager or a table entry for
// goodsType is missing.
void SellingPoint::SetGraphic() {
    GameObject* bubble = firstBubble.get();
    const GameManager* flow = gameManager.get();
    const int entry = itemTableIndex(goodsType);
    if (bubble == nullptr || flow == nullptr || entry < 0 || entry >= static_cast<int>(flow->BubbleWithSpace.size()))
        return;
    if (auto* sprite = bubble->getComponent<platform::SpriteRenderer>())
        sprite->sprite = flow->BubbleWithSpace[static_cast<std::size_t>(entry)];
}

// Starts the pause between two items. CheckResources does not look at the flag itself, so a direct
// call to it gets past the pause; only bodyStays honours it.
void SellingPoint::Block() {
    blocking = true;
    invoke("Unblock", interval);
}

void SellingPoint::Unblock() {
    blocking = false;
}

void SellingPoint::onTriggerStay(platform::Collider& other) {
    bodyStays(other.bodyObject());
}

// Runs for as long as the body stays, so without withInterval each call can move another item.
void SellingPoint::bodyStays(const GameObject& body) {
    if (!blocking && body.compareTag(tags::Player)) CheckResources();
}

// Hands over at most one item, the last one in the stack whose kind is goodsType. Items of other
// kinds and entries without a ResourcesItem stay where they are.
void SellingPoint::CheckResources() {
    Player* p = player.get();
    CollectedResources* stack = p != nullptr ? p->collectedResources.get() : nullptr;
    GameObject* head = currentCustomer.get();
    // The size test also covers the wait before ResetOrder: with 5 of 5 received, the next
    // customer is already current but must not be given goods against the old order.
    if (stack == nullptr || head == nullptr || isSoldOut || static_cast<int>(firstMats.size()) >= maxGoods) return;

    auto& list = stack->collectedResources;
    for (std::size_t i = list.size(); i-- > 0;) {
        GameObject* item = list[i].get();
        const ResourcesItem* kind = item != nullptr ? item->getComponent<ResourcesItem>() : nullptr;
        if (kind == nullptr || kind->resourcesType != goodsType) continue;

        // Copied before the erase, which shifts or removes the entry it is read from.
        const ObjectRef taken = list[i];
        item->transform().setParent(&head->transform());
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        stack->isFull = false;
        if (Customer* c = head->getComponent<Customer>()) c->Hold();

        // Added before GetPosition is asked, since that derives the height from the list's size:
        // the first item lands at 1.5, the second at 2.0.
        firstMats.push_back(taken);
        // Kept for the tests below; it counts this item even though its glide may just have begun.
        const int n = static_cast<int>(firstMats.size());
        const glm::vec3 target = GetPosition();
        if (isFastStacking) {
            item->transform().setLocalPosition(target);
            if (GameObject* effect = MoneyBlastEffect.get()) {
                if (auto* particles = effect->getComponent<platform::ParticleEffect>()) particles->Play();
            }
        } else {
            startRoutine(ResourcesMoveCorotine(static_cast<float>(objectMoveSpeed), taken, target));
        }
        // Closes the gap in the player's stack once the item is out of the list.
        stack->RepositionResource();
        showNumber(maxGoods - n);

        // The order is complete. head still names the customer just served, so Leave must use it
        // rather than currentCustomer, which NextCustomer replaces.
        if (n >= maxGoods) {
            setBubbleShown(false);
            if (Customer* c = head->getComponent<Customer>()) c->Leave();
            // With isStackingMoney the next customer comes at once and NextCustomer pays.
            // Otherwise the pile is only told to show its money, and the line does not move on
            // from here.
            if (isStackingMoney) {
                NextCustomer();
            } else if (GameObject* pile = MoneyZone.get()) {
                if (auto* money = pile->getComponent<bw::MoneyZone>()) money->ShowMoney();
            }
        }
        // The pause also starts after the item that completes an order.
        if (withInterval) Block();
        return;
    }
}

// Can be called repeatedly without side effects, as it only reads the list's size.
glm::vec3 SellingPoint::GetPosition() {
    return sellingItemPosition(static_cast<int>(firstMats.size()));
}

// Moves the line on by one customer, or closes the point when nobody is left.
void SellingPoint::NextCustomer() {
    // Keeps a repeated call after the end from paying a second time.
    if (isSoldOut) return;
    // With 3 customers, indices 0 to 2, the call made at index 2 ends the line. An empty list ends
    // it on the first call.
    if (customerIndex + 1 >= static_cast<int>(customers.size())) {
        // The line is used up: the last sale is still paid, and the point shows it is sold out.
        if (isStackingMoney) pay();
        isSoldOut = true;
        // With no current customer CheckResources stops early, and no ResetOrder is scheduled, so
        // the bubble stays hidden.
        currentCustomer = ObjectRef{};
        setBubbleShown(false);
        if (GameObject* sign = soldOutSign.get()) sign->setActive(true);
        return;
    }
    customerIndex += 1;
    currentCustomer = customers[static_cast<std::size_t>(customerIndex)];
    if (sellingPointType == SellingPointType::Messy) {
        // Only the new current customer walks to the head; the rest of the crowd keeps its places.
        if (Customer* c = customerOf(currentCustomer)) {
            const glm::vec3 head = firstQPoint.exists() ? firstQPoint->transform().position() : transform().position();
            c->MoveTo(head, 0.0f);
        }
    } else {
        // Starts at the new head, because customerIndex has already moved past the one who left.
        // Empty references are skipped without stopping the others.
        for (std::size_t j = static_cast<std::size_t>(customerIndex); j < customers.size(); ++j) {
            if (Customer* c = customerOf(customers[j])) c->MoveForward();
        }
    }
    if (isStackingMoney) pay();
    // Delayed, so the old order's list stays full and its bubble hidden for half a second.
    invoke("ResetOrder", resetOrderDelaySeconds);
}

// Opens the point for the current customer. The new maxGoods is drawn before the label is written,
// and clearing firstMats is what lets CheckResources accept goods again.
void SellingPoint::ResetOrder() {
    maxGoods = random().range(smallestOrder, largestOrderBound);
    SetGraphic();
    firstMats.clear();
    showNumber(maxGoods);
    setBubbleShown(true);
}

// Purely the visible movement: the item was counted when it was taken, so one that vanishes in
// flight still counts towards the order.
Routine SellingPoint::ResourcesMoveCorotine(float speed, ObjectRef _resource, glm::vec3 targetPos) {
    co_await glideItem(_resource, targetPos, speed, time().fixedDeltaTime());
}

// Callers pass what is still wanted, so an order of 5 with 2 received shows 3.
void SellingPoint::showNumber(int number) {
    GameObject* label = RequireNumText.get();
    if (label == nullptr) return;
    if (auto* text = label->getComponent<platform::TextLabel>()) text->text = std::to_string(number);
}

// Switches the number separately from the bubble, so either may be absent and the number need not
// be a child of the bubble.
void SellingPoint::setBubbleShown(bool shown) {
    if (GameObject* bubble = firstBubble.get()) bubble->setActive(shown);
    if (GameObject* label = RequireNumText.get()) label->setActive(shown);
}

// Reached once for each customer that NextCustomer moves past, the last one included. Without a
// pile nothing is added.
void SellingPoint::pay() {
    GameObject* pile = MoneyZone.get();
    if (pile == nullptr) return;
    // The qualified name is needed because the member MoneyZone hides the class of the same name
    // inside these methods.
    if (auto* money = pile->getComponent<bw::MoneyZone>()) money->AddMoney(0, true, false);
}

// The player and game manager references are not registered; start finds them by tag.
BW_REGISTER_COMPONENT(SellingPoint) {
    r.field("goodsType", &SellingPoint::goodsType);
    r.field("maxGoods", &SellingPoint::maxGoods);
    r.field("RequireNumText", &SellingPoint::RequireNumText);
    r.field("firstBubble", &SellingPoint::firstBubble);
    r.field("firstMats", &SellingPoint::firstMats);
    r.field("objectMoveSpeed", &SellingPoint::objectMoveSpeed);
    r.field("MoneyBlastEffect", &SellingPoint::MoneyBlastEffect);
    r.field("currentCustomer", &SellingPoint::currentCustomer);
    r.field("isFastStacking", &SellingPoint::isFastStacking);
    r.field("withInterval", &SellingPoint::withInterval);
    r.field("interval", &SellingPoint::interval);
    r.field("blocking", &SellingPoint::blocking);
    r.field("sellingPointType", &SellingPoint::sellingPointType);
    r.field("customer", &SellingPoint::customer);
    r.field("numOfCustomer", &SellingPoint::numOfCustomer);
    r.field("customers", &SellingPoint::customers);
    r.field("standMargin", &SellingPoint::standMargin);
    r.field("firstQPoint", &SellingPoint::firstQPoint);
    r.field("customerIndex", &SellingPoint::customerIndex);
    r.field("isStackingMoney", &SellingPoint::isStackingMoney);
    r.field("MoneyZone", &SellingPoint::MoneyZone);
    r.field("soldOutSign", &SellingPoint::soldOutSign);
    r.field("isSoldOut", &SellingPoint::isSoldOut);
    // Block and NextCustomer schedule calls by the names "Unblock" and "ResetOrder", so renaming
    // either method means changing those strings as well as the entries here.
    r.op("SetGraphic", &SellingPoint::SetGraphic);
    r.op("Block", &SellingPoint::Block);
    r.op("Unblock", &SellingPoint::Unblock);
    r.op("CheckResources", &SellingPoint::CheckResources);
    r.op("NextCustomer", &SellingPoint::NextCustomer);
    r.op("ResetOrder", &SellingPoint::ResetOrder);
}

// A selling point needs its kind, a line of at least one customer made from a customer template, and the
// spot where the head stands.
BW_SCENE_RULE(sellingPoints) {
    for (GameObject* root : roots) {
        // The problems found are collected independently, so one point can report several at once.
        for (const SellingPoint* p : root->getComponentsInChildren<SellingPoint>(true)) {
            const std::string where = p->gameObject().path();
            if (p->goodsType == ResourcesType::None) problems.push_back({where, "SellingPoint: goodsType is None"});
            if (p->numOfCustomer < 1) problems.push_back({where, "SellingPoint: numOfCustomer is below 1"});
            // exists() is tested first, so the template is only followed when there is one.
            if (!p->customer.exists() || p->customer->getComponent<Customer>() == nullptr)
                problems.push_back({where, "SellingPoint: customer is not an object with a Customer"});
            if (!p->firstQPoint.exists()) problems.push_back({where, "SellingPoint: firstQPoint is missing"});
        }
    }
}

} // namespace bw
