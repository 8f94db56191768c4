/*
 * Moves a claw and whatever it carries. The free routine clawMove does the straight moves;
 * departure uses it to rise and then destroys the claw, and pickUp uses it to come down before
 * lifting the player in its own loop. Because routines wait between frames, objects are held by
 * handle and looked up again after a wait.
 */
#include "player/GrabControl.h"

#include "platform/Animation.h"
#include "platform/Reflection.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "player/Player.h"

namespace bw {

using platform::GameObject;
using platform::Handle;
using platform::Routine;

namespace {
constexpr float departureHeight = 20.0f;
constexpr float pickUpHeight = 3.0f;
constexpr float liftHeight = 25.0f;
constexpr float clawUnitsPerSecond = 15.0f;
} // namespace

Routine clawMove(Handle<GameObject> object, glm::vec3 target, float unitsPerSecond, float firstFrameSeconds) {
    GameObject* go = object.get();
    if (go == nullptr) co_return;
    const glm::vec3 start = go->transform().position();
    const float distance = glm::length(target - start);
    // The increment is fixed once, from the frame the move starts in; a frame of no length (a world that
    // has not stepped yet) counts as one at 60 frames per second.
    if (firstFrameSeconds <= 0.0f) firstFrameSeconds = 1.0f / 60.0f;
    // Share of the path covered per frame: 17 units at 15 per second and 1/60 s give about 0.0147,
    // so some 68 placements. With no distance to cover, 2 ends the move after one placement and
    // avoids dividing by zero.
    const float step = distance > 1e-6f ? unitsPerSecond / distance * firstFrameSeconds : 2.0f;
    float t = step;
    while (true) {
        go->transform().setPosition(glm::mix(start, target, platform::clamp01(t)));
        co_await platform::endOfFrame();
        go = object.get();
        // Tested after the placement, so the move ends only once a clamped t has put the object
        // exactly on the target.
        if (go == nullptr || t > 1.0f) co_return;
        t += step;
    }
}

void GrabControl::awake() {
    // Needed this early because Player's entrance calls GrabPlayerIn straight after making its
    // copy of the claw; inactive children are searched too.
    _animation = getComponentInChildren<platform::Animation>(true);
}

void GrabControl::play(std::string_view clip) {
    if (platform::Animation* animation = _animation.get()) animation->Play(std::string(clip));
}

void GrabControl::GrabPlayerIn() {
    play("GrabClosePoseAni");
}
void GrabControl::OpenGrab() {
    play("GrabOpenAni");
}
void GrabControl::CloseGrab() {
    play("GrabCloseAni");
}
void GrabControl::GrabPlayerOut() {
    play("GrabOpenPoseAni");
}

void GrabControl::MoveOut() {
    startRoutine(departure());
}

void GrabControl::MoveIn(Handle<Player> player) {
    startRoutine(pickUp(player));
}

Routine GrabControl::departure() {
    const glm::vec3 p = transform().position();
    co_await clawMove(&gameObject(), {p.x, departureHeight, p.z}, clawUnitsPerSecond, time().unscaledDeltaTime());
    world().destroy(gameObject());
}

Routine GrabControl::pickUp(Handle<Player> player) {
    GrabPlayerOut();
    transform().setEulerAngles({0.0f, 180.0f, 0.0f});
    const glm::vec3 p = transform().position();
    co_await clawMove(&gameObject(), {p.x, pickUpHeight, p.z}, clawUnitsPerSecond, time().unscaledDeltaTime());
    CloseGrab();
    co_await platform::seconds(1.0f);
    // The player may have gone during the descent and the one second wait, so the handle is read
    // only now.
    Player* target = player.get();
    if (target == nullptr) co_return;
    // The claw becomes a child of the player, so the loop below moves only the player and the claw
    // comes along.
    transform().setParent(&target->transform());
    // Carried off for good: the body follows the claw instead of falling between frames.
    if (platform::Rigidbody* rb = target->rb.get()) rb->setKinematic(true);
    // The lift counts from 0 and adds the step before each placement.
    Handle<GameObject> body = &target->gameObject();
    const glm::vec3 start = target->transform().position();
    const glm::vec3 end(start.x, liftHeight, start.z);
    const float distance = glm::length(end - start);
    const float frameSeconds = time().unscaledDeltaTime() > 0.0f ? time().unscaledDeltaTime() : 1.0f / 60.0f;
    const float step = distance > 1e-6f ? clawUnitsPerSecond / distance * frameSeconds : 2.0f;
    float t = 0.0f;
    while (t <= 1.0f) {
        // Unlike clawMove, the step is added before placing, so the pass that takes t past 1 is
        // the one that lands on the end height.
        t += step;
        GameObject* go = body.get();
        if (go == nullptr) co_return;
        go->transform().setPosition(glm::mix(start, end, platform::clamp01(t)));
        co_await platform::endOfFrame();
    }
}

BW_REGISTER_COMPONENT(GrabControl) {
    r.field("_animation", &GrabControl::_animation);
    r.op("GrabPlayerIn", &GrabControl::GrabPlayerIn);
    r.op("OpenGrab", &GrabControl::OpenGrab);
    r.op("CloseGrab", &GrabControl::CloseGrab);
    r.op("GrabPlayerOut", &GrabControl::GrabPlayerOut);
    r.op("MoveOut", &GrabControl::MoveOut);
    r.op("MoveIn", &GrabControl::MoveIn);
}

} // namespace bw
