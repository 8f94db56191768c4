#include "app/Autopilot.h"

#include "app/autopilot/AutopilotAccounts.h"
#include "app/autopilot/AutopilotContext.h"
#include "app/autopilot/AutopilotLog.h"
#include "app/autopilot/AutopilotWalker.h"
#include "app/autopilot/BoostGoals.h"
#include "app/autopilot/ButtonPresser.h"
#include "app/autopilot/BuyGoals.h"
#include "app/autopilot/FeedGoals.h"
#include "app/autopilot/FetchGoals.h"
#include "app/autopilot/SellGoals.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "player/Player.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace bw::app {

namespace {

using platform::GameObject;
using platform::Handle;

constexpr int decideEveryFrames = 6;    // goals are re-chosen ten times a second
constexpr float handOverSeconds = 5.0f; // after a person lets go of the stick, the autopilot waits this long
constexpr int progressBarWidth = 10;

} // namespace

// The planner: ten times a second it asks the goal families, rank by rank of the priority list, and adopts
// the first proposal (keeping the goal held when it is the same); between decisions the walker steers for it.
// Before that, each frame: the accounts, the hand-over to a person, and the button presser.
struct Autopilot::Impl {
    platform::World& world;
    AutopilotLog log;
    AutopilotMemory memory; // the goal held, since when, and the targets left alone
    AutopilotAccounts accounts;
    AutopilotWalker walker;
    ButtonPresser presser;
    FetchGoals fetch;
    FeedGoals feed;
    SellGoals sell;
    BuyGoals buy;
    BoostGoals boosts;
    std::vector<std::pair<GoalRank, GoalFamily*>> priorities; // every family's ranks, first to last

    Handle<Player> player;
    std::string sceneName;
    long long decisions = 0;
    bool hiresHelpers = true;
    glm::vec2 lastAxes{0.0f};  // what the autopilot held last frame
    double personUntil = -1.0; // unscaled time until which a person has the stick
    mutable Handle<MoneyManager> walletRef;
    mutable Handle<LevelManger> levelRef;
    mutable std::string levelScene;
    mutable bool levelFound = false;

    Impl(platform::World& w, std::uint64_t seed, glm::ivec2 size)
        : world(w), log(w), walker(w, seed, log), presser(w, size, log) {
        for (GoalFamily* family : std::initializer_list<GoalFamily*>{&fetch, &feed, &sell, &buy, &boosts})
            for (GoalRank rank : family->ranks()) priorities.emplace_back(rank, family);
        std::sort(priorities.begin(), priorities.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    double now() const { return world.time().time(); }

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
            walker.dropPath();
        }
        return found;
    }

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

    // Keeps the goal held when `next` is the same goal about the same target (its spot and fetch figures
    // updated), else switches to it and logs the new goal.
    void adopt(const Choice& next, glm::vec3 at) {
        Choice& current = memory.current;
        const bool same = next.goal == current.goal && next.target.get() == current.target.get();
        if (same) {
            // A waiting spot slides with the player; keep the one chosen first. Any other spot is where its
            // target is: when the target has moved (a pile popping in with its machine), the planned path
            // and the snapped place to stand lead to where it was, so plan afresh.
            if (next.goal != AutopilotGoal::WaitNearBuyZone) {
                if (AutopilotContext::flatDistance(current.spot, next.spot) > AutopilotWalker::arriveMeters)
                    walker.restart(at, next.spot);
                current.spot = next.spot;
            }
            current.kind = next.kind;
            current.limit = next.limit;
            return;
        }
        current = next;
        memory.goalSince = now();
        walker.restart(at, current.spot);
        std::string line = autopilotGoalName(current.goal);
        if (const GameObject* t = current.target.get()) {
            char where[96];
            std::snprintf(where, sizeof where, " at (%.2f, %.2f)", current.spot.x, current.spot.z);
            line += ' ';
            line += t->path();
            line += where;
        }
        if (const MoneyManager* m = wallet()) line += " money " + std::to_string(m->currentMoney);
        log.note(line);
    }

    void beforeFrame() {
        platform::Input& input = world.input();
        if (accounts.update(world, memory.current, wallet(), levelManager(), log)) boosts.reset();
        // A stick moved by someone else (a person in the window, the control channel) takes over; the
        // autopilot plays on a while after they let go.
        const double real = world.time().unscaledTime();
        if (input.joystick != lastAxes && input.joystick != glm::vec2(0.0f)) {
            if (personUntil < real) log.note("a person has the stick");
            personUntil = real + handOverSeconds;
        }
        if (personUntil >= real) {
            lastAxes = input.joystick;
            return;
        }
        {
            AutopilotContext here = context(nullptr);
            presser.press(here);
        }
        Player* p = findPlayer();
        if (p == nullptr || !p->isGameStart || p->isGameFinish) {
            if (memory.current.goal != AutopilotGoal::Idle) {
                memory.current = Choice{};
                memory.current.goal = AutopilotGoal::Idle;
                log.note(p == nullptr ? "idle: no player" : "idle: the player may not be steered");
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
        const long long frame = static_cast<long long>(world.time().frameCount());
        if (memory.current.goal == AutopilotGoal::None || fetchedEnough || frame % decideEveryFrames == 0) {
            ++decisions;
            adopt(decide(*p), at);
        }
        const glm::vec2 axes = memory.current.goal == AutopilotGoal::Idle || memory.current.goal == AutopilotGoal::None
                                   ? glm::vec2(0.0f)
                                   : walker.steer(*p, memory);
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
    if (!impl_->log.open(file)) {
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
    impl_->log.note("run ended: " + impl_->accounts.summary());
    impl_->log.flush();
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
    return impl_->presser.presses();
}

std::string Autopilot::statusLine() const {
    return impl_->statusLine();
}

int Autopilot::levelsPassed() const {
    return impl_->accounts.levelsPassed();
}

const AutopilotStats& Autopilot::stats() const {
    return impl_->accounts.stats();
}

} // namespace bw::app
