/*
 * Keeps two separate tallies for a pile: actualAmount is the money owed, while moneys and
 * numOfMoney describe the notes that picture it. AddMoney() raises both, and notes stop at
 * capacity while the amount goes on growing. When the player enters, CollectMoney() moves the
 * notes to FlyingMoneys, credits the wallet at once and resets the pile, so new money can be laid
 * while the old notes still fly. The routines hold notes by handle and look them up again after
 * each wait, because a note may be gone by then.
 */
#include "core/MoneyZone.h"

#include "ads/AdsManager.h"
#include "core/GameTypes.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"
#include "core/SoundManager.h"
#include "core/Tutorial.h"
#include "platform/Collider.h"
#include "platform/Haptics.h"
#include "platform/Outline.h"
#include "platform/ParticleEffect.h"
#include "platform/Reflection.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "sales/SellingPoint.h"

#include <algorithm>

namespace bw {

using platform::GameObject;

namespace {
constexpr int moneyPerNote = 7;
constexpr int tutorialBuildIndex = 1;
constexpr float noteDelayStepSeconds = 0.05f;

MoneyManager* walletOf(const MoneyZone::ObjectRef& flow) {
    GameObject* go = flow.get();
    return go != nullptr ? go->getComponent<MoneyManager>() : nullptr;
}

// Every physics body and collider of a note, which piles that do not tumble take away.
void removePhysics(GameObject& note) {
    while (auto* body = note.getComponentInChildren<platform::Rigidbody>(true)) note.world().destroy(*body);
    while (auto* collider = note.getComponentInChildren<platform::Collider>(true)) note.world().destroy(*collider);
}
} // namespace

void MoneyZone::awake() {
    gameFlow_ = world().findWithTag("GameManager");
    player_ = world().findWithTag("Player");
    moneys.clear();
    FlyingMoneys.clear();
    // Swapped here so that the notes laid by start() already use the in-game template.
    if (InGame) moneyObj = moneyObjInGame;
}

void MoneyZone::start() {
    // The test also keeps a 0 away from AddMoney(), which would turn it into a random amount.
    if (initalAmount > 0) AddMoney(initalAmount, false, false);
}

// Leaves the initalAmount field alone, so a pile filled this way still counts as an ordinary one
// in CollectMoney(). An amount of 0 becomes a random one, as in AddMoney().
void MoneyZone::SetInitalAmount(std::int32_t amount) {
    AddMoney(amount, false, false);
}

glm::vec3 MoneyZone::notePosition(int order, int k) const {
    const glm::vec3 p = transform().position();
    const glm::vec3 f = platform::vecForward, r = platform::vecRight, u = platform::vecUp;
    // Integer division and remainder truncate toward zero, as the layout was designed: k = -1 for the
    // first note of an empty pile puts it one level below the pile.
    if (isAccumalate)
        return p - hor_margin * f * static_cast<float>(k / 25) + hor_margin * r * static_cast<float>((k % 25) / 5) +
               ver_margin * u * static_cast<float>(k % 5);
    if (InGame) return p - hor_margin * f * static_cast<float>(k / 10) + ver_margin * u * static_cast<float>(k % 10);
    // Only `order` counts here, so every call stacks from the pile's base again, whatever notes
    // already lie there.
    return p + u * (static_cast<float>(order) * 0.25f);
}

GameObject* MoneyZone::placeNote(const GameObject& original, glm::vec3 position) {
    GameObject* note = world().instantiate(original, position, platform::quatIdentity);
    moneys.emplace_back(note);
    return note;
}

void MoneyZone::AddMoney(std::int32_t amount, bool withDelay, bool isDoubleIncome) {
    // A full pile drops the money altogether; it is not saved up for later.
    if (isMax) return;
    // 0 is a request for a random amount, drawn before any doubling.
    if (amount == 0) amount = random().range(30, 100);
    if (isDoubleIncome) amount *= 2;
    actualAmount += amount;
    // Small sums are owed but lay no note: two calls of 5 leave actualAmount at 10 and the pile
    // without notes, and PlayerEntered() passes over it until a later call lays one.
    if (amount < moneyPerNote) return;
    const GameObject* original = moneyObj.get();
    if (original == nullptr) return;
    // The remainder is not pictured but stays in actualAmount: 100 money gives 14 notes and 2
    // over. With capacity 60, 500 money asks for 71 notes, shows at most 60 and still pays 500.
    const int notes = amount / moneyPerNote;
    for (int order = 0; order < notes; ++order) {
        if (numOfMoney + 1 > capacity) break;
        GameObject* note = placeNote(*original, notePosition(order, numOfMoney - 1));
        if (!isAccumalate) removePhysics(*note);
        ++numOfMoney;
        // The first note shows at once and the others follow 0.05 seconds apart, so the third
        // appears after 0.1 seconds. All of them are in moneys from the start, so a collection in
        // between takes the hidden ones too.
        if (withDelay && order > 0) {
            note->setActive(false);
            startRoutine(showLater(note, static_cast<float>(order) * noteDelayStepSeconds));
        }
    }
}

platform::Routine MoneyZone::showLater(ObjectRef note, float delaySeconds) {
    co_await platform::seconds(delaySeconds);
    if (GameObject* go = note.get()) go->setActive(true);
}

void MoneyZone::setBodyKinematic(GameObject& note, bool kinematic) {
    if (auto* body = note.getComponentInChildren<platform::Rigidbody>(true)) body->isKinematic = kinematic;
}

// Lays a heap for show: it ignores capacity and leaves actualAmount as it was, so collecting these
// notes pays nothing extra. They are held kinematic, with the pile's box off, until
// bigPileSettles() lets them go.
void MoneyZone::ShowMoney() {
    const GameObject* original = isCoins ? coinObj.get() : moneyObj.get();
    if (original == nullptr) return;
    const int count = random().range(100, 200);
    for (int order = 0; order < count; ++order) {
        GameObject* note = placeNote(*original, notePosition(order, numOfMoney - 1));
        ++numOfMoney;
        setBodyKinematic(*note, true);
    }
    if (auto* box = getComponent<platform::BoxCollider>()) box->setEnabled(false);
    if (const GameObject* effect = winEffect.get()) {
        GameObject* copy = world().instantiate(*effect, transform().position(), platform::quatIdentity);
        if (auto* particles = copy->getComponentInChildren<platform::ParticleEffect>(true)) particles->Play();
        world().destroy(*copy, 3.0f);
    }
    startRoutine(bigPileSettles());
}

// A second later the heap is let go and tumbles under physics.
platform::Routine MoneyZone::bigPileSettles() {
    co_await platform::seconds(1.0f);
    if (auto* box = getComponent<platform::BoxCollider>()) box->setEnabled(true);
    // Goes through moneys as it is after the wait, so notes collected in the meantime are left to
    // their flight.
    for (const ObjectRef& note : moneys) {
        if (GameObject* go = note.get()) setBodyKinematic(*go, false);
    }
}

// Reaching capacity does not lead here; it only stops new notes. This state makes AddMoney()
// refuse money until UnFull(), which a collection calls.
void MoneyZone::Full() {
    if (isMax) return;
    isMax = true;
    if (GameObject* sign = MaxWord.get()) sign->setActive(true);
}

void MoneyZone::UnFull() {
    isMax = false;
    if (GameObject* sign = MaxWord.get()) sign->setActive(false);
}

void MoneyZone::CallNext() {
    if (SellingPoint* point = getComponentInParent<SellingPoint>()) point->NextCustomer();
}

void MoneyZone::onTriggerEnter(platform::Collider& other) {
    if (other.bodyObject().tag() == tags::Player) PlayerEntered();
}

void MoneyZone::PlayerEntered() {
    if (moneys.empty()) return; // a pile with no note is not collected
    if (TutorialCheck) {
        // Cleared first, so the tutorial hears of one collection only.
        TutorialCheck = false;
        if (Tutorial* tutorial = currentTutorial.get()) tutorial->CollectedMoney();
    }
    CollectMoney();
}

platform::Routine MoneyZone::askForInterstitial() {
    co_await platform::seconds(1.0f);
    if (AdsManager* ads = AdsManager::instance.get()) ads->CheckIfShowISInterval();
}

void MoneyZone::CollectMoney() {
    // Piles with a starting amount of their own, and every pile in the tutorial scene, do not ask
    // for an ad.
    if (initalAmount == 0 && world().activeSceneBuildIndex() != tutorialBuildIndex) startRoutine(askForInterstitial());
    // Replaces the notes of an earlier collection that may still be in the air; their routines
    // carry their own handles and finish without the list.
    FlyingMoneys = moneys;
    moneys.clear();
    numOfMoney = 0;
    // fly() waits at least one physics step before it erases from FlyingMoneys, so the list does
    // not change under this loop.
    for (const ObjectRef& note : FlyingMoneys) startRoutine(fly(note));
    if (isMax) UnFull();
    if (platform::Haptics* haptics = world().services().haptics) haptics->play(platform::HapticPreset::Selection);
    // Must come before the amount is zeroed, and before FirstMoneyCollected() below, which stores
    // the wallet along with the pile's flag.
    if (MoneyManager* wallet = walletOf(gameFlow_)) wallet->AddMoney(actualAmount);
    actualAmount = 0;
    // The factory's starting pile is laid out again by a restart until it is known to be taken.
    if (LevelManger* level = world().findObjectOfType<LevelManger>();
        level != nullptr && level->firstMoney.get() == &gameObject())
        level->FirstMoneyCollected();
    if (SoundManager* sound = SoundManager::instance.get()) sound->PlayMoneySound();
}

// A note bursts up and away, waits a moment, then homes in on the moving player; the wallet has
// already been credited, so the flight is only a picture. Steps every physics step.
platform::Routine MoneyZone::fly(ObjectRef note) {
    GameObject* go = note.get();
    if (go == nullptr) co_return;
    // A note still waiting in showLater() is hidden and has to be shown for its flight.
    go->setActive(true);
    if (auto* outline = go->getComponentInChildren<platform::Outline>(true)) outline->setEnabled(false);
    const float dt = platform::Time::fixedStepSeconds;
    const glm::vec3 start = go->transform().position();
    const glm::vec3 target =
        start + glm::vec3(random().range(-4.0f, 4.0f), random().range(4.0f, 6.0f), random().range(-2.0f, 2.0f));
    // Moves at about 20 units a second: a burst over 5 units takes about a quarter of a second.
    // The floor avoids dividing by zero, and clamp01 below stops the last step from overshooting.
    const float burstStep = 20.0f / std::max(glm::distance(start, target), 1e-3f) * dt;
    for (float t = 0.0f; t <= 1.0f;) {
        t += burstStep;
        if ((go = note.get()) == nullptr) co_return;
        go->transform().setPosition(glm::mix(start, target, platform::clamp01(t)));
        go->transform().rotate({0.0f, 10.0f, 10.0f});
        co_await platform::fixedStep();
    }
    co_await platform::seconds(random().range(0.0f, 0.4f));
    if ((go = note.get()) == nullptr) co_return;
    // Captures `go` by reference so that it sees the pointer looked up again in each step. Without
    // a player, the note aims one unit above itself.
    auto playerTarget = [this, &go]() {
        GameObject* p = player_.get();
        return (p != nullptr ? p->transform().position() : go->transform().position()) + platform::vecUp;
    };
    const glm::vec3 from = go->transform().position();
    // The pace is fixed from the distance at this moment, so 10 units take about 0.2 seconds. The
    // target is read again in each step, so the note still ends at a player who moves away.
    const float homeStep = 50.0f / std::max(glm::distance(from, playerTarget()), 1e-3f) * dt;
    for (float s = 0.0f; s <= 1.0f;) {
        s += homeStep;
        if ((go = note.get()) == nullptr) co_return;
        go->transform().setPosition(glm::mix(from, playerTarget(), platform::clamp01(s)));
        co_await platform::fixedStep();
    }
    if ((go = note.get()) == nullptr) co_return;
    // A note handed to the back resources must stay alive, hence the return before the destroy; if
    // there are none, it is destroyed like any other.
    if (isAddtoBack) {
        if (CollectedResources* back = backResources.get()) {
            back->AddResouces(note);
            co_return;
        }
    }
    std::erase(FlyingMoneys, note);
    world().destroy(*go);
}

} // namespace bw

