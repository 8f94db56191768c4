/*
 * Runs a counter as a loop of NextCustomer, an order, deliveries and payAndMoveOn, which calls
 * NextCustomer again. In crowd mode each call starts a GetCustomer routine that searches the buyer
 * zone; in straight-line mode one endless CustomerLineControl routine works through customerLine,
 * and NextCustomer only releases the queue for it. The order and the goods received are kept in
 * the point's fields, on which the orderCounter functions work. Deliveries from the player and
 * from workers meet in CheckResources, and CheckFull decides whether the sale is closed. Customer
 * status is the shared signal: a customer must be Ready before it is called or moved up.
 */
#include "sales/CustomerPoint.h"

#include "ads/AdsManager.h"
#include "core/GameManager.h"
#include "core/MoneyZone.h"
#include "platform/Collider.h"
#include "platform/MathUtil.h"
#include "platform/Reflection.h"
#include "platform/Rigidbody.h"
#include "platform/SceneRules.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "player/Player.h"
#include "sales/BuyerZone.h"
#include "sales/Customer.h"
#include "sales/CustomerOrder.h"
#include "sales/OrderBubble.h"
#include "sales/OrderCounter.h"
#include "sales/SalesLayout.h"

#include <algorithm>
#include <string>

namespace bw {

using platform::GameObject;
using platform::Routine;

namespace {

constexpr glm::vec3 doubleIncomeEffectOffset{0.0f, 2.0f, -2.0f};
constexpr float adsCheckDelaySeconds = 1.0f;
constexpr float callRetrySeconds = 1.0f;
constexpr float queuePassSeconds = 1.0f;
constexpr int tutorialFactoryIndex = 1;

// Gives null both for a handle whose object is gone and for an object without a Customer, so
// callers need a single check.
Customer* customerOf(const CustomerPoint::ObjectRef& ref) {
    GameObject* go = ref.get();
    return go != nullptr ? go->getComponent<Customer>() : nullptr;
}

using orderBubble::count;
using orderBubble::setShown;

} // namespace

void CustomerPoint::start() {
    if (GameObject* go = world().findWithTag(tags::Player)) player = go->getComponent<Player>();
    if (GameObject* go = world().findWithTag(tags::GameManager)) gameManager = go->getComponent<GameManager>();
    buyerZoneParent = getComponentInParent<BuyerZone>();
    // The zone's setting replaces the point's own isStriaghtLine; without a zone the field keeps
    // its value.
    if (BuyerZone* zone = buyerZoneParent.get()) isStriaghtLine = zone->IsStraightLine;
    // The queue routine is started once and never ends, while crowd mode needs a fresh
    // NextCustomer call after each sale.
    if (isStriaghtLine)
        startRoutine(CustomerLineControl());
    else
        NextCustomer();
}

// Closes the counter to the player first: bodyStays ignores the player while isAvailable is false.
void CustomerPoint::NextCustomer() {
    isAvailable = false;
    if (isStriaghtLine) {
        for (const ObjectRef& ref : customerLine) {
            Customer* c = customerOf(ref);
            // A customer still Entering keeps its walk. The others stop where they stand and
            // become Ready, so the next pass of CustomerLineControl can call the new head and move
            // the rest up.
            if (c == nullptr || c->customerStatus == CustomerStatus::Entering) continue;
            c->stopWalks();
            c->customerStatus = CustomerStatus::Ready;
        }
        return;
    }
    // The integer range leaves out its upper bound, so the offset is -1 to 4: with the default
    // orderTime of 5 the delay is 4 to 9 seconds, before the first search's own wait.
    startRoutine(GetCustomer(static_cast<float>(orderTime + random().range(-1, 5))));
}

Routine CustomerPoint::GetCustomer(float delayTime) {
    co_await platform::seconds(delayTime);
    GameObject* chosen = nullptr;
    // Waits before each search, the first included, so a call takes at least callRetrySeconds
    // longer than delayTime. The search repeats for as long as no customer is Ready, and
    // currentCustomer stays empty meanwhile.
    do {
        co_await platform::seconds(callRetrySeconds);
        BuyerZone* zone = buyerZoneParent.get();
        chosen = zone != nullptr ? GetClosestCustomer(zone->customers, transform()) : nullptr;
        currentCustomer = chosen;
    } while (chosen == nullptr);
    // No null check is needed: GetClosestCustomer returns only objects that carry a Customer.
    Customer* c = chosen->getComponent<Customer>();
    // Set with no co_await since the search, so that another search cannot pick the same customer:
    // GetClosestCustomer accepts only Ready ones.
    c->customerStatus = CustomerStatus::Taking;
    const glm::vec3 counter = firstQPoint.exists() ? firstQPoint->transform().position() : transform().position();
    c->startRoutine(c->AssignToCustomerPointCoro(counter, this));
    if (BuyerZone* zone = buyerZoneParent.get()) std::erase(zone->customers, ObjectRef(chosen));
}

// Compares squared distances, which rank the same as real ones without a square root. On a tie the
// earlier entry wins: squared distances 9, 4, 4 give the second. Returns null when nobody is
// Ready.
GameObject* CustomerPoint::GetClosestCustomer(const std::vector<ObjectRef>& enemies,
                                              const platform::Transform& fromThis) const {
    GameObject* best = nullptr;
    float bestDistance = 0.0f;
    const glm::vec3 from = fromThis.position();
    for (const ObjectRef& ref : enemies) {
        Customer* c = customerOf(ref);
        if (c == nullptr || c->customerStatus != CustomerStatus::Ready) continue;
        const glm::vec3 d = c->transform().position() - from;
        const float distance = glm::dot(d, d);
        // The null test lets the first candidate in; bestDistance starts at 0, which no distance
        // could beat.
        if (best == nullptr || distance < bestDistance) {
            best = &c->gameObject();
            bestDistance = distance;
        }
    }
    return best;
}

Routine CustomerPoint::CustomerLineControl() {
    while (true) {
        // Dead entries go first, so that the front and the indexes used below stand for customers
        // that still exist.
        std::erase_if(customerLine, [](const ObjectRef& ref) { return !ref.exists(); });
        if (!customerLine.empty()) {
            // Calling the head takes two passes: one makes it currentCustomer and takes it out of
            // the zone's crowd, a later one sends it to the counter once it is Ready. Setting
            // Taking then keeps further passes from starting the same walk again.
            if (!currentCustomer.exists()) {
                currentCustomer = customerLine.front();
                if (BuyerZone* zone = buyerZoneParent.get()) std::erase(zone->customers, currentCustomer);
            } else if (Customer* c = customerOf(currentCustomer);
                       c != nullptr && c->customerStatus == CustomerStatus::Ready) {
                c->customerStatus = CustomerStatus::Taking;
                c->startRoutine(c->AssignToCustomerPointCoro(
                    firstQPoint.exists() ? firstQPoint->transform().position() : transform().position(), this));
            }
            const bool reverse = buyerZoneParent.exists() && buyerZoneParent->isReverse;
            const glm::vec3 head = firstQPoint.exists() ? firstQPoint->transform().position() : transform().position();
            // Index 0 is the head, so places behind it start at 1. With three in line last is 2,
            // unless queueLinedUpMax is smaller; with one in line it is 0 and the loop does not
            // run.
            const int last = std::min(queueLinedUpMax, count(customerLine) - 1);
            for (int i = 1; i <= last; ++i) {
                Customer* c = customerOf(customerLine[static_cast<std::size_t>(i)]);
                if (c == nullptr || c->customerStatus != CustomerStatus::Ready) continue;
                // The place follows from the index alone, so once the served head is erased
                // everyone's target moves one place forward.
                c->startRoutine(c->LineUpCoro(queuePosition(head, i, reverse)));
            }
        }
        co_await platform::seconds(queuePassSeconds);
    }
}

// Joins the back of the line, so service follows the order of arrival. An object without a
// Customer is ignored.
void CustomerPoint::ReceiveCustomers(ObjectRef newCustomer, glm::vec3 _doorPos) {
    Customer* c = customerOf(newCustomer);
    if (c == nullptr) return;
    customerLine.push_back(newCustomer);
    c->doorPos = _doorPos;
}

void CustomerPoint::ResetOrder() {
    CustomerOrder order;
    // When nothing is sellable drawOrder returns false, and the point's order fields stay as they
    // were.
    if (drawOrder(sellableProductKinds(world()), maxProductNum, random(), order)) orderCounter::take(*this, order);
}

void CustomerPoint::CustomerReady() {
    ResetOrder();
}

void CustomerPoint::SetGraphic() {
    orderCounter::showOrder(*this, !isWaitingVIP);
}

void CustomerPoint::onTriggerStay(platform::Collider& other) {
    bodyStays(other.bodyObject());
}

// Runs on every physics step the player stands in the volume, so these tests hold back deliveries
// between customers, during a VIP wait and within the pause set by Block.
void CustomerPoint::bodyStays(const GameObject& body) {
    if (isWaitingVIP || blocking || !isAvailable || !body.compareTag(tags::Player)) return;
    CheckResources(true, ObjectRef{});
}

// Tests only blocking; isAvailable and isWaitingVIP are checked on the player's path alone.
void CustomerPoint::CheckResourcesFromWorker(ObjectRef worker) {
    if (!blocking) CheckResources(false, worker);
}

bool CustomerPoint::CheckIfOrderStillValid(ResourcesType checkType) {
    // Filled by position, so the values must follow the member order of CustomerOrder. With caps 2
    // and 1 and two first items received, the first kind is refused while the second is still
    // wanted.
    const CustomerOrder order{firstType, secondType, firstInputCap, secondInputCap, isOnly1Product};
    return slotFor(order, checkType, count(firstMats), count(seconMats)) != OrderSlot::None;
}

void CustomerPoint::CheckResources(bool fromPlayer, ObjectRef worker) {
    CollectedResources* carrier = nullptr;
    if (fromPlayer) {
        if (Player* p = player.get()) carrier = p->collectedResources.get();
    } else if (GameObject* w = worker.get()) {
        carrier = w->getComponent<CollectedResources>();
        // A worker may carry its goods component on a child object, so the worker itself is tried
        // first and then its children.
        if (carrier == nullptr) carrier = w->getComponentInChildren<CollectedResources>();
    }
    GameObject* customer = currentCustomer.get();
    if (carrier != nullptr && customer != nullptr) orderCounter::receiveOne(*this, *carrier, *customer, fromPlayer);
}

glm::vec3 CustomerPoint::GetPosition() {
    return orderCounter::nextItemPosition(*this);
}

Routine CustomerPoint::ResourcesMoveCorotine(float speed, ObjectRef _resource, glm::vec3 targetPos, int num) {
    return orderCounter::moveIn(*this, _resource, targetPos, speed, num);
}

void CustomerPoint::CheckFull() {
    // The pause begins before the order is advanced, so it also applies when this item closes the
    // sale.
    if (withInterval) Block();
    if (orderCounter::advance(*this)) payAndMoveOn();
}

void CustomerPoint::payAndMoveOn() {
    setShown(SingleProBubble, false);
    if (Customer* c = customerOf(currentCustomer)) {
        c->customerStatus = CustomerStatus::Done;
        c->startRoutine(c->FakeMovingCoro());
    }
    // Must be cleared here: the served customer still exists while it walks off, and
    // CustomerLineControl takes a new head only when currentCustomer is gone.
    currentCustomer = ObjectRef{};
    // Must come before NextCustomer, which would otherwise stop the walk of the customer just
    // served and make it Ready again.
    if (isStriaghtLine && !customerLine.empty()) customerLine.erase(customerLine.begin());
    if (isDoubleIncome) {
        if (GameObject* effect = doubleIncomeEffect.get())
            world().instantiate(*effect, transform().position() + doubleIncomeEffectOffset, platform::quatIdentity);
    }
    if (GameObject* pile = MoneyZone.get()) {
        // The bw:: prefix is needed because the member MoneyZone hides the class of that name
        // here.
        if (auto* money = pile->getComponent<bw::MoneyZone>()) money->AddMoney(0, true, isDoubleIncome);
    }
    NextCustomer();
    // invoke names the method by a string that matches its r.op entry below, so a rename has to
    // change both. The same holds for Unblock.
    if (world().activeSceneBuildIndex() != tutorialFactoryIndex) invoke("CheckIfShowAds", adsCheckDelaySeconds);
}

void CustomerPoint::hideOrderBubble() {
    setShown(isOnly1Product ? SingleProBubble : DoubleProBubble, false);
}

void CustomerPoint::showOrderBubble() {
    setShown(isOnly1Product ? SingleProBubble : DoubleProBubble, true);
}

void CustomerPoint::CheckIfShowAds() {
    if (AdsManager* ads = AdsManager::instance.get()) ads->CheckIfShowISInterval();
}

// Refuses player and workers alike until Unblock runs, 0.05 seconds later with the default
// interval.
void CustomerPoint::Block() {
    blocking = true;
    invoke("Unblock", interval);
}

void CustomerPoint::Unblock() {
    blocking = false;
}

void CustomerPoint::WaitVIP() {
    isWaitingVIP = true;
    // With no open order there is no bubble to hide; SetGraphic passes on isWaitingVIP for an
    // order drawn during the wait.
    if (isAvailable) hideOrderBubble();
}

void CustomerPoint::FinishWaitVIP() {
    isWaitingVIP = false;
    if (isAvailable) showOrderBubble();
}

// player, gameManager and buyerZoneParent are not registered, as start looks them up.
BW_REGISTER_COMPONENT(CustomerPoint) {
    r.field("firstType", &CustomerPoint::firstType);
    r.field("secondType", &CustomerPoint::secondType);
    r.field("isOnly1Product", &CustomerPoint::isOnly1Product);
    r.field("firstInputCap", &CustomerPoint::firstInputCap);
    r.field("secondInputCap", &CustomerPoint::secondInputCap);
    r.field("isAvailable", &CustomerPoint::isAvailable);
    r.field("objectMoveSpeed", &CustomerPoint::objectMoveSpeed);
    r.field("maxProductNum", &CustomerPoint::maxProductNum);
    r.field("orderTime", &CustomerPoint::orderTime);
    r.field("currentCustomer", &CustomerPoint::currentCustomer);
    r.field("isFastStacking", &CustomerPoint::isFastStacking);
    r.field("withInterval", &CustomerPoint::withInterval);
    r.field("interval", &CustomerPoint::interval);
    r.field("blocking", &CustomerPoint::blocking);
    r.field("firstQPoint", &CustomerPoint::firstQPoint);
    r.field("MoneyZone", &CustomerPoint::MoneyZone);
    r.field("SingleProBubble", &CustomerPoint::SingleProBubble);
    r.field("SingleProBubbleText", &CustomerPoint::SingleProBubbleText);
    r.field("DoubleProBubble", &CustomerPoint::DoubleProBubble);
    r.field("DoubleProBubble_Text_1", &CustomerPoint::DoubleProBubble_Text_1);
    r.field("DoubleProBubble_Text_2", &CustomerPoint::DoubleProBubble_Text_2);
    r.field("SingleProBubble_firstSprite", &CustomerPoint::SingleProBubble_firstSprite);
    r.field("DoubleProBubble_firstSprite", &CustomerPoint::DoubleProBubble_firstSprite);
    r.field("DoubleProBubble_secondSprite", &CustomerPoint::DoubleProBubble_secondSprite);
    r.field("isStriaghtLine", &CustomerPoint::isStriaghtLine);
    r.field("currentStackNum", &CustomerPoint::currentStackNum);
    r.field("customerLine", &CustomerPoint::customerLine);
    r.field("isDoubleIncome", &CustomerPoint::isDoubleIncome);
    r.field("doubleIncomeEffect", &CustomerPoint::doubleIncomeEffect);
    r.field("isWaitingVIP", &CustomerPoint::isWaitingVIP);
    r.op("NextCustomer", &CustomerPoint::NextCustomer);
    r.op("ReceiveCustomers", &CustomerPoint::ReceiveCustomers);
    r.op("ResetOrder", &CustomerPoint::ResetOrder);
    r.op("CustomerReady", &CustomerPoint::CustomerReady);
    r.op("SetGraphic", &CustomerPoint::SetGraphic);
    r.op("CheckResourcesFromWorker", &CustomerPoint::CheckResourcesFromWorker);
    r.op("CheckIfOrderStillValid", &CustomerPoint::CheckIfOrderStillValid);
    r.op("CheckResources", &CustomerPoint::CheckResources);
    r.op("CheckFull", &CustomerPoint::CheckFull);
    r.op("CheckIfShowAds", &CustomerPoint::CheckIfShowAds);
    r.op("Block", &CustomerPoint::Block);
    r.op("Unblock", &CustomerPoint::Unblock);
    r.op("WaitVIP", &CustomerPoint::WaitVIP);
    r.op("FinishWaitVIP", &CustomerPoint::FinishWaitVIP);
}

// A counter belongs to a buyer zone among its parents, has the spot where the served customer stands and a
// money pile for its sales, and orders of at least one item.
BW_SCENE_RULE(customerPoints) {
    for (GameObject* root : roots) {
        for (const CustomerPoint* p : root->getComponentsInChildren<CustomerPoint>(true)) {
            const std::string where = p->gameObject().path();
            // Without a zone GetCustomer would go on searching without ever finding anyone.
            if (p->getComponentInParent<BuyerZone>() == nullptr)
                problems.push_back({where, "CustomerPoint: no BuyerZone among its parents"});
            // Reported although the walks fall back to the counter's own position when it is
            // missing.
            if (!p->firstQPoint.exists()) problems.push_back({where, "CustomerPoint: firstQPoint is missing"});
            if (!p->MoneyZone.exists()) problems.push_back({where, "CustomerPoint: MoneyZone is missing"});
            // A one-kind order asks for maxProductNum minus a draw from 0 up to but not including
            // it: 5 gives 5 - 4 = 1 to 5 - 0 = 5.
            if (p->maxProductNum < 1) problems.push_back({where, "CustomerPoint: maxProductNum is below 1"});
        }
    }
}

} // namespace bw
