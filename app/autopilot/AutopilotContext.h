#pragma once

#include "app/Autopilot.h"
#include "core/GameTypes.h"
#include "platform/GameObject.h"
#include "platform/Handle.h"
#include "platform/World.h"

#include <glm/glm.hpp>

#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace bw {
class CollectedResources;
class CustomerPoint;
class SellingPoint;
class TruckControl;
class VIPPoint;
} // namespace bw

namespace bw::app {

constexpr float shunSeconds = 10.0f;       // a target found unreachable (or just visited) is left alone this long
constexpr float boostRetrySeconds = 30.0f; // real seconds before a boost is tried again
constexpr int workingPile = 8;             // a machine input is topped up to this many items (or its capacity)

// A goal picked: what to do, about which object, and where to stand.
struct Choice {
    AutopilotGoal goal = AutopilotGoal::None;
    platform::Handle<platform::GameObject> target;
    glm::vec3 spot{0.0f}; // where to stand (a trigger volume's centre, or beside a buy zone)
    // Fetching (take-products, pick-up-item): the kind fetched and how many of it to carry at most.
    ResourcesType kind = ResourcesType::None;
    int limit = 0;
};

// A kind some taker wants now: the open orders' remaining items, the free room of machine inputs, and the
// smallest input pile of it (the machine closest to running dry).
struct Want {
    ResourcesType kind = ResourcesType::None;
    int ordered = 0;
    int inputRoom = 0;
    int trucked = 0; // what the trucks at their bays still want
    int smallestPile = std::numeric_limits<int>::max();
};

// The priority list, first to last: the first rank whose family proposes something wins. A rank is one
// rule, so a goal may have more than one (the balloon's drops are picked up early, other loose items late).
// WaitNearBuyZone stays last (a test walks the ranks up to it).
enum class GoalRank {
    CollectMoney,
    PayBuyZone,
    MeetVip,
    MeetEngineer,
    CallBalloon,
    PickUpDrops,
    UnlockHelper,
    PaySecretary,
    VisitUpgradeSpot,
    VisitEquipment,
    KeepFetching,
    KeepLoadingTruck,
    ServeVip,
    ServeCounter,
    ServeSellingPoint,
    LoadTruck,
    FeedMachine,
    EmptyIntoTrash,
    Fetch,
    WaitNearBuyZone,
};

// What the planner remembers between decisions: the goal held, when it was adopted, and the targets left
// alone until a time.
struct AutopilotMemory {
    Choice current;
    double goalSince = 0.0;
    std::vector<std::pair<platform::Handle<platform::GameObject>, double>> shunned;
};

// What a goal family sees when asked: the scene (read only), the player's place and stack, the wallet, the
// clock and the settings. Besides its own state, a family may change only two things of the planner's:
// leave a target alone for a while, and drop the goal held (so the next pick counts as a new one).
class AutopilotContext {
public:
    AutopilotContext(const platform::World& world, AutopilotMemory& memory, glm::vec3 at,
                     const CollectedResources* stack, int money, bool hiresHelpers)
        : world(world), at(at), stack(stack), money(money), hiresHelpers(hiresHelpers), memory_(memory) {}

    const platform::World& world;
    const glm::vec3 at;                    // the player's position
    const CollectedResources* const stack; // the player's stack, or null
    const int money;                       // the wallet's money
    const bool hiresHelpers;               // hires at the secretary's desk and helper upgrades allowed

    double now() const { return world.time().time(); }
    const Choice& current() const { return memory_.current; }
    // Whether the current goal is `goal` about a target that still exists.
    bool isOn(AutopilotGoal goal) const { return memory_.current.goal == goal && memory_.current.target.exists(); }
    double goalSince() const { return memory_.goalSince; }
    bool isShunned(const platform::GameObject* go) const;

    void leaveAlone(const platform::Handle<platform::GameObject>& target, double untilGameSeconds);
    void dropGoal() { memory_.current = Choice{}; }

    // The nearest enabled, active and not shunned of `candidates` that `accept` takes, by straight-line
    // distance (ties: scene order).
    template <class T, class Pred> T* nearest(const std::vector<T*>& candidates, Pred accept) const {
        T* best = nullptr;
        float bestD = std::numeric_limits<float>::max();
        for (T* c : candidates) {
            if (!c->enabled() || !c->gameObject().activeInHierarchy() || isShunned(&c->gameObject())) continue;
            if (!accept(*c)) continue;
            const float d = flatDistance(c->transform().position(), at);
            if (d < bestD) {
                bestD = d;
                best = c;
            }
        }
        return best;
    }
    template <class T, class Pred> T* nearestOfType(Pred accept) const {
        return nearest(world.findObjectsOfType<T>(), accept);
    }

    // What is wanted now, by kind: only kinds a taker takes now are ever fetched, so the stack never fills
    // with items nobody takes.
    std::vector<Want> wants() const;

    // Whether the player's stack holds an item of `kind`, and how many: the stack's kinds are read once per
    // context, as the stack stays the same while the goal families are asked (none without a stack).
    bool carries(ResourcesType kind) const;
    int carriedCount(ResourcesType kind) const;

    static float flatDistance(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

private:
    const std::vector<ResourcesType>& carriedKinds() const;

    AutopilotMemory& memory_;
    mutable std::vector<ResourcesType> carriedKinds_; // the stack's items' kinds, bottom to top
    mutable bool carriedRead_ = false;
};

// A family of goals: the ranks of the priority list it answers, and its pick at each.
class GoalFamily {
public:
    virtual ~GoalFamily() = default;
    virtual std::span<const GoalRank> ranks() const = 0;
    // The family's pick at `rank`, or a choice of goal None when nothing of it applies now.
    virtual Choice propose(GoalRank rank, AutopilotContext& context) = 0;
};

// A choice of `goal` about `c`'s object, standing where it is; none when `c` is null.
template <class T> Choice choose(AutopilotGoal goal, const T* c) {
    Choice ch;
    if (c == nullptr) return ch;
    ch.goal = goal;
    ch.target = &c->gameObject();
    ch.spot = c->transform().position();
    return ch;
}

// Whether a rewarded video can be shown now (the ad flow exists and has one ready).
bool isVideoReady();
ResourcesType kindOf(const platform::Handle<platform::GameObject>& item);
bool carries(const CollectedResources& stack, ResourcesType kind);
int carriedCount(const CollectedResources& stack, ResourcesType kind);
bool hasRoom(const CollectedResources& stack);
// How many more of `kind` the counter's, the VIP's, the selling point's or the truck's open order takes.
int orderRoom(const CustomerPoint& cp, ResourcesType kind);
int vipRoom(const VIPPoint& vp, ResourcesType kind);
int sellingRoom(const SellingPoint& sp, ResourcesType kind);
int truckRoom(const TruckControl& t, ResourcesType kind);

} // namespace bw::app
