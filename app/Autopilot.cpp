#include "app/Autopilot.h"

#include "ads/AdsManager.h"
#include "ads/RVUnlockHelper.h"
#include "ads/TimedMehanicManager.h"
#include "core/BuyZone.h"
#include "core/DataManager.h"
#include "core/GameManager.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"
#include "core/MoneyZone.h"
#include "helpers/EngineerAI.h"
#include "helpers/Trash.h"
#include "helpers/WorkerAI.h"
#include "platform/AdService.h"
#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/Collider.h"
#include "platform/MathUtil.h"
#include "platform/NavMeshSystem.h"
#include "platform/UiRect.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "player/EquipmentControl.h"
#include "player/Player.h"
#include "player/ResourcesItem.h"
#include "production/FinishProduct.h"
#include "production/Receiver.h"
#include "sales/CustomerPoint.h"
#include "sales/SellingPoint.h"
#include "sales/TruckControl.h"
#include "sales/VIPPoint.h"
#include "upgrades/Secretary.h"
#include "upgrades/UpgradeChecker.h"
#include "upgrades/UpgradeMenu.h"
#ifdef BW_HAS_RENDER
#include "render/AdOverlay.h"
#include "render/UiDrawList.h"
#include "render/UiLayer.h"
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <vector>

namespace bw::app {

namespace {

using platform::GameObject;
using platform::Handle;

constexpr int decideEveryFrames = 6;   // goals are re-chosen ten times a second
constexpr float arriveMeters = 0.35f;  // standing this close to a goal's spot counts as there
constexpr float leaveMeters = 0.8f;    // pushed farther than this off the spot, it walks back
constexpr float cornerMeters = 0.3f;   // a path corner this close is passed
constexpr float slowDownMeters = 1.0f; // the stick eases off over the last metre
constexpr float minDeflection = 0.35f; // well above the player's dead zone
constexpr float replanSeconds = 1.0f;  // a walking path is planned again this often
constexpr float stuckSeconds = 2.0f;   // walking this long without getting 0.3 m nearer is stuck
constexpr float stuckProgressMeters = 0.3f;
constexpr float nudgeSeconds = 0.5f;          // a stuck walk sidesteps this long
constexpr float shunSeconds = 10.0f;          // a target found unreachable is left alone this long
constexpr float fetchCommitSeconds = 15.0f;   // a fetch under way is kept at most this long
constexpr float buttonCooldownSeconds = 0.5f; // real seconds between two presses
constexpr float boostRetrySeconds = 30.0f;    // real seconds before a boost is tried again
constexpr float waitBesideMeters = 2.0f;      // waiting for money, it stands this far from the buy zone
constexpr float dropPickUpSeconds = 30.0f;    // after calling the balloon, its dropped items come first this long
constexpr float helperSpotTrySeconds = 3.0f;  // standing this long in the helper spot without a reward is a failed try
constexpr int progressBarWidth = 10;
constexpr int workingPile = 8;             // a machine input is topped up to this many items (or its capacity)
constexpr float handOverSeconds = 5.0f;    // after a person lets go of the stick, the autopilot waits this long
constexpr int upgradeLevelsWanted = 3;     // upgrades bought up to this level, no further
constexpr float upgradeShareOfZone = 0.5f; // an upgrade costs at most this share of the next buy zone
constexpr int feedTurnsBeforeHold = 4;     // turns between machine inputs before the one walked to is held

// Screen buttons that move the game on; menus that spend money or start videos are left alone, except the
// VIP's, the engineer's and the money briefcase's offers: taken while a video is ready, skipped otherwise.
constexpr std::array<const char*, 8> pressableOperations = {"GoNextLevel",  "FreeBonusPicked", "BonusFinish",
                                                            "NextLevel",    "HideWellDone",    "CloseUpgradeMenu",
                                                            "CloseVIPMenu", "SkipRV"};
// The equipment panel is an offer too: its video is taken while one is ready, else it is closed (unless the
// piece is bought).
constexpr std::array<const char*, 4> takeOfferOperations = {"BtnTakeVip", "BtnTakeMSU", "BtnTakeRVMoney",
                                                            "BtnRvPressed"};
constexpr std::array<const char*, 4> skipOfferOperations = {"BtnSkipVip", "BtnSkipMSU", "BtnSkipRVMoney",
                                                            "BtnClosePressed"};
// Boosts offered by a button of their own, tapped while a video is ready (double pay only ever helps), at
// most once per boostRetrySeconds: a video may fail and leave the button up.
constexpr std::array<const char*, 1> boostOperations = {"RVDoubleIncomeTapped"};

// Whether a rewarded video can be shown now (the ad flow exists and has one ready).
bool isVideoReady() {
    AdsManager* ads = AdsManager::instance.get();
    return ads != nullptr && ads->IfRVReady();
}

float flatDistance(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

ResourcesType kindOf(const Handle<GameObject>& item) {
    const GameObject* go = item.get();
    const ResourcesItem* r = go != nullptr ? go->getComponent<ResourcesItem>() : nullptr;
    return r != nullptr ? r->resourcesType : ResourcesType::None;
}

bool carries(const CollectedResources& stack, ResourcesType kind) {
    if (kind == ResourcesType::None) return false;
    return std::any_of(stack.collectedResources.begin(), stack.collectedResources.end(),
                       [kind](const Handle<GameObject>& h) { return kindOf(h) == kind; });
}

int carriedCount(const CollectedResources& stack, ResourcesType kind) {
    if (kind == ResourcesType::None) return 0;
    return static_cast<int>(std::count_if(stack.collectedResources.begin(), stack.collectedResources.end(),
                                          [kind](const Handle<GameObject>& h) { return kindOf(h) == kind; }));
}

// How many more of `kind` the counter's open order takes.
int orderRoom(const CustomerPoint& cp, ResourcesType kind) {
    if (!cp.isAvailable || !cp.currentCustomer.exists() || kind == ResourcesType::None) return 0;
    int room = 0;
    if (kind == cp.firstType) room += std::max(0, cp.firstInputCap - static_cast<int>(cp.firstMats.size()));
    if (!cp.isOnly1Product && kind == cp.secondType)
        room += std::max(0, cp.secondInputCap - static_cast<int>(cp.seconMats.size()));
    return room;
}

// How many more of `kind` a truck at its bay takes (none while it is full, leaving or moving up, nor while
// it waits behind another truck of its convoy).
int truckRoom(const TruckControl& t, ResourcesType kind) {
    if (t.isFull || kind != t.goodsType || !t.gameObject().activeInHierarchy() || !t.atBay()) return 0;
    return std::max(0, t.remaining());
}

// Where the player stands to load a truck: the middle of its trigger volume, at the truck's full size (a
// truck popping in or bouncing as a box lands is scaled for a moment; its volume's place is not).
glm::vec3 loadingSpot(const TruckControl& t) {
    for (const platform::Collider* c : t.gameObject().getComponents<platform::Collider>()) {
        if (c->isTrigger) return t.transform().position() + t.transform().rotation() * c->center;
    }
    return t.transform().position();
}

int sellingRoom(const SellingPoint& sp, ResourcesType kind) {
    if (!sp.currentCustomer.exists() || sp.isSoldOut || kind != sp.goodsType) return 0;
    return std::max(0, sp.maxGoods - static_cast<int>(sp.firstMats.size()));
}

// The kind a stack hands out: its top item's, or the kind it was set up for.
ResourcesType stackKind(const FinishProduct& f) {
    for (auto it = f.Outputs.rbegin(); it != f.Outputs.rend(); ++it)
        if (const ResourcesType k = kindOf(*it); k != ResourcesType::None) return k;
    return f.finishProductType;
}

bool hasRoom(const CollectedResources& stack) {
    return !stack.isFull && stack.count() < stack.capacity;
}

bool isPressable(const platform::Button& b, bool videoReady, bool adShowing, bool boostDue) {
    if (!b.interactable || !b.enabled() || !b.gameObject().activeInHierarchy() || b.onClick.empty()) return false;
    const std::string& op = b.onClick.front().operation;
    const auto named = [&op](const auto& names) {
        return std::any_of(names.begin(), names.end(), [&op](const char* name) { return op == name; });
    };
    // An offer is answered once, not while its video plays.
    if (named(boostOperations)) return videoReady && boostDue && !adShowing;
    if (named(takeOfferOperations)) return videoReady && !adShowing;
    if (named(skipOfferOperations)) return !videoReady && !adShowing;
    return named(pressableOperations);
}

// How many more of `kind` the VIP's open order takes.
int vipRoom(const VIPPoint& vp, ResourcesType kind) {
    if (!vp.isAvailable || !vp.currentVIP.exists() || kind == ResourcesType::None) return 0;
    int room = 0;
    if (kind == vp.firstType) room += std::max(0, vp.firstInputCap - static_cast<int>(vp.firstMats.size()));
    if (!vp.isOnly1Product && kind == vp.secondType)
        room += std::max(0, vp.secondInputCap - static_cast<int>(vp.seconMats.size()));
    return room;
}

// The joystick axes that walk the player along `direction` (world, horizontal) for a camera of yaw
// `cameraAngleDegrees`: the player turns its axes (h, v) by the yaw, so the autopilot turns back.
glm::vec2 axesFor(glm::vec3 direction, float cameraAngleDegrees, float deflection) {
    const glm::quat yaw = platform::quatFromEuler({0.0f, cameraAngleDegrees, 0.0f});
    const glm::vec3 local = glm::inverse(yaw) * glm::vec3(direction.x, 0.0f, direction.z);
    glm::vec2 axes(local.x, local.z);
    const float length = glm::length(axes);
    if (length < 1e-5f) return glm::vec2(0.0f);
    return glm::clamp(axes / length * deflection, glm::vec2(-1.0f), glm::vec2(1.0f));
}

struct Choice {
    AutopilotGoal goal = AutopilotGoal::None;
    Handle<GameObject> target;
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

} // namespace

const char* autopilotGoalName(AutopilotGoal goal) {
    switch (goal) {
    case AutopilotGoal::None:
        return "none";
    case AutopilotGoal::PressButton:
        return "press-button";
    case AutopilotGoal::CollectMoney:
        return "collect-money";
    case AutopilotGoal::PayBuyZone:
        return "pay-buy-zone";
    case AutopilotGoal::PaySecretary:
        return "pay-secretary";
    case AutopilotGoal::VisitUpgradeSpot:
        return "visit-upgrade-spot";
    case AutopilotGoal::VisitEquipment:
        return "visit-equipment-spot";
    case AutopilotGoal::EmptyIntoTrash:
        return "empty-into-trash";
    case AutopilotGoal::ServeCounter:
        return "serve-counter";
    case AutopilotGoal::ServeSellingPoint:
        return "serve-selling-point";
    case AutopilotGoal::MeetVip:
        return "meet-vip";
    case AutopilotGoal::ServeVip:
        return "serve-vip";
    case AutopilotGoal::MeetEngineer:
        return "meet-engineer";
    case AutopilotGoal::CallBalloon:
        return "call-balloon";
    case AutopilotGoal::UnlockHelper:
        return "unlock-helper";
    case AutopilotGoal::LoadTruck:
        return "load-truck";
    case AutopilotGoal::FeedMachine:
        return "feed-machine";
    case AutopilotGoal::TakeProducts:
        return "take-products";
    case AutopilotGoal::PickUpItem:
        return "pick-up-item";
    case AutopilotGoal::WaitNearBuyZone:
        return "wait-near-buy-zone";
    case AutopilotGoal::Idle:
        return "idle";
    }
    return "?";
}

struct Autopilot::Impl {
    platform::World& world;
    std::mt19937_64 random;
    glm::ivec2 screen;
    std::ofstream log;
#ifdef BW_HAS_RENDER
    render::UiLayer ui;
    render::UiDrawList drawList;
#endif

    Handle<Player> player;
    std::string sceneName;
    Choice current;
    std::vector<glm::vec3> path;
    std::size_t corner = 0;
    glm::vec3 standAt{0.0f}; // the current spot snapped onto the mesh, once a path was planned
    bool hasStandAt = false;
    double pathTime = -1.0;
    // Stuck detection: the best distance to the spot and when it last improved.
    float bestDistance = std::numeric_limits<float>::max();
    double bestTime = 0.0;
    double nudgeUntil = -1.0;
    glm::vec3 nudge{0.0f};
    std::vector<std::pair<Handle<GameObject>, double>> shunned;
    double lastPress = -1e9;
    double lastBoost = -1e9; // real time of the last boost taken (or tried: a video may fail)
    std::vector<Handle<platform::Button>> coveredNoted; // logged once each
    long long decisions = 0;
    long long presses = 0;
    int levelsPassed = 0;
    bool hiresHelpers = true;
    double goalSince = 0.0;          // when the current goal was adopted
    double dropsUntil = -1.0;        // the balloon's dropped items are picked up first until then
    double inHelperSpotSince = -1.0; // when the player stepped into the helper spot it is trying
    AutopilotStats stats;
    double sceneStart = 0.0;
    double lastTime = 0.0;
    long long lastMoney = -1;
    std::vector<std::pair<Handle<GameObject>, std::int32_t>> salePiles; // the counters' piles, last amount seen
    std::vector<Handle<GameObject>> zonesPaying; // buy zones the player has paid into, until they are full
    int feedTurns = 0;         // turns from one machine input straight to another, with nothing else between
    glm::vec2 lastAxes{0.0f};  // what the autopilot held last frame
    double personUntil = -1.0; // unscaled time until which a person has the stick
    mutable Handle<MoneyManager> walletRef;
    mutable Handle<LevelManger> levelRef;
    mutable std::string levelScene;
    mutable bool levelFound = false;

    Impl(platform::World& w, std::uint64_t seed, glm::ivec2 size) : world(w), random(seed), screen(size) {}

    double now() const {
        return world.time().time();
    }
    long long frame() const {
        return static_cast<long long>(world.time().frameCount());
    }

    void note(const std::string& line) {
        if (log.is_open()) log << "frame " << frame() << ": " << line << '\n';
    }

    bool isShunned(const GameObject* go) const {
        const double t = now();
        return std::any_of(shunned.begin(), shunned.end(),
                           [&](const auto& s) { return s.first.get() == go && s.second > t; });
    }

    // The wallet and the level manager, found once per scene (lookups scan the scene).
    MoneyManager* wallet() const {
        if (MoneyManager* m = walletRef.get()) return m;
        GameObject* flow = world.findWithTag("GameManager");
        walletRef = flow != nullptr ? flow->getComponent<MoneyManager>() : nullptr;
        return walletRef.get();
    }

    const LevelManger* levelManager() const {
        if (levelScene != world.activeSceneName() || (levelFound && !levelRef.exists())) {
            levelScene = world.activeSceneName();
            levelRef = world.findObjectOfType<LevelManger>();
            levelFound = levelRef.exists();
        }
        return levelRef.get();
    }

    Player* findPlayer() {
        if (Player* p = player.get(); p != nullptr && world.activeSceneName() == sceneName) return p;
        sceneName = world.activeSceneName();
        GameObject* go = world.findWithTag("Player");
        Player* found = go != nullptr ? go->getComponent<Player>() : nullptr;
        if (found != nullptr) {
            // A new scene or a new player: whatever was planned is stale.
            player = found;
            current = Choice{};
            path.clear();
        }
        return found;
    }

    std::string summary() const {
        char line[256];
        std::snprintf(line, sizeof line, "%s: %.1f game s, earned %lld, spent %lld, idle %.1f s, sold %lld, %s",
                      stats.scene.c_str(), stats.gameSeconds, stats.moneyEarned, stats.moneySpent, stats.idleSeconds,
                      stats.moneySold, stats.isLevelPassed ? "passed" : "not passed");
        return line;
    }

    void sceneChanged() {
        if (!stats.scene.empty()) note("scene ended: " + summary());
        stats = AutopilotStats{};
        salePiles.clear();
        zonesPaying.clear();
        stats.scene = world.activeSceneName();
        sceneStart = lastTime = now();
        lastMoney = -1;
        dropsUntil = inHelperSpotSince = -1.0;
    }

    // Sales: every rise of a counter's money pile. A pile first seen (or just lit up) only sets its mark, so
    // money it held before (the starting money, offline money) is not counted; a sale in the frame the
    // player takes notes off the same pile counts what is left of the rise.
    void accountSales() {
        for (const CustomerPoint* counter : world.findObjectsOfType<CustomerPoint>()) {
            GameObject* pileObject = counter->MoneyZone.get();
            const MoneyZone* pile = pileObject != nullptr ? pileObject->getComponent<MoneyZone>() : nullptr;
            if (pile == nullptr) continue;
            auto seen = std::find_if(salePiles.begin(), salePiles.end(),
                                     [&](const auto& s) { return s.first.get() == pileObject; });
            if (seen == salePiles.end()) {
                salePiles.emplace_back(pileObject, pile->actualAmount);
                continue;
            }
            if (pile->actualAmount > seen->second) stats.moneySold += pile->actualAmount - seen->second;
            seen->second = pile->actualAmount;
        }
    }

    // Each buy zone paid, logged as it fills with its price and the scene's figures at that moment, so the
    // balance report can tell how long each zone took to earn ("hire": a machine operator's zone, outside
    // the unlock sequence; "completing": the zone that completes the factory).
    void accountZones() {
        if (current.goal == AutopilotGoal::PayBuyZone && current.target.exists()) {
            const BuyZone* target = current.target->getComponent<BuyZone>();
            if (target != nullptr && !target->isFull &&
                std::find(zonesPaying.begin(), zonesPaying.end(), current.target) == zonesPaying.end())
                zonesPaying.push_back(current.target);
        }
        for (auto it = zonesPaying.begin(); it != zonesPaying.end();) {
            const GameObject* go = it->get();
            const BuyZone* zone = go != nullptr ? go->getComponent<BuyZone>() : nullptr;
            if (zone != nullptr && !zone->isFull) {
                ++it;
                continue;
            }
            if (zone != nullptr) {
                char line[160];
                std::snprintf(line, sizeof line, ": price %d, %.1f game s, earned %lld%s", zone->scenePrice(),
                              stats.gameSeconds, stats.moneyEarned,
                              zone->isUnlockWorker  ? ", hire"
                              : zone->UnlockFactory ? ", completing"
                                                    : "");
                note("zone paid: " + go->path() + line);
            }
            it = zonesPaying.erase(it);
        }
    }

    // Money in and out, idle time and the factory's completion, once per frame.
    void account() {
        if (world.activeSceneName() != stats.scene) sceneChanged();
        const double t = now();
        const double dt = t - lastTime;
        lastTime = t;
        stats.gameSeconds = t - sceneStart;
        if (current.goal == AutopilotGoal::Idle || current.goal == AutopilotGoal::WaitNearBuyZone)
            stats.idleSeconds += dt;
        if (const MoneyManager* m = wallet()) {
            const long long money = m->currentMoney;
            if (lastMoney >= 0 && money > lastMoney) stats.moneyEarned += money - lastMoney;
            if (lastMoney >= 0 && money < lastMoney) stats.moneySpent += lastMoney - money;
            lastMoney = money;
        }
        accountSales();
        accountZones();
        const LevelManger* level = levelManager();
        if (!stats.isLevelPassed && level != nullptr && level->isLevelPassed) {
            stats.isLevelPassed = true;
            stats.passedAtSeconds = stats.gameSeconds;
            ++levelsPassed;
            note("level passed: " + summary());
        }
    }

    // The nearest of `candidates` by walking distance as the crow flies (ties: scene order).
    template <class T, class Pred> T* nearest(const std::vector<T*>& candidates, glm::vec3 from, Pred accept) const {
        T* best = nullptr;
        float bestD = std::numeric_limits<float>::max();
        for (T* c : candidates) {
            if (!c->enabled() || !c->gameObject().activeInHierarchy() || isShunned(&c->gameObject())) continue;
            if (!accept(*c)) continue;
            const float d = flatDistance(c->transform().position(), from);
            if (d < bestD) {
                bestD = d;
                best = c;
            }
        }
        return best;
    }

    template <class T> static Choice choose(AutopilotGoal goal, T* c) {
        Choice ch;
        if (c == nullptr) return ch;
        ch.goal = goal;
        ch.target = &c->gameObject();
        ch.spot = c->transform().position();
        return ch;
    }

    // What is wanted now, by kind: only kinds a taker takes now are ever fetched, so the stack never
    // fills with items nobody takes.
    std::vector<Want> wants() const {
        std::vector<Want> out;
        const auto entry = [&out](ResourcesType kind) -> Want& {
            for (Want& w : out)
                if (w.kind == kind) return w;
            out.push_back(Want{kind});
            return out.back();
        };
        for (const CustomerPoint* cp : world.findObjectsOfType<CustomerPoint>()) {
            if (!cp->enabled() || !cp->gameObject().activeInHierarchy() || cp->isWaitingVIP) continue;
            // orderRoom counts both parts of an order of one kind at once, so each kind is asked once.
            if (const int room = orderRoom(*cp, cp->firstType); room > 0) entry(cp->firstType).ordered += room;
            if (cp->secondType != cp->firstType)
                if (const int room = orderRoom(*cp, cp->secondType); room > 0) entry(cp->secondType).ordered += room;
        }
        for (const SellingPoint* sp : world.findObjectsOfType<SellingPoint>()) {
            if (!sp->enabled() || !sp->gameObject().activeInHierarchy()) continue;
            if (const int room = sellingRoom(*sp, sp->goodsType); room > 0) entry(sp->goodsType).ordered += room;
        }
        for (const TruckControl* t : world.findObjectsOfType<TruckControl>()) {
            if (!t->enabled() || !t->gameObject().activeInHierarchy()) continue;
            if (const int room = truckRoom(*t, t->goodsType); room > 0) entry(t->goodsType).trucked += room;
        }
        for (const VIPPoint* vp : world.findObjectsOfType<VIPPoint>()) {
            if (!vp->enabled() || !vp->gameObject().activeInHierarchy()) continue;
            if (const int room = vipRoom(*vp, vp->firstType); room > 0) entry(vp->firstType).ordered += room;
            if (vp->secondType != vp->firstType)
                if (const int room = vipRoom(*vp, vp->secondType); room > 0) entry(vp->secondType).ordered += room;
        }
        for (const Receiver* rc : world.findObjectsOfType<Receiver>()) {
            if (!rc->enabled() || !rc->gameObject().activeInHierarchy() || rc->inEffect) continue;
            const auto pile = [&](ResourcesType k, const std::vector<Handle<GameObject>>& items, int cap) {
                if (k == ResourcesType::None || !rc->accepts(k)) return;
                Want& w = entry(k);
                const int have = static_cast<int>(items.size());
                // Inputs are kept at a working pile, not filled to a large capacity.
                w.inputRoom += std::max(0, std::min(cap, workingPile) - have);
                w.smallestPile = std::min(w.smallestPile, have);
            };
            pile(rc->firstType, rc->firstInputs, rc->firstInputCap);
            if (rc->secondType != rc->firstType) pile(rc->secondType, rc->secondInputs, rc->secondInputCap);
        }
        return out;
    }

    // Where to fetch `kind`: the nearest output stack holding it (full ones first: a full output stalls
    // its machine), else the nearest loose item of it.
    Choice supplyOf(ResourcesType kind, glm::vec3 at) const {
        const auto outputs = world.findObjectsOfType<FinishProduct>();
        FinishProduct* f = nearest(outputs, at, [kind](const FinishProduct& o) {
            return o.currentLoad > 0 && o.currentLoad >= o.Capacity && stackKind(o) == kind;
        });
        if (f == nullptr)
            f = nearest(outputs, at,
                        [kind](const FinishProduct& o) { return o.currentLoad > 0 && stackKind(o) == kind; });
        if (f != nullptr) return choose(AutopilotGoal::TakeProducts, f);
        return choose(AutopilotGoal::PickUpItem,
                      nearest(world.findObjectsOfType<ResourcesItem>(), at, [kind](const ResourcesItem& it) {
                          return it.resourcesType == kind && !it.isCollected && !it.isMoving &&
                                 it.transform().parent() == nullptr;
                      }));
    }

    // Fetching, in three tiers: first what an open order still lacks (a sale), then the kind of the machine
    // input with the smallest pile (the machine closest to running dry), then what a truck still wants;
    // ties go to the nearer supply.
    Choice chooseFetch(const CollectedResources& stack, glm::vec3 at) const {
        const std::vector<Want> wanted = wants();
        for (const bool forOrders : {true, false}) {
            Choice best;
            float bestD = std::numeric_limits<float>::max();
            int bestPile = std::numeric_limits<int>::max();
            for (const Want& w : wanted) {
                const int carried = carriedCount(stack, w.kind);
                const int limit = forOrders ? w.ordered : w.ordered + w.inputRoom;
                if (carried >= limit || (!forOrders && w.inputRoom <= 0)) continue;
                if (!forOrders && w.smallestPile > bestPile) continue;
                Choice c = supplyOf(w.kind, at);
                if (c.goal == AutopilotGoal::None) continue;
                const float d = flatDistance(c.spot, at);
                if (!forOrders && w.smallestPile < bestPile) bestD = std::numeric_limits<float>::max();
                if (d >= bestD) continue;
                bestD = d;
                if (!forOrders) bestPile = w.smallestPile;
                c.kind = w.kind;
                c.limit = limit;
                best = c;
            }
            if (best.goal != AutopilotGoal::None) return best;
        }
        // A truck's order: carry as much of its kind as fits (orders and inputs are served first).
        Choice best;
        float bestD = std::numeric_limits<float>::max();
        for (const Want& w : wanted) {
            const int limit = w.ordered + w.trucked;
            if (w.trucked <= 0 || carriedCount(stack, w.kind) >= limit) continue;
            Choice c = supplyOf(w.kind, at);
            if (c.goal == AutopilotGoal::None) continue;
            const float d = flatDistance(c.spot, at);
            if (d >= bestD) continue;
            bestD = d;
            c.kind = w.kind;
            c.limit = limit;
            best = c;
        }
        return best;
    }

    // Whether some machine input or some counter of the factory takes `kind` (a counter orders what the
    // sellable output stacks hold).
    bool isTakenAnywhere(ResourcesType kind) const {
        if (kind == ResourcesType::None) return true;
        for (const Receiver* rc : world.findObjectsOfType<Receiver>())
            if (rc->firstType == kind || rc->secondType == kind) return true;
        for (const FinishProduct* f : world.findObjectsOfType<FinishProduct>())
            if (f->isSellable && f->finishProductType == kind) return true;
        return false;
    }

    // Whether an open order or a machine input's room wants a kind the stack holds.
    bool wantsAnyCarried(const CollectedResources& stack) const {
        for (const Want& w : wants())
            if ((w.ordered > 0 || w.inputRoom > 0) && carries(stack, w.kind)) return true;
        return false;
    }

    // The upgrade menu of the scene (its panel is hidden while closed).
    UpgradeMenu* upgradeMenu() const {
        const GameObject* flow = world.findWithTag("GameManager");
        const GameManager* gm = flow != nullptr ? flow->getComponent<GameManager>() : nullptr;
        const GameObject* panel = gm != nullptr ? gm->UpgradePanel.get() : nullptr;
        return panel != nullptr ? panel->getComponentInChildren<UpgradeMenu>(true) : nullptr;
    }

    // The menu's button index (4 to 7) of the upgrade worth buying now with `money`, or -1: the cheapest
    // below the wanted level whose price the wallet holds and that costs at most a share of the cheapest
    // open buy zone. Helper upgrades only while the factory's helper works.
    int wantedUpgrade(int money) const {
        const UpgradeMenu* menu = upgradeMenu();
        LevelManger* level = world.findObjectOfType<LevelManger>();
        if (menu == nullptr || level == nullptr || world.findObjectsOfType<UpgradeChecker>().empty()) return -1;
        int zonePrice = std::numeric_limits<int>::max();
        for (const BuyZone* b : world.findObjectsOfType<BuyZone>())
            if (!b->isFull && b->requiredNum_First > 0) zonePrice = std::min(zonePrice, b->requiredNum_First);
        const WorkerAI* helper = world.findObjectOfType<WorkerAI>();
        const bool helperWorks = helper != nullptr && helper->isUnlocked;
        struct Option {
            int index;
            UpgradeType type;
            int base;
            bool forHelper;
        };
        const Option options[] = {{4, UpgradeType::Player_Speed, menu->playerSpeedPrice_Base, false},
                                  {5, UpgradeType::Player_Capacity, menu->playerCapacityPrice_Base, false},
                                  {6, UpgradeType::Worker_Speed, menu->helperSpeedPrice_Base, true},
                                  {7, UpgradeType::Worker_Capacity, menu->helperCapacityPrice_Base, true}};
        // A row the menu locked (its button hidden) cannot be bought.
        const auto shown = [](const platform::Handle<platform::Button>& b) {
            return b.exists() && b->gameObject().activeSelf();
        };
        const bool helperRowsShown = shown(menu->HelperSpeedButton) && shown(menu->HelperCapacityButton);
        int best = -1;
        int bestPrice = std::numeric_limits<int>::max();
        for (const Option& o : options) {
            if (o.forHelper && (!helperWorks || !hiresHelpers || !helperRowsShown)) continue;
            const int lv = level->GetUpgradeStatus(o.type, false);
            const int price = o.base + 50 * lv;
            if (lv >= upgradeLevelsWanted || price > money) continue;
            if (zonePrice != std::numeric_limits<int>::max() &&
                static_cast<float>(price) > upgradeShareOfZone * static_cast<float>(zonePrice))
                continue;
            if (price < bestPrice) {
                bestPrice = price;
                best = o.index;
            }
        }
        return best;
    }

    // The price of the next vehicle the equipment spot offers, or -1 when it offers none now.
    int equipmentPrice(const EquipmentControl& spot) const {
        if (!spot.isReady) return -1;
        switch (spot.equipStatus) {
        case EquipStatus::None:
            return DataManager::ScooterPrice;
        case EquipStatus::Scooter:
            return DataManager::TrollyPrice;
        case EquipStatus::Trolley:
            return DataManager::LiftforkPrice;
        default:
            return -1;
        }
    }

    // Whether the next vehicle is worth buying with `money` now: the wallet holds its price and it costs at
    // most the share of the cheapest open buy zone that an upgrade may (never while no zone is open).
    bool equipmentWanted(const EquipmentControl& spot, int money) const {
        const int price = equipmentPrice(spot);
        if (price < 0 || price > money) return false;
        int zonePrice = std::numeric_limits<int>::max();
        for (const BuyZone* b : world.findObjectsOfType<BuyZone>())
            if (!b->isFull && b->requiredNum_First > 0) zonePrice = std::min(zonePrice, b->requiredNum_First);
        return zonePrice != std::numeric_limits<int>::max() &&
               static_cast<float>(price) <= upgradeShareOfZone * static_cast<float>(zonePrice);
    }

    // The priority list. Each rule reads public state only.
    Choice decide(const Player& p) {
        const glm::vec3 at = p.transform().position();
        const CollectedResources* stack = p.collectedResources.get();
        const MoneyManager* purse = wallet();
        const int money = purse != nullptr ? purse->currentMoney : 0;

        // A pile collects when the player walks in: standing on one that filled meanwhile, step off and back.
        if (current.goal == AutopilotGoal::CollectMoney && current.target.exists() && now() - goalSince > 3.0) {
            shunned.emplace_back(current.target, now() + 1.0);
            current = Choice{};
        }
        if (MoneyZone* z = nearest(world.findObjectsOfType<MoneyZone>(), at,
                                   [](const MoneyZone& m) { return m.actualAmount > 0 && !m.moneys.empty(); }))
            return choose(AutopilotGoal::CollectMoney, z);

        const auto zones = world.findObjectsOfType<BuyZone>();
        const bool payingHere = current.goal == AutopilotGoal::PayBuyZone && current.target.exists();
        if (BuyZone* z = nearest(zones, at, [&](const BuyZone& b) {
                if (b.isFull || b.requiredNum_First <= 0 || money <= 0) return false;
                // Once paying has begun it goes on while there is money; a new zone needs the whole price.
                return (payingHere && current.target.get() == &b.gameObject()) || money >= b.requiredNum_First;
            }))
            return choose(AutopilotGoal::PayBuyZone, z);

        // A VIP waiting at its counter pauses the shop: step up to it (the menu then takes or skips it).
        if (VIPPoint* v = nearest(world.findObjectsOfType<VIPPoint>(), at,
                                  [](const VIPPoint& vp) { return vp.isWaitingPlayer && !vp.isWaitingDecision; }))
            return choose(AutopilotGoal::MeetVip, v);
        // The engineer's offer, while he glows and a video is ready to take it.
        if (EngineerAI* e = nearest(world.findObjectsOfType<EngineerAI>(), at, [](const EngineerAI& en) {
                return en.isMovedIn && en.isInDisplay && !en.isStartedWork && !en.isMenuOpen && isVideoReady();
            }))
            return choose(AutopilotGoal::MeetEngineer, e);
        // The timed balloon: its spot while it is ready, then the items it dropped, ahead of the usual work
        // (they lie loose until picked up, and are free goods to sell).
        if (TimedMehanicManager* b = nearest(world.findObjectsOfType<TimedMehanicManager>(), at,
                                             [](const TimedMehanicManager& t) { return t.isReady; })) {
            dropsUntil = now() + dropPickUpSeconds;
            return choose(AutopilotGoal::CallBalloon, b);
        }
        if (now() < dropsUntil && stack != nullptr && hasRoom(*stack)) {
            if (ResourcesItem* it = nearest(world.findObjectsOfType<ResourcesItem>(), at, [](const ResourcesItem& r) {
                    return !r.isCollected && !r.isMoving && r.transform().parent() == nullptr;
                }))
                return choose(AutopilotGoal::PickUpItem, it);
        }
        // The helper-unlock spot, while a video is ready: walking in asks for the video. A try that brings no
        // reward (the video failed) leaves the spot alone for a while, as for the double-income button.
        if (current.goal == AutopilotGoal::UnlockHelper && current.target.exists() &&
            flatDistance(at, current.spot) < 1.0f) {
            if (inHelperSpotSince < 0.0) inHelperSpotSince = now();
            if (now() - inHelperSpotSince > helperSpotTrySeconds) {
                shunned.emplace_back(current.target, now() + boostRetrySeconds);
                current = Choice{};
                inHelperSpotSince = -1.0;
            }
        } else {
            inHelperSpotSince = -1.0;
        }
        if (RVUnlockHelper* h = nearest(world.findObjectsOfType<RVUnlockHelper>(), at, [](const RVUnlockHelper& u) {
                return u.vType == RVType::Unlock_Helper && isVideoReady();
            }))
            return choose(AutopilotGoal::UnlockHelper, h);

        // The secretary's open offer and the upgrades, when no buy zone can be paid now: a hire is paid once
        // the wallet holds its whole price (paying goes on once begun), an upgrade while it is cheap beside
        // the next buy zone.
        const bool payingDesk = current.goal == AutopilotGoal::PaySecretary && current.target.exists();
        if (Secretary* d = nearest(world.findObjectsOfType<Secretary>(), at, [&](const Secretary& s) {
                if (s.isFull || s.requiredMoney <= 0 || money <= 0 || !hiresHelpers) return false;
                return (payingDesk && current.target.get() == &s.gameObject()) || money >= s.requiredMoney;
            }))
            return choose(AutopilotGoal::PaySecretary, d);
        if (wantedUpgrade(money) >= 0) {
            if (UpgradeChecker* u =
                    nearest(world.findObjectsOfType<UpgradeChecker>(), at, [](const UpgradeChecker&) { return true; }))
                return choose(AutopilotGoal::VisitUpgradeSpot, u);
        }
        // The next vehicle: free while a video is ready, else bought once it is cheap beside the next zone.
        if (EquipmentControl* e =
                nearest(world.findObjectsOfType<EquipmentControl>(), at, [&](const EquipmentControl& s) {
                    return equipmentPrice(s) >= 0 && (isVideoReady() || equipmentWanted(s, money));
                }))
            return choose(AutopilotGoal::VisitEquipment, e);

        // A fetch goes on to its stack while it still holds the kind and the carried count is short of the
        // limit: an item of the kind picked up on the way (a pile the walk crosses) would otherwise send the
        // player back to the machine with one item, and round again, for ever.
        if (stack != nullptr && hasRoom(*stack) && now() - goalSince < fetchCommitSeconds &&
            current.goal == AutopilotGoal::TakeProducts && carriedCount(*stack, current.kind) < current.limit) {
            const GameObject* target = current.target.get();
            const FinishProduct* source = target != nullptr ? target->getComponent<FinishProduct>() : nullptr;
            if (source != nullptr && source->currentLoad > 0 && stackKind(*source) == current.kind) {
                // The source may still be moving (a machine's pile pops in with it, scaled about the
                // machine): stand where it is now.
                Choice still = current;
                still.spot = source->transform().position();
                return still;
            }
        }

        // At a truck's bay it stays until the truck is loaded or it carries none of the truck's kind.
        if (stack != nullptr && current.goal == AutopilotGoal::LoadTruck) {
            const GameObject* target = current.target.get();
            const TruckControl* truck = target != nullptr ? target->getComponent<TruckControl>() : nullptr;
            if (truck != nullptr && truckRoom(*truck, truck->goodsType) > 0 && carries(*stack, truck->goodsType))
                return current;
        }

        if (stack != nullptr && stack->count() > 0) {
            if (VIPPoint* v = nearest(world.findObjectsOfType<VIPPoint>(), at, [&](const VIPPoint& vp) {
                    return (vipRoom(vp, vp.firstType) > 0 && carries(*stack, vp.firstType)) ||
                           (vipRoom(vp, vp.secondType) > 0 && carries(*stack, vp.secondType));
                }))
                return choose(AutopilotGoal::ServeVip, v);
            if (CustomerPoint* c = nearest(world.findObjectsOfType<CustomerPoint>(), at, [&](const CustomerPoint& cp) {
                    // A counter paused for a VIP takes nothing.
                    if (!cp.currentCustomer.exists() || cp.isWaitingVIP) return false;
                    const bool first =
                        static_cast<int>(cp.firstMats.size()) < cp.firstInputCap && carries(*stack, cp.firstType);
                    const bool second =
                        static_cast<int>(cp.seconMats.size()) < cp.secondInputCap && carries(*stack, cp.secondType);
                    return first || second;
                }))
                return choose(AutopilotGoal::ServeCounter, c);
            if (SellingPoint* s = nearest(world.findObjectsOfType<SellingPoint>(), at, [&](const SellingPoint& sp) {
                    return sp.currentCustomer.exists() && !sp.isSoldOut &&
                           static_cast<int>(sp.firstMats.size()) < sp.maxGoods && carries(*stack, sp.goodsType);
                }))
                return choose(AutopilotGoal::ServeSellingPoint, s);
            // A truck that wants a kind carried, unless a counter wants it more (served above); stay at
            // the bay until loaded or nothing of its kind is left.
            // A machine input low on the kind comes first, so a truck never starves the line it feeds.
            const auto inputLow = [&](ResourcesType k) {
                for (const Receiver* rc : world.findObjectsOfType<Receiver>()) {
                    if (!rc->enabled() || !rc->gameObject().activeInHierarchy() || rc->inEffect || !rc->accepts(k))
                        continue;
                    const auto& pile = k == rc->firstType ? rc->firstInputs : rc->secondInputs;
                    if (static_cast<int>(pile.size()) < workingPile) return true;
                }
                return false;
            };
            if (TruckControl* t = nearest(world.findObjectsOfType<TruckControl>(), at, [&](const TruckControl& tc) {
                    return truckRoom(tc, tc.goodsType) > 0 && carries(*stack, tc.goodsType) && !inputLow(tc.goodsType);
                })) {
                Choice ch = choose(AutopilotGoal::LoadTruck, t);
                ch.spot = loadingSpot(*t);
                return ch;
            }
            // An input below its working pile first (so that two machines of a kind both run), then any.
            const auto receivers = world.findObjectsOfType<Receiver>();
            const auto feedable = [&](const Receiver& rc, bool onlyLow) {
                const auto takes = [&](ResourcesType k, const std::vector<Handle<GameObject>>& pile) {
                    return carries(*stack, k) && rc.accepts(k) &&
                           (!onlyLow || static_cast<int>(pile.size()) < workingPile);
                };
                return !rc.inEffect && (takes(rc.firstType, rc.firstInputs) || takes(rc.secondType, rc.secondInputs));
            };
            // Turning from one input to another again and again without doing anything else means the walk
            // to each passes nearer the other (the nearest is measured as the crow flies): after a few turns
            // the input walked to is kept while it still takes what is carried in the same tier.
            Receiver* kept = nullptr;
            if (current.goal == AutopilotGoal::FeedMachine && current.target.exists() &&
                !isShunned(current.target.get()) && current.target->activeInHierarchy())
                if (Receiver* rc = current.target->getComponent<Receiver>(); rc != nullptr && rc->enabled()) kept = rc;
            if (kept == nullptr) feedTurns = 0;
            const bool holdInput = kept != nullptr && feedTurns >= feedTurnsBeforeHold;
            Receiver* r = nearest(receivers, at, [&](const Receiver& rc) { return feedable(rc, true); });
            if (r != nullptr && holdInput && feedable(*kept, true)) r = kept;
            if (r == nullptr) {
                r = nearest(receivers, at, [&](const Receiver& rc) { return feedable(rc, false); });
                if (r != nullptr && holdInput && feedable(*kept, false)) r = kept;
            }
            if (r != nullptr && kept != nullptr && r != kept) ++feedTurns;
            if (r != nullptr) return choose(AutopilotGoal::FeedMachine, r);
            // The top item goes first into a bin; so only an item that nothing takes is carried there, or a
            // full stack of which nothing is wanted now (it would wait for ever for an order of its kind).
            // Once at the bin it goes on while nothing carried is wanted: a stack filled in passing would
            // otherwise send it back to the bin for every single item.
            const bool emptying = current.goal == AutopilotGoal::EmptyIntoTrash;
            if (!isTakenAnywhere(kindOf(stack->collectedResources.back())) ||
                ((!hasRoom(*stack) || emptying) && !wantsAnyCarried(*stack))) {
                if (Trash* t = nearest(world.findObjectsOfType<Trash>(), at, [](const Trash&) { return true; }))
                    return choose(AutopilotGoal::EmptyIntoTrash, t);
            }
        }

        if (stack != nullptr && hasRoom(*stack)) {
            if (Choice fetch = chooseFetch(*stack, at); fetch.goal != AutopilotGoal::None) return fetch;
        }

        if (BuyZone* z = nearest(zones, at, [](const BuyZone& b) { return !b.isFull && b.requiredNum_First > 0; })) {
            Choice ch = choose(AutopilotGoal::WaitNearBuyZone, z);
            const glm::vec3 zone = z->transform().position();
            glm::vec3 away = at - zone;
            away.y = 0.0f;
            if (glm::length(away) < 1e-3f) away = glm::vec3(0.0f, 0.0f, -1.0f);
            ch.spot = zone + glm::normalize(away) * waitBesideMeters;
            return ch;
        }
        Choice idle;
        idle.goal = AutopilotGoal::Idle;
        return idle;
    }

    void adopt(const Choice& next, glm::vec3 at) {
        const bool same = next.goal == current.goal && next.target.get() == current.target.get();
        if (same) {
            // A waiting spot slides with the player; keep the one chosen first. Any other spot is where its
            // target is: when the target has moved (a pile popping in with its machine), the planned path
            // and the snapped place to stand lead to where it was, so plan afresh.
            if (next.goal != AutopilotGoal::WaitNearBuyZone) {
                if (flatDistance(current.spot, next.spot) > arriveMeters) {
                    path.clear();
                    pathTime = -1.0;
                    hasStandAt = false;
                    bestDistance = flatDistance(at, next.spot);
                    bestTime = now();
                }
                current.spot = next.spot;
            }
            current.kind = next.kind;
            current.limit = next.limit;
            return;
        }
        current = next;
        goalSince = now();
        path.clear();
        pathTime = -1.0;
        hasStandAt = false;
        bestDistance = flatDistance(at, current.spot);
        bestTime = now();
        std::string line = autopilotGoalName(current.goal);
        if (const GameObject* t = current.target.get()) {
            char where[96];
            std::snprintf(where, sizeof where, " at (%.2f, %.2f)", current.spot.x, current.spot.z);
            line += ' ';
            line += t->path();
            line += where;
        }
        if (const MoneyManager* m = wallet()) line += " money " + std::to_string(m->currentMoney);
        note(line);
    }

    void plan(glm::vec3 at) {
        path.clear();
        corner = 0;
        pathTime = now();
        platform::NavMeshSystem& nav = world.system<platform::NavMeshSystem>();
        if (!nav.isBuilt()) {
            path.push_back(current.spot); // no mesh: straight at it
            return;
        }
        path = nav.findPath(at, current.spot);
        if (path.empty()) {
            if (current.target.exists()) shunned.emplace_back(current.target, now() + shunSeconds);
            note(std::string("no path for ") + autopilotGoalName(current.goal) + "; left alone for a while");
            current = Choice{};
            return;
        }
        // The path ends at the spot snapped onto the mesh: a spot inside a machine's footprint or on a table
        // is reached as near as the floor allows, and standing there counts as being there.
        standAt = path.back();
        hasStandAt = true;
    }

    glm::vec2 steer(const Player& p) {
        const glm::vec3 at = p.transform().position();
        float toSpot = flatDistance(at, current.spot);
        if (hasStandAt) toSpot = std::min(toSpot, flatDistance(at, standAt));
        const bool isThere = toSpot <= arriveMeters || (toSpot <= leaveMeters && path.empty() && pathTime >= 0.0);
        if (isThere) {
            path.clear();
            pathTime = 0.0; // arrived: walk again only when pushed off the spot
            return glm::vec2(0.0f);
        }
        if (path.empty() || now() - pathTime >= replanSeconds) plan(at);
        if (path.empty()) return glm::vec2(0.0f);

        if (toSpot < bestDistance - stuckProgressMeters) {
            bestDistance = toSpot;
            bestTime = now();
        } else if (now() - bestTime > stuckSeconds) {
            // Something in the way (a customer, a pile's body): sidestep a moment, then plan again.
            std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
            const float a = angle(random);
            nudge = glm::vec3(std::cos(a), 0.0f, std::sin(a));
            nudgeUntil = now() + nudgeSeconds;
            bestTime = now();
            bestDistance = toSpot;
            pathTime = -1.0;
            note("stuck; sidestepping");
        }
        if (now() < nudgeUntil) return axesFor(nudge, p.cameraAngle, 1.0f);

        while (corner + 1 < path.size() && flatDistance(at, path[corner]) <= cornerMeters) ++corner;
        const glm::vec3 towards = path[corner] - at;
        const float deflection = std::clamp(toSpot / slowDownMeters, minDeflection, 1.0f);
        return axesFor(towards, p.cameraAngle, deflection);
    }

    void pressButtons() {
#ifdef BW_HAS_RENDER
        if (world.time().unscaledTime() - lastPress < buttonCooldownSeconds) return;
        std::vector<Handle<platform::Button>> wanted;
        // In the upgrade menu: the upgrade worth buying first, else the menu's close button.
        const MoneyManager* purse = wallet();
        const int upgrade = wantedUpgrade(purse != nullptr ? purse->currentMoney : 0);
        for (platform::Button* b : world.findObjectsOfType<platform::Button>()) {
            if (!b->interactable || !b->gameObject().activeInHierarchy() || b->onClick.empty()) continue;
            const platform::ClickBinding& click = b->onClick.front();
            if (click.operation == "UpgradeButtonPressed" && upgrade >= 0 && click.argument == std::to_string(upgrade))
                wanted.emplace_back(b);
            // At the equipment panel: the vehicle worth buying, before the panel's video or close button.
            if (click.operation == "BtnBuyPressed") {
                const EquipmentControl* spot = world.findObjectOfType<EquipmentControl>();
                if (spot != nullptr && !isVideoReady() &&
                    equipmentWanted(*spot, purse != nullptr ? purse->currentMoney : 0))
                    wanted.emplace_back(b);
            }
        }
        const bool videoReady = isVideoReady();
        const bool adShowing = world.services().ads != nullptr && world.services().ads->isShowing();
        const bool boostDue = world.time().unscaledTime() - lastBoost >= boostRetrySeconds;
        for (platform::Button* b : world.findObjectsOfType<platform::Button>())
            if (isPressable(*b, videoReady, adShowing, boostDue)) wanted.emplace_back(b);
        if (wanted.empty()) return;
        lastPress = world.time().unscaledTime();
        drawList.clear();
        // Laid out as the window lays it out: above the ad banner's strip while one shows.
        const int inset = world.services().ads != nullptr
                              ? render::AdOverlay::bottomInset(*world.services().ads, screen.x, screen.y)
                              : 0;
        ui.build(
            world, screen.x, screen.y, drawList, [](const std::string&) { return render::ImageRef{}; }, inset);
        for (const Handle<platform::Button>& handle : wanted) {
            platform::Button* b = handle.get();
            const platform::Canvas* canvas =
                b != nullptr ? b->gameObject().getComponentInParent<platform::Canvas>() : nullptr;
            if (canvas == nullptr) continue;
            const glm::vec4 r = platform::UiRect::rectOf(b->gameObject());
            const float scale = canvas->scaleFactor();
            // Canvas units run up from the bottom-left, pixels down from the top-left.
            const glm::vec2 pixel((r.x + 0.5f * r.z) * scale, canvas->screenSize().y - (r.y + 0.5f * r.w) * scale);
            const std::string label = b->gameObject().path() + " (" + b->onClick.front().operation + ")";
            constexpr int pointer = 0;
            if (!ui.pointerDown(pointer, pixel) || !handle.exists() || !handle->isPressed) {
                // Something else on the screen takes the pointer there.
                ui.cancel();
                if (std::find(coveredNoted.begin(), coveredNoted.end(), handle) == coveredNoted.end()) {
                    coveredNoted.push_back(handle);
                    note("button " + label + " is covered; not pressed");
                }
                continue;
            }
            note("press " + label);
            ++presses;
            const std::string& op = b->onClick.front().operation;
            if (std::find(boostOperations.begin(), boostOperations.end(), op) != boostOperations.end())
                lastBoost = world.time().unscaledTime();
            if (op == "UpgradeButtonPressed" || op == "CloseUpgradeMenu") {
                // Step off the spot before visiting it again: it opens the menu once per visit.
                for (UpgradeChecker* u : world.findObjectsOfType<UpgradeChecker>())
                    shunned.emplace_back(&u->gameObject(), now() + shunSeconds);
                current = Choice{};
            }
            if (op == "BtnBuyPressed" || op == "BtnRvPressed" || op == "BtnClosePressed") {
                // The spot opens the panel as the player walks in: step off before coming back.
                for (EquipmentControl* e : world.findObjectsOfType<EquipmentControl>())
                    shunned.emplace_back(&e->gameObject(), now() + shunSeconds);
                current = Choice{};
            }
            ui.pointerUp(pointer, pixel); // may load a scene or destroy buttons: nothing more this frame
            return;
        }
#endif
    }

    void beforeFrame() {
        platform::Input& input = world.input();
        account();
        // A stick moved by someone else (a person in the window, the control channel) takes over; the
        // autopilot plays on a while after they let go.
        const double real = world.time().unscaledTime();
        if (input.joystick != lastAxes && input.joystick != glm::vec2(0.0f)) {
            if (personUntil < real) note("a person has the stick");
            personUntil = real + handOverSeconds;
        }
        if (personUntil >= real) {
            lastAxes = input.joystick;
            return;
        }
        pressButtons();
        Player* p = findPlayer();
        if (p == nullptr || !p->isGameStart || p->isGameFinish) {
            if (current.goal != AutopilotGoal::Idle) {
                current = Choice{};
                current.goal = AutopilotGoal::Idle;
                note(p == nullptr ? "idle: no player" : "idle: the player may not be steered");
            }
            input.joystick = lastAxes = glm::vec2(0.0f);
            input.joystickHeld = false;
            return;
        }
        const glm::vec3 at = p->transform().position();
        // Idle too waits for the next decision frame: a scan of the scene costs some 20 us.
        // Fetching stops the frame it has enough, not at the next decision: items keep coming one per step.
        const bool fetchedEnough =
            (current.goal == AutopilotGoal::TakeProducts || current.goal == AutopilotGoal::PickUpItem) &&
            p->collectedResources.exists() &&
            (carriedCount(*p->collectedResources, current.kind) >= current.limit || !hasRoom(*p->collectedResources));
        if (current.goal == AutopilotGoal::None || fetchedEnough || frame() % decideEveryFrames == 0) {
            ++decisions;
            adopt(decide(*p), at);
        }
        const glm::vec2 axes =
            current.goal == AutopilotGoal::Idle || current.goal == AutopilotGoal::None ? glm::vec2(0.0f) : steer(*p);
        input.joystick = lastAxes = axes;
        input.joystickHeld = axes != glm::vec2(0.0f);
    }

    std::string statusLine() const {
        std::string line = world.activeSceneName().empty() ? "(no scene)" : world.activeSceneName();
        if (const LevelManger* level = levelManager()) {
            const int total = static_cast<int>(level->UnlockComponents.size());
            const int done = std::clamp(static_cast<int>(level->unlockIndex), 0, std::max(total, 0));
            const int filled = total > 0 ? done * progressBarWidth / total : 0;
            line += "  [" + std::string(static_cast<std::size_t>(filled), '#') +
                    std::string(static_cast<std::size_t>(progressBarWidth - filled), '-') + "] " +
                    std::to_string(done) + "/" + std::to_string(total);
        }
        const MoneyManager* m = wallet();
        line += "  money " + std::to_string(m != nullptr ? m->currentMoney : 0);
        const long long seconds = static_cast<long long>(world.time().time());
        char clock[96];
        std::snprintf(clock, sizeof clock, "  game %lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
        line += clock;
        line += "  ";
        line += autopilotGoalName(current.goal);
        return line;
    }
};

Autopilot::Autopilot(platform::World& world, std::uint64_t seed, glm::ivec2 screenSize)
    : impl_(std::make_unique<Impl>(world, seed, screenSize)) {}

Autopilot::~Autopilot() = default;

bool Autopilot::openLog(const std::filesystem::path& file, std::string& error) {
    impl_->log.open(file, std::ios::out | std::ios::trunc);
    if (!impl_->log.is_open()) {
        error = "autopilot log: cannot write " + file.string();
        return false;
    }
    return true;
}

void Autopilot::beforeFrame() {
    impl_->beforeFrame();
}

void Autopilot::setHiresHelpers(bool hires) {
    impl_->hiresHelpers = hires;
}

void Autopilot::finish() {
    impl_->note("run ended: " + impl_->summary());
    if (impl_->log.is_open()) impl_->log.flush();
}

AutopilotGoal Autopilot::goal() const {
    return impl_->current.goal;
}

std::string Autopilot::goalTarget() const {
    const GameObject* t = impl_->current.target.get();
    return t != nullptr ? t->path() : std::string();
}

long long Autopilot::decisions() const {
    return impl_->decisions;
}

long long Autopilot::buttonsPressed() const {
    return impl_->presses;
}

std::string Autopilot::statusLine() const {
    return impl_->statusLine();
}

int Autopilot::levelsPassed() const {
    return impl_->levelsPassed;
}

const AutopilotStats& Autopilot::stats() const {
    return impl_->stats;
}

} // namespace bw::app
