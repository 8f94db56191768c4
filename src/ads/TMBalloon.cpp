/*
 * Flies a balloon down to a landing point, parts it from its box and scatters copies of item
 * templates around the box. MoveIn sets the load and the target and starts flight, which runs both
 * legs through glide and calls OpenBox between them. OpenBox makes the items solid and starts one
 * settle routine per item, which later turns it back into a trigger that can be picked up.
 */
#include "ads/TMBalloon.h"

#include "core/GameManager.h"
#include "core/GameTypes.h"
#include "platform/Animation.h"
#include "platform/Collider.h"
#include "platform/MathUtil.h"
#include "platform/Random.h"
#include "platform/Reflection.h"
#include "platform/Rigidbody.h"
#include "platform/Time.h"
#include "platform/World.h"
#include "player/ResourcesItem.h"
#include "production/FinishProduct.h"
#include "sales/TruckControl.h"

#include <algorithm>
#include <vector>

namespace bw {

using platform::GameObject;

namespace {
constexpr float dropHeight = 10.0f;
constexpr float flightSpeed = 10.0f;
constexpr float tumbleSeconds = 2.0f;
constexpr float boxLifeSeconds = 1.0f;
constexpr float balloonLifeSeconds = 3.0f;
constexpr const char* boxOpenClip = "TM_BOX_Open";

// Moves `self` from `from` to `to` at `speed` units per second, one blend step per physics step; the
// parameter starts one step in.
platform::Routine glide(platform::Handle<platform::Transform> self, glm::vec3 from, glm::vec3 to, float speed) {
    // The step is the share of the way covered per physics step: 10 units at 10 units per second
    // with a 0.02 s physics step gives 0.02. The lower bound on the distance prevents a division
    // by zero when both ends coincide.
    const float step = speed / std::max(glm::distance(from, to), 1e-4f) * platform::Time::fixedStepSeconds;
    for (float t = step;; t += step) {
        // Looked up anew after each wait, as the object may have been destroyed meanwhile.
        platform::Transform* tr = self.get();
        if (tr == nullptr) co_return;
        tr->setPosition(from + (to - from) * std::min(t, 1.0f));
        co_await platform::fixedStep();
        if (t > 1.0f) co_return;
    }
}
} // namespace

void TMBalloon::start() {
    gameManager = world().findWithTag(tags::GameManager);
}

void TMBalloon::MoveIn(glm::vec3 pos, std::int32_t num) {
    numOfPro = num;
    targetPos = pos;
    transform().setPosition(pos + glm::vec3(0.0f, dropHeight, 0.0f));
    startRoutine(flight());
}

platform::Routine TMBalloon::flight() {
    co_await glide(&transform(), transform().position(), targetPos, flightSpeed);
    // Landed: the box stays on the ground and opens while the balloon rises away.
    if (GameObject* box = Box.get()) box->transform().setParent(transform().parent(), true);
    OpenBox();
    const glm::vec3 landed = transform().position();
    // riseHeight is the height to reach, not a distance: from a landing at y = 0 the rise of 30
    // units takes about 3 seconds.
    co_await glide(&transform(), landed, {landed.x, riseHeight, landed.z}, flightSpeed);
    if (GameObject* box = Box.get()) world().destroy(*box, boxLifeSeconds);
    world().destroy(gameObject(), balloonLifeSeconds);
}

void TMBalloon::OpenBox() {
    GameObject* box = Box.get();
    if (box != nullptr) {
        if (auto* clip = box->getComponent<platform::Animation>()) clip->Play(boxOpenClip);
    }
    std::vector<FinishProduct*> sellable;
    for (FinishProduct* stack : world().findObjectsOfType<FinishProduct>())
        if (stack->isSellable) sellable.push_back(stack);
    const std::vector<TruckControl*> trucks = world().findObjectsOfType<TruckControl>();
    // Without either source the random index below would have nothing to point at.
    if (sellable.empty() && trucks.empty()) return;
    const GameObject* gm = gameManager.get();
    if (gm == nullptr) gm = world().findWithTag(tags::GameManager);
    const GameManager* flow = gm != nullptr ? gm->getComponent<GameManager>() : nullptr;
    if (flow == nullptr) return;
    platform::Random& random = world().random();
    const glm::vec3 origin = box != nullptr ? box->transform().position() : transform().position();
    for (int i = 0; i < numOfPro; ++i) {
        // Trucks take precedence as a group: with two trucks and three sellable stacks, the draws
        // pick index 0 or 1 among the trucks. Each item draws anew, so one box can hold mixed
        // kinds.
        const ResourcesType kind =
            !trucks.empty()
                ? trucks[static_cast<std::size_t>(random.range(0, static_cast<int>(trucks.size())))]->goodsType
                : sellable[static_cast<std::size_t>(random.range(0, static_cast<int>(sellable.size())))]
                      ->finishProductType;
        const GameObject* original = flow->outputTemplate(kind);
        // A failed draw is not repeated, so fewer than numOfPro items may come out.
        if (original == nullptr) continue;
        const glm::vec3 at =
            origin + glm::vec3(random.range(-1.0f, 1.0f), random.range(0.0f, 1.0f) + 1.5f, random.range(-1.0f, 1.0f));
        GameObject* item = world().instantiate(*original, at, platform::quatIdentity);
        if (item == nullptr) continue;
        item->setActive(true);
        // It tumbles out as a solid body first; only then can it be picked up.
        auto& body = item->addComponent<platform::Rigidbody>();
        body.mass = 10.0f;
        body.drag = 4.0f;
        body.angularDrag = 2.0f;
        body.refreshSettings();
        // Solid colliders let the item land on the ground; as triggers they would let it fall
        // through.
        for (platform::Collider* c : item->getComponents<platform::Collider>()) {
            c->isTrigger = false;
            c->refreshShape();
        }
        if (auto* loose = item->getComponent<ResourcesItem>()) loose->setEnabled(false);
        startRoutine(settle(item));
    }
}

platform::Routine TMBalloon::settle(ObjectRef item) {
    co_await platform::seconds(tumbleSeconds);
    GameObject* go = item.get();
    if (go == nullptr) co_return;
    // The body goes before the colliders become triggers again, since gravity would otherwise pull
    // the item through the ground.
    if (auto* body = go->getComponent<platform::Rigidbody>()) world().destroy(*body);
    for (platform::Collider* c : go->getComponents<platform::Collider>()) {
        c->isTrigger = true;
        c->refreshShape();
    }
    if (auto* loose = go->getComponent<ResourcesItem>()) loose->setEnabled(true);
}

} // namespace bw

using bw::TMBalloon;

BW_REGISTER_COMPONENT(TMBalloon) {
    r.field("targetPos", &TMBalloon::targetPos);
    r.field("numOfPro", &TMBalloon::numOfPro);
    r.field("Box", &TMBalloon::Box);
    r.field("gameManager", &TMBalloon::gameManager);
    r.op("MoveIn", &TMBalloon::MoveIn);
    r.op("OpenBox", &TMBalloon::OpenBox);
}
