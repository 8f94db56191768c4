/*
 * Runs one of two timed routines from start(), each a plain list of waits and single actions on
 * the scene's objects. The opening ends by launching a third routine for the camera, which runs
 * beside it. Objects are reached through handles, and one that is unset or gone just skips its
 * step.
 */
#include "ads/AdsControl.h"

#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "player/MultipleTargetsCamera.h"
#include "player/Player.h"

#include <algorithm>

namespace bw {

using platform::GameObject;
using platform::Routine;

namespace {

void setActive(const AdsControl::ObjectRef& object, bool active) {
    if (GameObject* go = object.get()) go->setActive(active);
}

} // namespace

void AdsControl::start() {
    // Taken before the routine starts, since cameraMove() works on `cam`. With no tagged object
    // the field keeps the value it had.
    if (GameObject* main = world().findWithTag("MainCamera")) cam = main->getComponent<platform::Camera>();
    startRoutine(isFallCreative ? fallSequence() : creativeOpening());
}

Routine AdsControl::fallSequence() {
    co_await platform::seconds(4.0f);
    GameObject* p = player.get();
    if (Player* character = p != nullptr ? p->getComponent<Player>() : nullptr) character->Fall();
    co_await platform::seconds(2.0f);
    // Looked up again, as the player can be destroyed during the wait.
    p = player.get();
    if (Player* character = p != nullptr ? p->getComponent<Player>() : nullptr) character->Recover();
}

Routine AdsControl::creativeOpening() {
    co_await platform::seconds(2.5f);
    setActive(firstBubble, false);
    setActive(secondBubble, true);
    if (GameObject* p = player.get())
        if (platform::Animator* animator = p->getComponentInChildren<platform::Animator>())
            animator->SetTrigger("LetsGo");
    co_await platform::seconds(1.0f);
    setActive(secondBubble, false);
    // Started, not awaited: the half second below passes while the camera moves, so `women` is
    // hidden about halfway through its move.
    startRoutine(cameraMove());
    co_await platform::seconds(0.5f);
    setActive(women, false);
}

// One step a frame over a second of scaled time, every value blended on its own (the angles component by
// component, as numbers), then the camera's usual follow takes over from where the move ends.
Routine AdsControl::cameraMove() {
    platform::Camera* camera = cam.get();
    if (camera == nullptr) co_return;
    platform::Transform& t = camera->transform();
    // The start values are read once; blending from the current ones each frame would bend the
    // even motion.
    const glm::vec3 fromPosition = t.position();
    const float fromSize = camera->orthographicSize;
    const glm::vec3 fromAngles = t.eulerAngles();
    float elapsed = 0.0f;
    while (true) {
        co_await platform::nextFrame();
        // `camera` and `t` are valid only while the camera lives, so this check follows the wait.
        if (!cam.exists()) co_return;
        elapsed += time().deltaTime();
        // Capped so that the last frame lands exactly on the view: 0.95 s plus a 0.1 s frame gives
        // 1.05, used as 1.
        const float u = std::min(elapsed / 1.0f, 1.0f);
        t.setPosition(glm::mix(fromPosition, viewPosition, u));
        camera->orthographicSize = fromSize + (viewOrthographicSize - fromSize) * u;
        t.setEulerAngles(glm::mix(fromAngles, viewAngles, u));
        if (elapsed >= 1.0f) {
            if (auto* follow = camera->getComponent<MultipleTargetsCamera>()) follow->setEnabled(true);
            co_return;
        }
    }
}

BW_REGISTER_COMPONENT(AdsControl) {
    r.field("women", &AdsControl::women);
    r.field("player", &AdsControl::player);
    r.field("firstBubble", &AdsControl::firstBubble);
    r.field("secondBubble", &AdsControl::secondBubble);
    r.field("isFallCreative", &AdsControl::isFallCreative);
    r.field("cam", &AdsControl::cam);
}

} // namespace bw
