/*
 * Shows and hides a briefcase on a random timer until the player touches it while it is ready.
 * OpenMenu() then stops the timer and hands over to the GameManager. From there Skip() puts the
 * briefcase away and starts the timer again, while RVMoneyCompleted() pays the reward and sends
 * bills flying to the player. `isOpened` keeps a second touch from opening the menu again.
 */
#include "ads/RVMoney.h"

#include "core/GameManager.h"
#include "core/GameTypes.h"
#include "core/MoneyManager.h"
#include "fx/SpotPop.h"
#include "platform/Collider.h"
#include "platform/MathUtil.h"
#include "platform/ParticleEffect.h"
#include "platform/Random.h"
#include "platform/Reflection.h"
#include "platform/Time.h"
#include "platform/World.h"

#include <glm/glm.hpp>

#include <algorithm>

namespace bw {

using platform::GameObject;

namespace {
constexpr float popSpeed = 2.0f;
constexpr float billOutSpeed = 20.0f;
constexpr float billHomeSpeed = 80.0f;
constexpr glm::vec3 playerAimOffset{0.5f, 0.5f, 0.5f};
} // namespace

void RVMoney::start() {
    gameManager = world().findWithTag(tags::GameManager);
    player = world().findWithTag(tags::Player);
    startRoutine(appearance());
}

float RVMoney::appearWaitSeconds() {
    // Drawn anew for each wait: an `appearTime` of 60 gives roughly 40 to 80 seconds.
    return static_cast<float>(appearTime + world().random().range(-20, 20));
}

platform::Routine RVMoney::appearance() {
    while (true) {
        co_await platform::seconds(appearWaitSeconds());
        Appear();
        co_await platform::seconds(static_cast<float>(displayTime));
        Disappear();
        // The wait at the top of the loop follows directly, so two showings are separated by two
        // independently drawn waits.
        co_await platform::seconds(appearWaitSeconds());
    }
}

void RVMoney::playGlow(bool on) {
    GameObject* glow = lightEffect.get();
    if (glow == nullptr) return;
    // Activated before Play(). When switched off, the object stays active and only its particles
    // are stopped.
    if (on) glow->setActive(true);
    if (auto* particles = glow->getComponent<platform::ParticleEffect>()) on ? particles->Play() : particles->Stop();
}

void RVMoney::Appear() {
    playGlow(true);
    pop_.appear(*this, briefcase, popSpeed, isReady);
}

void RVMoney::Disappear() {
    playGlow(false);
    pop_.disappear(*this, briefcase, popSpeed, isReady);
}

void RVMoney::bodyEntered(const GameObject& body) {
    if (body.tag() != tags::Player || isOpened || !isReady) return;
    OpenMenu();
}

void RVMoney::onTriggerEnter(platform::Collider& other) {
    bodyEntered(other.bodyObject());
}

void RVMoney::OpenMenu() {
    // Without this the timer could take the briefcase away while the menu is open.
    stopAllRoutines();
    pop_.forget();
    isOpened = true;
    if (GameObject* gm = gameManager.get()) {
        if (auto* flow = gm->getComponent<GameManager>()) flow->ShowRvMoneyMenu();
    }
}

void RVMoney::Skip() {
    isOpened = false;
    Disappear();
    // The cycle begins with a wait, so the briefcase does not return at once.
    startRoutine(appearance());
}

void RVMoney::RVMoneyCompleted() {
    Disappear();
    if (const GameObject* bill = moneyObject.get()) {
        const glm::vec3 from = transform().position();
        for (int i = 0; i < rewardBills; ++i) {
            if (GameObject* copy = world().instantiate(*bill, from, platform::quatIdentity)) {
                // Activated explicitly, so the bill used as template may itself be inactive.
                copy->setActive(true);
                startRoutine(billFlight(copy));
            }
        }
    }
    // The money counts at once; the bills only show it.
    if (GameObject* gm = gameManager.get()) {
        if (auto* wallet = gm->getComponent<MoneyManager>()) wallet->AddMoney(rewardMoney);
    }
}

// Flies one bill in two legs, out to a random point above and then home to the player, and
// destroys it at the end. The bill can vanish during any wait, so its handle is checked after each
// one.
platform::Routine RVMoney::billFlight(ObjectRef bill) {
    const float dt = platform::Time::fixedStepSeconds;
    platform::Random& random = world().random();
    if (!bill.exists()) co_return;
    glm::vec3 p0 = bill->transform().position();
    const glm::vec3 up =
        p0 + glm::vec3(random.range(-4.0f, 4.0f), random.range(6.0f, 10.0f), random.range(-2.0f, 2.0f));
    // Speed over distance gives an even pace: 8 units at 20 per second take 0.4 seconds. The lower
    // bound keeps a zero distance from dividing by zero.
    const float outStep = billOutSpeed / std::max(glm::distance(up, p0), 1e-4f) * dt;
    for (float t = 0.0f; t <= 1.0f;) {
        co_await platform::fixedStep();
        if (!bill.exists()) co_return;
        t += outStep;
        platform::Transform& tr = bill->transform();
        tr.setRotation(tr.rotation() * platform::quatFromEuler({0.0f, 10.0f, 10.0f}));
        // `t` can pass 1 on the last step; the cap stops the bill exactly at the end point.
        tr.setPosition(p0 + (up - p0) * std::min(t, 1.0f));
    }
    co_await platform::seconds(random.range(0.0f, 0.4f));
    if (!bill.exists()) co_return;
    p0 = bill->transform().position();
    // Read again on each step, so the bill follows a moving player. Without a player it gives the
    // bill's own position, and the leg is over after one step.
    auto aim = [this, &p0] {
        const GameObject* p = player.get();
        return p != nullptr ? p->transform().position() + playerAimOffset : p0;
    };
    // Set once from the distance at departure: 20 units at 80 per second take a quarter of a
    // second, even if the player runs away meanwhile.
    const float homeStep = billHomeSpeed / std::max(glm::distance(aim(), p0), 1e-4f) * dt;
    for (float t = 0.0f; t <= 1.0f;) {
        co_await platform::fixedStep();
        if (!bill.exists()) co_return;
        t += homeStep;
        bill->transform().setPosition(p0 + (aim() - p0) * std::min(t, 1.0f));
    }
    if (GameObject* go = bill.get()) world().destroy(*go);
}

} // namespace bw

using bw::RVMoney;

BW_REGISTER_COMPONENT(RVMoney) {
    r.field("isReady", &RVMoney::isReady);
    r.field("isOpened", &RVMoney::isOpened);
    r.field("appearTime", &RVMoney::appearTime);
    r.field("displayTime", &RVMoney::displayTime);
    r.field("gameManager", &RVMoney::gameManager);
    r.field("player", &RVMoney::player);
    r.field("lightEffect", &RVMoney::lightEffect);
    r.field("briefcase", &RVMoney::briefcase);
    r.field("moneyObject", &RVMoney::moneyObject);
    r.op("OpenMenu", &RVMoney::OpenMenu);
    r.op("Skip", &RVMoney::Skip);
    r.op("RVMoneyCompleted", &RVMoney::RVMoneyCompleted);
    r.op("Appear", &RVMoney::Appear);
    r.op("Disappear", &RVMoney::Disappear);
}