using bw::MoneyZone;

// These names belong to the scene format, so odd spellings such as initalAmount must stay. The
// note lists are not registered; awake() starts them empty.
BW_REGISTER_COMPONENT(MoneyZone) {
    r.field("moneyObj", &MoneyZone::moneyObj);
    r.field("InGame", &MoneyZone::InGame);
    r.field("moneyObjInGame", &MoneyZone::moneyObjInGame);
    r.field("isAccumalate", &MoneyZone::isAccumalate);
    r.field("isCoins", &MoneyZone::isCoins);
    r.field("coinObj", &MoneyZone::coinObj);
    r.field("hor_margin", &MoneyZone::hor_margin);
    r.field("ver_margin", &MoneyZone::ver_margin);
    r.field("capacity", &MoneyZone::capacity);
    r.field("winEffect", &MoneyZone::winEffect);
    r.field("MaxWord", &MoneyZone::MaxWord);
    r.field("isAddtoBack", &MoneyZone::isAddtoBack);
    r.field("backResources", &MoneyZone::backResources);
    r.field("initalAmount", &MoneyZone::initalAmount);
    r.field("TutorialCheck", &MoneyZone::TutorialCheck);
    r.field("currentTutorial", &MoneyZone::currentTutorial);
    r.field("numOfMoney", &MoneyZone::numOfMoney);
    r.field("actualAmount", &MoneyZone::actualAmount);
    r.field("isMax", &MoneyZone::isMax);
    r.op("SetInitalAmount", &MoneyZone::SetInitalAmount);
    r.op("AddMoney", &MoneyZone::AddMoney);
    r.op("ShowMoney", &MoneyZone::ShowMoney);
    r.op("Full", &MoneyZone::Full);
    r.op("UnFull", &MoneyZone::UnFull);
    r.op("CallNext", &MoneyZone::CallNext);
    r.op("CollectMoney", &MoneyZone::CollectMoney);
    r.op("PlayerEntered", &MoneyZone::PlayerEntered);
}
