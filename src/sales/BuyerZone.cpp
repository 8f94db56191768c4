/*
 * Runs the customer traffic of a shop. start launches a poll that waits for something sellable,
 * then lets in the optional first customer, starts the endless creation loop and schedules the
 * VIP. A VIP visit sets isWaitingVIP, which halts creation until SkipVIP or VIPOrderCompleted
 * clears it; the counters are paused separately by VIP_Ready and resumed after a delay. Customers
 * walk in through routines started on the customers themselves.
 */
#include "sales/BuyerZone.h"

#include "ads/AdsManager.h"
#include "core/GameManager.h"
#include "platform/MathUtil.h"
#include "platform/Reflection.h"
#include "platform/SceneRules.h"
#include "platform/World.h"
#include "sales/Customer.h"
#include "sales/CustomerOrder.h"
#include "sales/CustomerPoint.h"
#include "sales/VIPPoint.h"

#include <algorithm>

namespace bw {

using platform::GameObject;
using platform::Routine;

namespace {

constexpr float firstCustomerRefreshSeconds = 0.1f;
constexpr float normalRefreshSeconds = 1.0f;
constexpr float outsideDistance = 10.0f;
constexpr float vipRetrySeconds = 20.0f;
constexpr float resumeDelaySeconds = 2.0f;
constexpr int tutorialFactoryIndex = 1;
constexpr int secondFactoryIndex = 2;

} // namespace

void BuyerZone::start() {
    // A shop with a first customer polls every 0.1 seconds instead of every second, so that
    // customer appears almost at once.
    refreshTime = withFirstCustomer ? firstCustomerRefreshSeconds : normalRefreshSeconds;
    customers.clear();
    startRoutine(CheckBuyableCoro());
}

Routine BuyerZone::CheckBuyableCoro() {
    while (true) {
        // The test comes before the wait, so the shop opens one refresh interval after the goods
        // were seen.
        const bool buyable = CheckBuyable();
        co_await platform::seconds(refreshTime);
        if (!buyable) continue;
        if (withFirstCustomer) FirstCustomerMoveIn();
        startRoutine(GenCustomerCoro());
        // The scene with build index 1 gets no VIP visits from here.
        if (world().activeSceneBuildIndex() != tutorialFactoryIndex) PrepareVip();
        co_return;
    }
}

bool BuyerZone::CheckBuyable() {
    return !sellableProductKinds(world()).empty();
}

// Brings in the customer already placed in the scene instead of creating one. The flag and the
// refresh time are reset even if that object is missing or has no Customer, so the step is not
// repeated.
void BuyerZone::FirstCustomerMoveIn() {
    GameObject* first = firstCustomer.get();
    Customer* c = first != nullptr ? first->getComponent<Customer>() : nullptr;
    const glm::vec3 a = PointA.exists() ? PointA->position() : glm::vec3{0.0f};
    const glm::vec3 b = PointB.exists() ? PointB->position() : glm::vec3{0.0f};
    if (c != nullptr) {
        first->setActive(true);
        first->transform().setPosition(a + glm::vec3{0.0f, 0.0f, 1.0f});
        customers.push_back(firstCustomer);
        const float u = random().range(-2.0f, 2.0f);
        const float v = random().range(-4.0f, 4.0f);
        c->startRoutine(c->EnterFactoryCoroFirst(a, b + glm::vec3{-v, 0.0f, -u}, IsStraightLine));
        if (IsStraightLine) {
            // Only straight-line shops hand the customer to a counter here; otherwise the customer
            // walks on to the meeting point.
            if (CustomerPoint* point = GetCustomerPoint()) point->ReceiveCustomers(firstCustomer, a);
        }
    }
    withFirstCustomer = false;
    refreshTime = normalRefreshSeconds;
}

Routine BuyerZone::GenCustomerCoro() {
    while (true) {
        // Handles of destroyed customers would otherwise keep counting towards maxCustomers and
        // block new ones.
        std::erase_if(customers, [](const ObjectRef& ref) { return !ref.exists(); });
        // During a VIP visit the loop keeps ticking without creating anyone, so it needs no
        // restart afterwards.
        if (!isWaitingVIP && static_cast<int>(customers.size()) < maxCustomers) SetCustomer();
        // With the default genInterval of 10 the pause lies between 5 and 15 seconds.
        co_await platform::seconds(random().range(0.5f * genInterval, 1.5f * genInterval));
    }
}

// Creates one customer from the template outside the entrance, records it and sends it in. Without
// a template, or without a Customer on the copy, nothing is recorded.
void BuyerZone::SetCustomer() {
    const GameObject* original = customerObj.get();
    if (original == nullptr) return;
    const glm::quat facing = isReverse ? platform::quatFromEuler({0.0f, 180.0f, 0.0f}) : platform::quatIdentity;
    const glm::vec3 d = isReverse ? glm::vec3{0.0f, 0.0f, 1.0f} : glm::vec3{0.0f, 0.0f, -1.0f};
    const glm::vec3 a = PointA.exists() ? PointA->position() : glm::vec3{0.0f};
    const glm::vec3 b = PointB.exists() ? PointB->position() : glm::vec3{0.0f};
    const float w = random().range(-3.0f, 3.0f);
    // d points away from the shop: with the entrance at z 0 and no reversal the customer appears
    // at z -10, shifted sideways by up to 3.
    GameObject* made = world().instantiate(*original, a + outsideDistance * d + glm::vec3{-w, 0.0f, 0.0f}, facing);
    Customer* c = made != nullptr ? made->getComponent<Customer>() : nullptr;
    if (c == nullptr) return;
    const ObjectRef ref(made);
    customers.push_back(ref);

    const glm::vec3 e = -d;
    const float u = random().range(-2.0f, 2.0f);
    const float v = random().range(-4.0f, 4.0f);
    const glm::vec3 meeting = b + e * u + glm::vec3{-v, 0.0f, 0.0f};
    // Has to be set before the walk starts, because the routine reads it to choose the final
    // facing.
    c->isReverse = isReverse;

    glm::vec3 entrance = a;
    if (IsStraightLine) {
        const float x = random().range(0.0f, 3.0f);
        const float y = random().range(-2.0f, 2.0f);
        // The walk target is scattered by up to 2 sideways and 3 in depth so that customers don't
        // arrive on one spot. The counter still receives the exact entrance.
        entrance = a + glm::vec3{-y, 0.0f, x};
        if (CustomerPoint* point = GetCustomerPoint()) point->ReceiveCustomers(ref, a);
    }
    c->startRoutine(c->EnterFactoryCoro(entrance, meeting, IsStraightLine));
}

// Picks the counter with the shorter line and draws at random on a tie. With one counter missing
// the other is used; with both missing the result is null, which callers must check.
CustomerPoint* BuyerZone::GetCustomerPoint() {
    CustomerPoint* a = customerPoints_A.get();
    CustomerPoint* b = customerPoints_B.get();
    if (b == nullptr) return a;
    if (a == nullptr) return b;
    if (a->customerLine.size() != b->customerLine.size())
        return a->customerLine.size() < b->customerLine.size() ? a : b;
    return random().value() > 0.5f ? a : b;
}

void BuyerZone::PrepareVip() {
    if (VIP_ShowCount >= Max_VIPShowUp) return;
    // With the default of 150 the visit comes 150 to 225 seconds from now.
    invoke("VIP_MoveIn", static_cast<float>(VIP_appearTime + random().range(0, VIP_appearTime / 2)));
}

void BuyerZone::VIP_MoveIn() {
    AdsManager* ads = AdsManager::instance.get();
    if (ads == nullptr) return;
    if (!ads->IfRVReady()) {
        // An attempt without a ready ad is repeated after 20 seconds and does not use up one of
        // the allowed visits.
        invoke("VIP_MoveIn", vipRetrySeconds);
        return;
    }
    // Without a VIP point nobody could end the visit: the shop would stop creating customers for good.
    VIPPoint* point = vipPoint();
    if (point == nullptr) return;
    // Counted only once the visit is certain to happen, since PrepareVip compares this number with
    // the maximum.
    VIP_ShowCount += 1;
    point->gameObject().setActive(true);
    // The count is already raised, so below 2 means the first visit. The scene with build index 2
    // never zooms.
    const bool withZoom = VIP_ShowCount < 2 && world().activeSceneBuildIndex() != secondFactoryIndex;
    const glm::vec3 door = PointA.exists() ? PointA->position() : glm::vec3{0.0f};
    point->SetVIP(door, withZoom);
    isWaitingVIP = true;
}

void BuyerZone::VIP_Ready() {
    HideNormalCustomer();
}

// Either counter may be absent, so each is paused on its own.
void BuyerZone::HideNormalCustomer() {
    if (CustomerPoint* a = customerPoints_A.get()) a->WaitVIP();
    if (CustomerPoint* b = customerPoints_B.get()) b->WaitVIP();
}

void BuyerZone::ResumeNormalCustomer() {
    if (CustomerPoint* a = customerPoints_A.get()) a->FinishWaitVIP();
    if (CustomerPoint* b = customerPoints_B.get()) b->FinishWaitVIP();
}

// With an ad ready the visit stays open and RVCompleted places the order later. Without one the
// visit ends as a skip and the VIP menu is closed too.
void BuyerZone::TakeVIP() {
    AdsManager* ads = AdsManager::instance.get();
    if (ads != nullptr && ads->IfRVReady()) {
        ads->ShowRV(RVType::VIPCustomer);
        return;
    }
    SkipVIP();
    if (GameObject* go = world().findWithTag(tags::GameManager)) {
        if (GameManager* flow = go->getComponent<GameManager>()) flow->CloseVIPMenu();
    }
}

// Creation may go on at once, but the counters resume 2 seconds later. The next visit is scheduled
// here, subject to the maximum: with the default of 2, skipping the second visit schedules no
// more.
void BuyerZone::SkipVIP() {
    isWaitingVIP = false;
    if (VIPPoint* point = vipPoint()) point->VIP_Skipped();
    invoke("ResumeNormalCustomer", resumeDelaySeconds);
    PrepareVip();
}

void BuyerZone::RVCompleted() {
    if (VIPPoint* point = vipPoint()) point->SetOrder();
}

// Lifts the creation stop at once and the counters' pause after the same delay as a skip.
void BuyerZone::VIPOrderCompleted() {
    isWaitingVIP = false;
    invoke("ResumeNormalCustomer", resumeDelaySeconds);
}

// Looks the component up on each call; null covers both a missing object and one without a
// VIPPoint.
VIPPoint* BuyerZone::vipPoint() const {
    const GameObject* go = _VIPPoint.get();
    return go != nullptr ? go->getComponent<VIPPoint>() : nullptr;
}

// The names passed to invoke, VIP_MoveIn and ResumeNormalCustomer, match ops registered here, so a
// rename has to cover both places.
BW_REGISTER_COMPONENT(BuyerZone) {
    r.field("customerObj", &BuyerZone::customerObj);
    r.field("maxCustomers", &BuyerZone::maxCustomers);
    r.field("genInterval", &BuyerZone::genInterval);
    r.field("PointA", &BuyerZone::PointA);
    r.field("PointB", &BuyerZone::PointB);
    r.field("customers", &BuyerZone::customers);
    r.field("withFirstCustomer", &BuyerZone::withFirstCustomer);
    r.field("firstCustomer", &BuyerZone::firstCustomer);
    r.field("refreshTime", &BuyerZone::refreshTime);
    r.field("IsStraightLine", &BuyerZone::IsStraightLine);
    r.field("customerPoints_A", &BuyerZone::customerPoints_A);
    r.field("customerPoints_B", &BuyerZone::customerPoints_B);
    r.field("_VIPPoint", &BuyerZone::_VIPPoint);
    r.field("VIP_ShowCount", &BuyerZone::VIP_ShowCount);
    r.field("Max_VIPShowUp", &BuyerZone::Max_VIPShowUp);
    r.field("VIP_appearTime", &BuyerZone::VIP_appearTime);
    r.field("isWaitingVIP", &BuyerZone::isWaitingVIP);
    r.field("isReverse", &BuyerZone::isReverse);
    r.op("CheckBuyable", &BuyerZone::CheckBuyable);
    r.op("FirstCustomerMoveIn", &BuyerZone::FirstCustomerMoveIn);
    r.op("SetCustomer", &BuyerZone::SetCustomer);
    r.op("PrepareVip", &BuyerZone::PrepareVip);
    r.op("VIP_MoveIn", &BuyerZone::VIP_MoveIn);
    r.op("VIP_Ready", &BuyerZone::VIP_Ready);
    r.op("HideNormalCustomer", &BuyerZone::HideNormalCustomer);
    r.op("ResumeNormalCustomer", &BuyerZone::ResumeNormalCustomer);
    r.op("TakeVIP", &BuyerZone::TakeVIP);
    r.op("SkipVIP", &BuyerZone::SkipVIP);
    r.op("RVCompleted", &BuyerZone::RVCompleted);
    r.op("VIPOrderCompleted", &BuyerZone::VIPOrderCompleted);
}

// A buyer zone needs counter A, a customer template, its entrance, and the meeting point where customers
// gather (crowd) or where the first customer heads; a first customer must be a customer.
BW_SCENE_RULE(buyerZones) {
    for (GameObject* root : roots) {
        for (const BuyerZone* z : root->getComponentsInChildren<BuyerZone>(true)) {
            const std::string where = z->gameObject().path();
            // Only counter A is demanded, as GetCustomerPoint and the pause methods cope without
            // B.
            if (!z->customerPoints_A.exists()) problems.push_back({where, "BuyerZone: customerPoints_A is missing"});
            if (!z->customerObj.exists() || z->customerObj->getComponent<Customer>() == nullptr)
                problems.push_back({where, "BuyerZone: customerObj is not an object with a Customer"});
            if (!z->PointA.exists()) problems.push_back({where, "BuyerZone: PointA is missing"});
            // A straight-line shop without a first customer never sends anyone to the meeting
            // point, so it may leave PointB out.
            if (!z->PointB.exists() && (!z->IsStraightLine || z->withFirstCustomer))
                problems.push_back({where, "BuyerZone: PointB is missing"});
            if (z->withFirstCustomer &&
                (!z->firstCustomer.exists() || z->firstCustomer->getComponent<Customer>() == nullptr))
                problems.push_back({where, "BuyerZone: firstCustomer is not an object with a Customer"});
        }
    }
}

} // namespace bw
