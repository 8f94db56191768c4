#pragma once
// The shop front of a factory: once anything can be sold it sends customers in from outside at random
// intervals, up to a maximum waiting, hands them to its one or two counters, and now and then sends a VIP to
// the VIP point, pausing the counters while the VIP is served.

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <cstdint>
#include <vector>

namespace bw::platform {
class GameObject;
class Transform;
} // namespace bw::platform

namespace bw {

class CustomerPoint;
class VIPPoint;

class BuyerZone final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    ObjectRef customerObj; // scene setting: the customer template
    std::int32_t maxCustomers = 10;
    float genInterval = 10.0f;
    platform::Handle<platform::Transform> PointA; // scene setting: the entrance of the shop floor
    platform::Handle<platform::Transform> PointB; // scene setting: the meeting point of the crowd
    std::vector<ObjectRef> customers;             // created and not yet called to a counter
    bool withFirstCustomer = false;               // scene setting
    ObjectRef firstCustomer;                      // scene setting
    float refreshTime = 1.0f;
    bool IsStraightLine = false; // scene setting
    platform::Handle<CustomerPoint> customerPoints_A;
    platform::Handle<CustomerPoint> customerPoints_B; // may be absent
    ObjectRef _VIPPoint;                              // scene setting: the object carrying the VIP point
    std::int32_t VIP_ShowCount = 0;
    std::int32_t Max_VIPShowUp = 2;
    std::int32_t VIP_appearTime = 150;
    bool isWaitingVIP = false;
    bool isReverse = false; // scene setting

    platform::Routine CheckBuyableCoro();
    bool CheckBuyable();
    void FirstCustomerMoveIn();
    platform::Routine GenCustomerCoro();
    void SetCustomer();
    CustomerPoint* GetCustomerPoint();
    void PrepareVip();
    void VIP_MoveIn();
    void VIP_Ready();
    void HideNormalCustomer();
    void ResumeNormalCustomer();
    void TakeVIP();
    void SkipVIP();
    void RVCompleted();
    void VIPOrderCompleted();

    void start() override;

private:
    VIPPoint* vipPoint() const;
};

} // namespace bw
