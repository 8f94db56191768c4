/*
 * Follows the centre of a target list with a smoothed camera and runs timed shows on top of it.
 * The routines never move the camera's position themselves: they swap the targets and the
 * smoothing time, which lateUpdate turns into movement, and change only size and tilt directly. A
 * show swaps in another object, holds the player through its isZooming flag, then returns to the
 * player. The win view empties the list while it pulls back and picks the player up again at the
 * end.
 */
#include "player/MultipleTargetsCamera.h"

#include "platform/Camera.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "player/CameraFollow.h"
#include "player/Player.h"

#include <algorithm>

namespace bw {

using platform::GameObject;
using platform::Handle;
using platform::Routine;

namespace {
constexpr float showSize = 13.0f;
constexpr float returnSize = 15.0f;
constexpr float showSmoothTime = 0.4f;
constexpr float afterShowSmoothTime = 0.1f;
constexpr glm::vec3 winAngles{43.25f, 4.4f, 1.4f};
} // namespace

void MultipleTargetsCamera::start() {
    cam = getComponent<platform::Camera>();
    // The camera's placement in the scene decides the offset, so this must be read before
    // lateUpdate first moves it.
    offset = transform().position();
    if (!mapCam) gameManager = world().findWithTag("GameManager");
    if (GameObject* p = player()) targets.emplace_back(p);
}

void MultipleTargetsCamera::lateUpdate() {
    if (targets.empty()) return;
    std::vector<glm::vec3> positions;
    positions.reserve(targets.size());
    for (const Handle<GameObject>& target : targets) {
        if (GameObject* go = target.get()) positions.push_back(go->transform().position());
    }
    // Targets that are gone are left out (the win view removes blocks as they disappear).
    if (positions.empty()) return;
    // The list passed here holds only living targets, so a vanished one stops pulling on the
    // centre without having to be removed.
    const glm::vec3 goal = followGoal(targetsCentre(positions), offset, mapCam);
    // velocity is carried from frame to frame by the smoothing; resetting it in between would make
    // the camera jerk.
    transform().setPosition(smoothDamp(transform().position(), goal, velocity, smoothTime, time().deltaTime()));
}

void MultipleTargetsCamera::TempZoomTo(Handle<GameObject> zoomObject, float delayTime) {
    ZoomTo(zoomObject, delayTime);
}

void MultipleTargetsCamera::ZoomTo(Handle<GameObject> zoomObject, float delayTime) {
    startRoutine(zoomTo(zoomObject, delayTime));
}

void MultipleTargetsCamera::TempZoomToDouble(Handle<GameObject> firstObject, Handle<GameObject> secondObj,
                                             float delayTime) {
    ZoomToDouble(firstObject, secondObj, delayTime);
}

void MultipleTargetsCamera::ZoomToDouble(Handle<GameObject> firstObj, Handle<GameObject> secondObj, float delayTime) {
    startRoutine(zoomToDouble(firstObj, secondObj, delayTime));
}

void MultipleTargetsCamera::StartPan() {
    startRoutine(zoomOut(16.0f, 1.5f));
}

void MultipleTargetsCamera::StartWinCamera(float /*targetX*/) {
    isWin = true;
    smoothTime = 0.5f;
    // With no targets lateUpdate returns early, so the camera stays in place for the 1.5 s of the
    // pull-back; zoomOut then appends the player.
    targets.clear();
    startRoutine(zoomOut(16.0f, 1.5f));
}

void MultipleTargetsCamera::ZoomOut(float value, glm::vec3 /*targetPos*/, float time) {
    startRoutine(zoomOut(value, time));
}

void MultipleTargetsCamera::RemoveBlock(Handle<GameObject> _block) {
    if (!isWin) return;
    // Removes each entry equal to the handle; outside the win view the call has no effect.
    std::erase(targets, _block);
}

void MultipleTargetsCamera::ZoomBack() {
    targetPlayerOnly();
    smoothTime = 0.2f;
}

void MultipleTargetsCamera::StopTracking() {
    targets.clear();
}

float MultipleTargetsCamera::orthographicSize(float fallback) const {
    const platform::Camera* camera = cam.get();
    return camera != nullptr ? camera->orthographicSize : fallback;
}

void MultipleTargetsCamera::setOrthographicSize(float size) {
    if (platform::Camera* camera = cam.get()) camera->orthographicSize = size;
}

Routine MultipleTargetsCamera::zoomTo(Handle<GameObject> zoomObject, float delayTime) {
    co_await platform::seconds(delayTime);
    // Set only after the delay, so the player can still steer until the show begins. The flag is
    // cleared by the routine's last line, so a new early exit in between would have to clear it as
    // well.
    setPlayerZooming(true);
    smoothTime = showSmoothTime;
    targets = {zoomObject};
    // Starts from the camera's present size, so a show that begins at 16 eases from 16 to 13
    // without a jump.
    co_await changeSize(orthographicSize(returnSize), showSize, 1.0f);
    co_await platform::seconds(1.0f);
    targetPlayerOnly();
    co_await changeSize(showSize, returnSize, 1.0f);
    smoothTime = afterShowSmoothTime;
    setPlayerZooming(false);
}

Routine MultipleTargetsCamera::zoomToDouble(Handle<GameObject> firstObj, Handle<GameObject> secondObj,
                                            float delayTime) {
    co_await platform::seconds(delayTime);
    setPlayerZooming(true);
    smoothTime = showSmoothTime;
    targets = {firstObj};
    co_await changeSize(orthographicSize(returnSize), showSize, 1.0f);
    co_await platform::seconds(1.0f);
    // The size stays at 13 here; only the target changes, and the follow smoothing glides the
    // camera across to the second object.
    targets = {secondObj};
    co_await platform::seconds(2.0f);
    targetPlayerOnly();
    co_await changeSize(orthographicSize(showSize), returnSize, 1.0f);
    smoothTime = afterShowSmoothTime;
    setPlayerZooming(false);
}

// Blends linearly over time: from 15 to 13 in one second, the size is 14 at half a second. Time is
// added before the first write, and the end size is written exactly before returning. The duration
// must be above zero because it divides.
Routine MultipleTargetsCamera::changeSize(float from, float to, float duration) {
    float t = 0.0f;
    while (true) {
        t += time().deltaTime();
        setOrthographicSize(from + (to - from) * std::min(t / duration, 1.0f));
        if (t >= duration) co_return;
        co_await platform::nextFrame();
    }
}

Routine MultipleTargetsCamera::zoomOut(float value, float duration) {
    const float startSize = orthographicSize(value);
    const glm::vec3 startAngles = transform().eulerAngles();
    float t = 0.0f;
    while (true) {
        t += time().deltaTime();
        // A duration of zero or less goes straight to the final view in a single pass.
        const float k = duration > 0.0f ? std::min(t / duration, 1.0f) : 1.0f;
        setOrthographicSize(startSize + k * (value - startSize));
        transform().setEulerAngles(startAngles + k * (winAngles - startAngles));
        if (t >= duration) break;
        co_await platform::nextFrame();
    }
    // Appends to the list instead of replacing it, so targets already there stay in the centre
    // calculation.
    if (GameObject* p = player()) targets.emplace_back(p);
}

void MultipleTargetsCamera::setPlayerZooming(bool zooming) {
    if (GameObject* p = player()) {
        if (Player* pc = p->getComponent<Player>()) pc->isZooming = zooming;
    }
}

void MultipleTargetsCamera::targetPlayerOnly() {
    targets.clear();
    if (GameObject* p = player()) targets.emplace_back(p);
}

GameObject* MultipleTargetsCamera::player() const {
    return world().findWithTag("Player");
}

BW_REGISTER_COMPONENT(MultipleTargetsCamera) {
    r.field("targets", &MultipleTargetsCamera::targets);
    r.field("offset", &MultipleTargetsCamera::offset);
    r.field("smoothTime", &MultipleTargetsCamera::smoothTime);
    r.field("velocity", &MultipleTargetsCamera::velocity);
    r.field("cam", &MultipleTargetsCamera::cam);
    r.field("gameManager", &MultipleTargetsCamera::gameManager);
    r.field("mapCam", &MultipleTargetsCamera::mapCam);
    r.field("isWin", &MultipleTargetsCamera::isWin);
    r.op("TempZoomTo", &MultipleTargetsCamera::TempZoomTo);
    r.op("ZoomTo", &MultipleTargetsCamera::ZoomTo);
    r.op("TempZoomToDouble", &MultipleTargetsCamera::TempZoomToDouble);
    r.op("ZoomToDouble", &MultipleTargetsCamera::ZoomToDouble);
    r.op("StartPan", &MultipleTargetsCamera::StartPan);
    r.op("StartWinCamera", &MultipleTargetsCamera::StartWinCamera);
    r.op("ZoomOut", &MultipleTargetsCamera::ZoomOut);
    r.op("RemoveBlock", &MultipleTargetsCamera::RemoveBlock);
    r.op("ZoomBack", &MultipleTargetsCamera::ZoomBack);
    r.op("StopTracking", &MultipleTargetsCamera::StopTracking);
}

} // namespace bw
