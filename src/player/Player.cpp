/*
 * Runs the player: steering, animation, vehicle looks, dust, and the claw's entrance and exit. The
 * fixed step reads the joystick, moves the body and records a wanted status; the frame update
 * compares that with the current status and fires the animator triggers for the change.
 * isGameStart, isFalling and isGameFinish together decide whether steering runs at all, and the
 * entrance, exit, Fall, Recover and Win operations set them. Operations may arrive before start
 * has run, so the parts they use are found early or on demand and are checked for null.
 */
#include "player/Player.h"

#include "core/DataManager.h"
#include "core/LevelManger.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Joystick.h"
#include "platform/ParticleEffect.h"
#include "platform/Reflection.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "player/CameraFollow.h"
#include "player/CollectedResources.h"
#include "player/GrabControl.h"
#include "player/PlayerRules.h"

namespace bw {

using platform::GameObject;
using platform::Handle;
using platform::Routine;

namespace {

constexpr float entranceHeight = 20.0f;
constexpr float entranceUnitsPerSecond = 8.0f;
constexpr float exitClawHeight = 20.0f;

// The animator's state-name accessor is being renamed (GetCurrentStateName -> CurrentStateName); either
// spelling compiles here.
template <class A> std::string stateNameOf(A& animator) {
    if constexpr (requires { animator.CurrentStateName(); })
        return animator.CurrentStateName();
    else
        return animator.GetCurrentStateName();
}

// The first enabled component of type T on an active object, in the order objects were made.
template <class T> T* firstEnabled(const platform::World& world) {
    for (T* c : world.findObjectsOfType<T>()) {
        if (c->enabled()) return c;
    }
    return nullptr;
}

void setActive(const Handle<GameObject>& object, bool active) {
    if (GameObject* go = object.get()) go->setActive(active);
}

void enableColliders(const Handle<GameObject>& object, bool enabled) {
    if (GameObject* go = object.get()) {
        for (platform::Collider* c : go->getComponents<platform::Collider>()) c->setEnabled(enabled);
    }
}

} // namespace

// ---------------------------------------------------------------- set-up

// The stack is the object's own: resolved at creation, so that the level manager can set its capacity
// whichever of the two starts first.
void Player::awake() {
    collectedResources = getComponent<CollectedResources>();
}

void Player::start() {
    gameManager = world().findWithTag("GameManager");
    playerStatus = PlayerStatus::Idle;
    animator = getComponentInChildren<platform::Animator>();
    // Must come before the entrance below, which reads this handle to decide whether to switch the
    // body to kinematic.
    rb = getComponent<platform::Rigidbody>();
    // The body never sleeps, so a velocity change always takes.
    if (platform::Rigidbody* body = rb.get()) body->sleepThreshold = 0.0f;
    if (GameObject* stick = world().findWithTag("Joystick")) joystick = stick->getComponent<platform::Joystick>();
    if (!collectedResources.exists()) collectedResources = getComponent<CollectedResources>();

    cameraTransform = world().findWithTag("MainCamera");
    // Taken once, not per frame: moveStep steers relative to this angle, so a later turn of the
    // camera does not by itself change what the stick directions mean.
    if (GameObject* cam = cameraTransform.get()) cameraAngle = cameraYawDegrees(cam->transform().forward());

    // Skipping the claw also skips the saved bonus check, which is made at the end of the
    // entrance.
    if (isSkipGrab)
        isGameStart = true;
    else
        startRoutine(entrance());
    time().setTargetFrameRate(60);
}

// ---------------------------------------------------------------- movement and status

void Player::fixedUpdate() {
    moveStep();
}

void Player::moveStep() {
    // Leaves without touching velocity or the wanted status, so whoever sets one of these flags
    // has to bring the body to rest if that is needed.
    if (!isGameStart || isFalling || isGameFinish) return;
    platform::Joystick* stick = joystick.get();
    // A missing joystick reads as centred, which leads to the standing branch below.
    const float h = stick != nullptr ? stick->Horizontal() : 0.0f;
    const float v = stick != nullptr ? stick->Vertical() : 0.0f;
    const glm::vec3 d = steeringDirection(h, v, cameraAngle);
    const float m = glm::length(d);
    const float dt = time().fixedDeltaTime();
    const CollectedResources* stack = collectedResources.get();
    const bool carrying = stack != nullptr && stack->count() > 0;

    if (!isZooming && m > joystickDeadZone) {
        // Adds to the present velocity instead of replacing it: a direction of length 1 with speed
        // 100 and a 0.02 s step adds 2 units per second.
        addVelocity(d * (speed * dt));
        transform().setRotation(turnTowards(transform().rotation(), d, turnDegreesPerSecond * dt));
        // Only records the wanted status; the triggers follow in applyStatus on the next frame
        // update.
        new_playerStatus = carrying ? PlayerStatus::Holding_Moving : PlayerStatus::Moving;
        // The scooter keeps the fixed value of 1 that ChangeOutlook gives it.
        if (playerOutlook != PlayerOutlook::Scooter) setWalkingSpeed(m);
        // The deflection is tested only while the dust is off. Once on, it lasts through softer
        // steering until the player stands still.
        if (!isDustOn) {
            if (m > dustStartDeflection)
                StartDust();
            else
                StopDust();
        }
        return;
    }

    // Also reached with the stick pushed while isZooming is set, which is how a camera show holds
    // the player. All three axes are cleared, so the body stops at once instead of sliding on.
    setVelocity(glm::vec3(0.0f));
    if (isDustOn) StopDust();
    new_playerStatus = carrying ? PlayerStatus::Holding_Idle : PlayerStatus::Idle;
    switch (playerOutlook) {
    case PlayerOutlook::Car:
    case PlayerOutlook::Trolley:
        setWalkingSpeed(0.0f);
        break;
    case PlayerOutlook::Scooter:
        break;
    case PlayerOutlook::Normal:
    default:
        // On foot the value is corrected only when the rule returns one; otherwise it is left as
        // it is. The animator's present state is part of the decision.
        if (auto fix = standingWalkCorrection(new_playerStatus, walkingSpeed(), currentState())) setWalkingSpeed(*fix);
        break;
    }
}

void Player::update() {
    applyStatus();
}

void Player::applyStatus() {
    // Fixed steps and frames do not run one to one. Comparing here fires triggers once per change,
    // and a status that came and went between two frames fires none.
    if (new_playerStatus == playerStatus) return;
    const CollectedResources* stack = collectedResources.get();
    const bool back = stack != nullptr && stack->isBackHoldiing;
    // The triggers depend on both the old and the new status, so playerStatus may be overwritten
    // only after this loop.
    for (const TriggerChange& change :
         statusTriggers(new_playerStatus, playerStatus, playerOutlook, back, currentState())) {
        if (change.set)
            setTrigger(change.name);
        else
            resetTrigger(change.name);
    }
    playerStatus = new_playerStatus;
}

// ---------------------------------------------------------------- operations

void Player::StartGame() {
    isGameStart = true;
}

void Player::MoveIn() {
    startRoutine(entrance());
}

void Player::MoveOut() {
    startRoutine(exit());
}

void Player::RecourcesCollect(Handle<GameObject> resource) {
    if (CollectedResources* stack = collectedResources.get()) stack->AddResouces(resource);
}

void Player::Win() {
    // Stops steering from the next fixed step on; this file does not clear the flag again.
    isGameFinish = true;
    setTrigger("Idle");
    if (CollectedResources* stack = collectedResources.get()) {
        // The carried items are only hidden; they stay in the stack's list.
        for (const Handle<GameObject>& item : stack->collectedResources) setActive(item, false);
    }
    // The one second gap leaves the idle pose visible before the dance starts.
    invoke("WinDance", 1.0f);
}

void Player::WinDance() {
    transform().setRotation(platform::quatFromEuler({0.0f, 180.0f, 0.0f}));
    // Puts away any vehicle and moves the body back to its zero offset. The normal look sets no
    // trigger of its own, so the Win trigger below is not competing with one.
    ChangeOutlook(PlayerOutlook::Normal);
    setWalkingSpeed(1.0f);
    setTrigger("Win");
}

void Player::Fall() {
    // A second call during a fall is ignored, so the stack's ObjectFall runs once per fall.
    if (isFalling) return;
    setTrigger("Fall");
    // Takes the body out of the physics simulation until Recover gives it back.
    setKinematic(true);
    if (CollectedResources* stack = collectedResources.get()) stack->ObjectFall();
    isFalling = true;
}

void Player::Recover() {
    // Without a fall before it this must do nothing, or it would switch off the kinematic state
    // that the entrance relies on.
    if (!isFalling) return;
    setTrigger("Idle");
    isFalling = false;
    setKinematic(false);
}

// Switches the look as one unit: vehicle objects, body position, collider set and animation. It
// can be called again with the same look, since each part is set outright and not toggled.
void Player::ChangeOutlook(PlayerOutlook _playerOutlook) {
    playerOutlook = _playerOutlook;
    setActive(Scooter, playerOutlook == PlayerOutlook::Scooter);
    setActive(Car, playerOutlook == PlayerOutlook::Car);
    setActive(Trolley, playerOutlook == PlayerOutlook::Trolley);

    // Stays zero for the normal look, which brings the body back from a vehicle's offset.
    glm::vec3 bodyOffset(0.0f);
    switch (playerOutlook) {
    case PlayerOutlook::Scooter:
        bodyOffset = playScooterPos;
        break;
    case PlayerOutlook::Car:
        bodyOffset = playCarPos;
        break;
    case PlayerOutlook::Trolley:
        bodyOffset = playTrolleyPos;
        break;
    default:
        break;
    }
    if (GameObject* body = playerBody.get()) body->transform().setLocalPosition(bodyOffset);

    // Enable the new collider set last, so that a set shared by two outlooks stays on.
    enableColliders(bodyCollider, false);
    enableColliders(carCollider, false);
    enableColliders(trolleyCollider, false);
    if (playerOutlook == PlayerOutlook::Car)
        enableColliders(carCollider, true);
    else if (playerOutlook == PlayerOutlook::Trolley)
        enableColliders(trolleyCollider, true);
    else
        enableColliders(bodyCollider, true);

    // Walking is reset for the scooter and the trolley so that a trigger still pending cannot pull
    // the animator out of the new pose.
    switch (playerOutlook) {
    case PlayerOutlook::Scooter:
        resetTrigger("Walking");
        setTrigger("Idle");
        // moveStep does not write this value for the scooter, so it has to be right from here on.
        setWalkingSpeed(1.0f);
        break;
    case PlayerOutlook::Car:
        setTrigger("Driving");
        if (CollectedResources* stack = collectedResources.get()) stack->RepositionResource();
        if (GameObject* dust = dustObj.get()) dust->transform().setLocalPosition(DustCarPos);
        break;
    case PlayerOutlook::Trolley:
        resetTrigger("Walking");
        setTrigger("Trolley");
        if (CollectedResources* stack = collectedResources.get()) stack->RepositionResource();
        if (GameObject* dust = dustObj.get()) dust->transform().setLocalPosition(DustTrolleyPos);
        break;
    default:
        break;
    }
}

void Player::UpdateSpeed() {
    // Without an enabled data manager the speed keeps its present value.
    if (const DataManager* data = dataManager()) speed = static_cast<float>(data->walkingSpeed);
}

void Player::UpdateCapacity() {
    CollectedResources* stack = collectedResources.get();
    if (stack == nullptr) return;
    if (const DataManager* data = dataManager()) stack->capacity = data->capacity;
    // Cleared whatever the stack holds, so a mark set under the old capacity does not outlive the
    // change.
    stack->isFull = false;
}

void Player::StartDust() {
    // Set even when there is no effect to play; otherwise moveStep would try to start it again on
    // each step.
    isDustOn = true;
    if (GameObject* dust = dustObj.get()) {
        if (auto* effect = dust->getComponent<platform::ParticleEffect>()) effect->Play();
    }
}

void Player::StopDust() {
    isDustOn = false;
    if (GameObject* dust = dustObj.get()) {
        if (auto* effect = dust->getComponent<platform::ParticleEffect>()) effect->Stop();
    }
}

// ---------------------------------------------------------------- entrance and exit

Routine Player::entrance() {
    const glm::vec3 p = transform().position();
    // The claw carries the body: kinematic on the way down, so gravity does not pull it between frames.
    platform::Rigidbody* body = rb.get();
    // A player without a body counts as kinematic, so both switches in this routine are skipped. A
    // body that was kinematic beforehand likewise stays so afterwards.
    const bool wasKinematic = body == nullptr || body->isKinematic;
    if (!wasKinematic) setKinematic(true);
    transform().setPosition({p.x, entranceHeight, p.z});
    Handle<GameObject> claw;
    if (GameObject* prototype = grab.get()) {
        // Made as a child of the player, so the claw rides down with it and needs no move of its
        // own.
        GameObject* copy = world().instantiate(*prototype, &transform());
        copy->transform().setLocalPosition({0.0f, grabY, 0.0f});
        copy->transform().setLocalRotation(platform::quatIdentity);
        if (auto* control = copy->getComponent<GrabControl>()) control->GrabPlayerIn();
        claw = copy;
    }
    // Coming down 20 units at 8 per second takes about 2.5 s, or some 150 placements at 60 frames
    // per second. The end height is always 0, whatever height the player was authored at.
    co_await clawMove(&gameObject(), {p.x, 0.0f, p.z}, entranceUnitsPerSecond, time().unscaledDeltaTime());

    GrabControl* control = nullptr;
    if (GameObject* copy = claw.get()) {
        // Hands the claw to the player's own parent, so it no longer follows when the player walks
        // off.
        copy->transform().setParent(transform().parent());
        control = copy->getComponent<GrabControl>();
        if (control != nullptr) control->OpenGrab();
    }
    // If a fall began during the descent, the body has to stay kinematic; Recover releases it
    // later.
    if (!wasKinematic && !isFalling) setKinematic(false);
    // Steering opens before the wait, so the player can already leave while the claw is opening.
    isGameStart = true;
    co_await platform::seconds(1.0f);

    if (LevelManger* level = firstEnabled<LevelManger>(world())) level->CheckSavedBonus();
    // The handle is read again because the claw may have been destroyed during the wait. MoveOut
    // removes the claw after its rise; a copy without that component is destroyed here instead.
    if (GameObject* copy = claw.get()) {
        if (auto* c = copy->getComponent<GrabControl>())
            c->MoveOut();
        else
            world().destroy(*copy);
    }
}

Routine Player::exit() {
    world().time().setTimeScale(1.0f);
    // Ends steering, so moveStep no longer writes velocities while the claw comes down.
    isGameStart = false;
    if (GameObject* prototype = grab.get()) {
        const glm::vec3 p = transform().position();
        // Placed in the world and not under the player: it has to descend on its own, and pickUp
        // attaches it once it has closed. The height is absolute, so from 20 down to 3 it covers
        // 17 units, a little over a second at 15 per second.
        GameObject* copy = world().instantiate(*prototype, {p.x, exitClawHeight, p.z}, platform::quatIdentity);
        if (auto* control = copy->getComponent<GrabControl>()) control->MoveIn(this);
    }
    co_await platform::seconds(1.0f);
}

// ---------------------------------------------------------------- partners

// The level manager switches the vehicle at creation, possibly before this player has started: the
// controller is found on first use, so that the vehicle's pose is not lost.
platform::Animator* Player::anim() {
    if (!animator.exists()) animator = getComponentInChildren<platform::Animator>();
    return animator.get();
}

void Player::setTrigger(std::string_view name) {
    if (platform::Animator* a = anim()) a->SetTrigger(std::string(name));
}

void Player::resetTrigger(std::string_view name) {
    if (platform::Animator* a = anim()) a->ResetTrigger(std::string(name));
}

void Player::setWalkingSpeed(float value) {
    if (platform::Animator* a = anim()) a->SetFloat("WalkingSpeed", value);
}

float Player::walkingSpeed() const {
    // The const readers use only the animator already found, without searching for it; with none
    // they report 0 here and an empty state name below.
    platform::Animator* a = animator.get();
    return a != nullptr ? a->GetFloat("WalkingSpeed") : 0.0f;
}

std::string Player::currentState() const {
    platform::Animator* a = animator.get();
    return a != nullptr ? stateNameOf(*a) : std::string();
}

void Player::setVelocity(glm::vec3 v) {
    if (platform::Rigidbody* body = rb.get()) body->setVelocity(v);
}

void Player::addVelocity(glm::vec3 dv) {
    if (platform::Rigidbody* body = rb.get()) body->AddVelocityChange(dv);
}

void Player::setKinematic(bool kinematic) {
    if (platform::Rigidbody* body = rb.get()) body->setKinematic(kinematic);
}

DataManager* Player::dataManager() const {
    // Looked up on each call and not cached, so a data manager that appears or is enabled later is
    // still found.
    return firstEnabled<DataManager>(world());
}

// These strings are what lookups by name match, such as readField and callOperation, so renaming a
// member in C++ must leave its string alone.
BW_REGISTER_COMPONENT(Player) {
    r.field("gameManager", &Player::gameManager);
    r.field("isGameStart", &Player::isGameStart);
    r.field("isGameFinish", &Player::isGameFinish);
    r.field("rb", &Player::rb);
    r.field("animator", &Player::animator);
    r.field("playerStatus", &Player::playerStatus);
    r.field("new_playerStatus", &Player::new_playerStatus);
    r.field("speed", &Player::speed);
    r.field("joystick", &Player::joystick);
    r.field("collectedResources", &Player::collectedResources);
    r.field("playerOutlook", &Player::playerOutlook);
    r.field("Scooter", &Player::Scooter);
    r.field("Car", &Player::Car);
    r.field("Trolley", &Player::Trolley);
    r.field("playerBody", &Player::playerBody);
    r.field("playScooterPos", &Player::playScooterPos);
    r.field("playCarPos", &Player::playCarPos);
    r.field("playTrolleyPos", &Player::playTrolleyPos);
    r.field("bodyCollider", &Player::bodyCollider);
    r.field("carCollider", &Player::carCollider);
    r.field("trolleyCollider", &Player::trolleyCollider);
    r.field("isSkipGrab", &Player::isSkipGrab);
    r.field("grab", &Player::grab);
    r.field("grabY", &Player::grabY);
    r.field("isFalling", &Player::isFalling);
    r.field("isZooming", &Player::isZooming);
    r.field("dustObj", &Player::dustObj);
    r.field("DustTrolleyPos", &Player::DustTrolleyPos);
    r.field("DustCarPos", &Player::DustCarPos);
    r.field("isDustOn", &Player::isDustOn);
    r.field("cameraTransform", &Player::cameraTransform);
    r.field("cameraAngle", &Player::cameraAngle);
    r.op("StartGame", &Player::StartGame);
    r.op("MoveIn", &Player::MoveIn);
    r.op("MoveOut", &Player::MoveOut);
    r.op("RecourcesCollect", &Player::RecourcesCollect);
    r.op("Win", &Player::Win);
    r.op("WinDance", &Player::WinDance);
    r.op("Fall", &Player::Fall);
    r.op("Recover", &Player::Recover);
    r.op("ChangeOutlook", &Player::ChangeOutlook);
    r.op("UpdateSpeed", &Player::UpdateSpeed);
    r.op("UpdateCapacity", &Player::UpdateCapacity);
    r.op("StartDust", &Player::StartDust);
    r.op("StopDust", &Player::StopDust);
}

} // namespace bw
