#include "app/Autopilot.h"

#include "app/autopilot/AutopilotContext.h"
#include "app/autopilot/BoostGoals.h"
#include "app/autopilot/BuyGoals.h"
#include "app/autopilot/FeedGoals.h"
#include "app/autopilot/FetchGoals.h"
#include "app/autopilot/SellGoals.h"
#include "core/BuyZone.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"
#include "core/MoneyZone.h"
#include "platform/AdService.h"
#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/MathUtil.h"
#include "platform/NavMeshSystem.h"
#include "platform/UiRect.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "player/EquipmentControl.h"
#include "player/Player.h"
#include "sales/CustomerPoint.h"
#include "upgrades/UpgradeChecker.h"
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
constexpr float buttonCooldownSeconds = 0.5f; // real seconds between two presses
constexpr int progressBarWidth = 10;
constexpr float handOverSeconds = 5.0f; // after a person lets go of the stick, the autopilot waits this long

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

float flatDistance(glm::vec3 a, glm::vec3 b) {
    return AutopilotContext::flatDistance(a, b);
}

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
    AutopilotMemory memory; // the goal held, since when, and the targets left alone
    FetchGoals fetch;
    FeedGoals feed;
    SellGoals sell;
    BuyGoals buy;
    BoostGoals boosts;
    std::vector<std::pair<GoalRank, GoalFamily*>> priorities; // every family's ranks, first to last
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
    double lastPress = -1e9;
    double lastBoost = -1e9; // real time of the last boost taken (or tried: a video may fail)
    std::vector<Handle<platform::Button>> coveredNoted; // logged once each
    long long decisions = 0;
    long long presses = 0;
    int levelsPassed = 0;
    bool hiresHelpers = true;
    AutopilotStats stats;
    double sceneStart = 0.0;
    double lastTime = 0.0;
    long long lastMoney = -1;
    std::vector<std::pair<Handle<GameObject>, std::int32_t>> salePiles; // the counters' piles, last amount seen
    std::vector<Handle<GameObject>> zonesPaying; // buy zones the player has paid into, until they are full
    glm::vec2 lastAxes{0.0f};                    // what the autopilot held last frame
    double personUntil = -1.0;                   // unscaled time until which a person has the stick
    mutable Handle<MoneyManager> walletRef;
    mutable Handle<LevelManger> levelRef;
    mutable std::string levelScene;
    mutable bool levelFound = false;

    Impl(platform::World& w, std::uint64_t seed, glm::ivec2 size) : world(w), random(seed), screen(size) {
        for (GoalFamily* family : std::initializer_list<GoalFamily*>{&fetch, &feed, &sell, &buy, &boosts})
            for (GoalRank rank : family->ranks()) priorities.emplace_back(rank, family);
        std::sort(priorities.begin(), priorities.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    double now() const {
        return world.time().time();
    }
    long long frame() const {
        return static_cast<long long>(world.time().frameCount());
    }

    void note(const std::string& line) {
        if (log.is_open()) log << "frame " << frame() << ": " << line << '\n';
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
            memory.current = Choice{};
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
        boosts.reset();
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
        if (memory.current.goal == AutopilotGoal::PayBuyZone && memory.current.target.exists()) {
            const BuyZone* target = memory.current.target->getComponent<BuyZone>();
            if (target != nullptr && !target->isFull &&
                std::find(zonesPaying.begin(), zonesPaying.end(), memory.current.target) == zonesPaying.end())
                zonesPaying.push_back(memory.current.target);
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
        if (memory.current.goal == AutopilotGoal::Idle || memory.current.goal == AutopilotGoal::WaitNearBuyZone)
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
    // What a goal family sees now: the scene, the player, the wallet, the settings, and the planner's memory.
    AutopilotContext context(const Player* p) {
        const MoneyManager* purse = wallet();
        const glm::vec3 at = p != nullptr ? p->transform().position() : glm::vec3(0.0f);
        const CollectedResources* stack = p != nullptr ? p->collectedResources.get() : nullptr;
        return AutopilotContext(world, memory, at, stack, purse != nullptr ? purse->currentMoney : 0, hiresHelpers);
    }

    // The priority list: each rank asks its family, and the first proposal wins.
    Choice decide(const Player& p) {
        AutopilotContext here = context(&p);
        for (const auto& [rank, family] : priorities)
            if (Choice choice = family->propose(rank, here); choice.goal != AutopilotGoal::None) return choice;
        Choice idle;
        idle.goal = AutopilotGoal::Idle;
        return idle;
    }

    void adopt(const Choice& next, glm::vec3 at) {
        const bool same = next.goal == memory.current.goal && next.target.get() == memory.current.target.get();
        if (same) {
            // A waiting spot slides with the player; keep the one chosen first. Any other spot is where its
            // target is: when the target has moved (a pile popping in with its machine), the planned path
            // and the snapped place to stand lead to where it was, so plan afresh.
            if (next.goal != AutopilotGoal::WaitNearBuyZone) {
                if (flatDistance(memory.current.spot, next.spot) > arriveMeters) {
                    path.clear();
                    pathTime = -1.0;
                    hasStandAt = false;
                    bestDistance = flatDistance(at, next.spot);
                    bestTime = now();
                }
                memory.current.spot = next.spot;
            }
            memory.current.kind = next.kind;
            memory.current.limit = next.limit;
            return;
        }
        memory.current = next;
        memory.goalSince = now();
        path.clear();
        pathTime = -1.0;
        hasStandAt = false;
        bestDistance = flatDistance(at, memory.current.spot);
        bestTime = now();
        std::string line = autopilotGoalName(memory.current.goal);
        if (const GameObject* t = memory.current.target.get()) {
            char where[96];
            std::snprintf(where, sizeof where, " at (%.2f, %.2f)", memory.current.spot.x, memory.current.spot.z);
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
            path.push_back(memory.current.spot); // no mesh: straight at it
            return;
        }
        path = nav.findPath(at, memory.current.spot);
        if (path.empty()) {
            if (memory.current.target.exists()) memory.shunned.emplace_back(memory.current.target, now() + shunSeconds);
            note(std::string("no path for ") + autopilotGoalName(memory.current.goal) + "; left alone for a while");
            memory.current = Choice{};
            return;
        }
        // The path ends at the spot snapped onto the mesh: a spot inside a machine's footprint or on a table
        // is reached as near as the floor allows, and standing there counts as being there.
        standAt = path.back();
        hasStandAt = true;
    }

    glm::vec2 steer(const Player& p) {
        const glm::vec3 at = p.transform().position();
        float toSpot = flatDistance(at, memory.current.spot);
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
        const AutopilotContext here = context(nullptr);
        const int upgrade = BuyGoals::wantedUpgrade(here);
        for (platform::Button* b : world.findObjectsOfType<platform::Button>()) {
            if (!b->interactable || !b->gameObject().activeInHierarchy() || b->onClick.empty()) continue;
            const platform::ClickBinding& click = b->onClick.front();
            if (click.operation == "UpgradeButtonPressed" && upgrade >= 0 && click.argument == std::to_string(upgrade))
                wanted.emplace_back(b);
            // At the equipment panel: the vehicle worth buying, before the panel's video or close button.
            if (click.operation == "BtnBuyPressed") {
                const EquipmentControl* spot = world.findObjectOfType<EquipmentControl>();
                if (spot != nullptr && !isVideoReady() && BuyGoals::isEquipmentWanted(*spot, here))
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
                    memory.shunned.emplace_back(&u->gameObject(), now() + shunSeconds);
                memory.current = Choice{};
            }
            if (op == "BtnBuyPressed" || op == "BtnRvPressed" || op == "BtnClosePressed") {
                // The spot opens the panel as the player walks in: step off before coming back.
                for (EquipmentControl* e : world.findObjectsOfType<EquipmentControl>())
                    memory.shunned.emplace_back(&e->gameObject(), now() + shunSeconds);
                memory.current = Choice{};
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
            if (memory.current.goal != AutopilotGoal::Idle) {
                memory.current = Choice{};
                memory.current.goal = AutopilotGoal::Idle;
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
            p->collectedResources.exists() && FetchGoals::hasFetchedEnough(memory.current, *p->collectedResources);
        if (memory.current.goal == AutopilotGoal::None || fetchedEnough || frame() % decideEveryFrames == 0) {
            ++decisions;
            adopt(decide(*p), at);
        }
        const glm::vec2 axes = memory.current.goal == AutopilotGoal::Idle || memory.current.goal == AutopilotGoal::None
                                   ? glm::vec2(0.0f)
                                   : steer(*p);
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
        line += autopilotGoalName(memory.current.goal);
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
    return impl_->memory.current.goal;
}

std::string Autopilot::goalTarget() const {
    const GameObject* t = impl_->memory.current.target.get();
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