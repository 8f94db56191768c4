/*
 * Keeps a pile of finished items that is filled from the top and emptied from the top. Receiving
 * pushes an item onto Outputs and sends it to the slot for its number; a player standing in the
 * trigger, or a worker that asks, gets the last one through takeTop. Outputs and currentLoad
 * change together in these paths, and the layout and the fullness test rely on that. The blocking
 * flag paces player and worker alike. A bubble with the product's picture appears some time after
 * the player takes the last item, unless something arrives first.
 */
#include "production/FinishProduct.h"

#include "core/GameManager.h"
#include "platform/Collider.h"
#include "platform/Reflection.h"
#include "platform/Rigidbody.h"
#include "platform/SpriteRenderer.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "player/Player.h"
#include "player/ResourcesItem.h"
#include "production/MachineController.h"
#include "production/PileDrawing.h"
#include "production/StackLayout.h"

namespace bw {

using platform::GameObject;
using platform::Routine;

namespace {

constexpr float bubbleDelaySeconds = 4.0f;
constexpr float liftHeight = 1.5f;

// The layered layouts draw their lower layers only (see PileDrawing); the others are a single layer.
const pile_drawing::Grid* drawingGrid(AlignType align) {
    switch (align) {
    case AlignType::Bulk:
        return &pile_drawing::bulkOutput;
    case AlignType::SmallBulk:
        return &pile_drawing::smallBulkOutput;
    default:
        return nullptr;
    }
}
} // namespace

void FinishProduct::start() {
    if (MachineController* machine = getComponentInParent<MachineController>()) {
        machineController = machine;
        // Only ever switches the flag on, so a pile marked by hand keeps its mark even under a
        // machine that needs input. With the flag set, ShowDisplayImg does nothing.
        if (!machine->isRequiredInput) notRequiredInput = true;
    }
    if (notRequiredInput) HideDisplayImg();
}

void FinishProduct::SetFinishProduct(ResourcesType resourcesType) {
    finishProductType = resourcesType;
    // The manager is looked up here rather than in start, so the call does not depend on start
    // having run.
    if (!gameManager.exists()) {
        if (GameObject* go = world().findWithTag("GameManager")) gameManager = go->getComponent<GameManager>();
    }
    const GameManager* gm = gameManager.get();
    GameObject* bubble = DisplayImg.get();
    if (gm == nullptr || bubble == nullptr) return;
    const int i = itemTableIndex(resourcesType);
    // A kind without an entry in the picture table keeps the bubble's present sprite; the type
    // itself is already recorded above.
    if (i < 0 || i >= static_cast<int>(gm->CustomerBubble.size())) return;
    if (auto* sprite = bubble->getComponentInChildren<platform::SpriteRenderer>(true))
        sprite->sprite = gm->CustomerBubble[static_cast<std::size_t>(i)];
}

// productIndex counts from 1 and the layout from 0, hence the subtraction. The result also depends
// on currentLoad at the time of the call and is in the frame of the pile's parent, so items should
// share that parent.
glm::vec3 FinishProduct::GetProductPos(std::int32_t productIndex) {
    const stack_layout::Margins margins{PosMargin, hor_margin, ver_margin};
    return stack_layout::outputSlot(alignType, transform().localPosition(), currentLoad, productIndex - 1, margins);
}

bool FinishProduct::isFull() {
    return currentLoad >= Capacity;
}

void FinishProduct::ReceiveProduct(ObjectRef Product) {
    GameObject* item = Product.get();
    if (item == nullptr) return;
    // Read before the push, because the bubble needs hiding only when the pile goes from empty to
    // filled.
    const bool wasEmpty = Outputs.empty();
    Outputs.push_back(Product);
    // The item is already in Outputs but not yet in currentLoad. For the first item the layout
    // therefore gets load 0 and index 0; counting earlier would hand it a load of 1.
    const glm::vec3 slot = GetProductPos(static_cast<std::int32_t>(Outputs.size()));
    if (isFastStacking)
        item->transform().setLocalPosition(slot);
    else
        startRoutine(placementMove(Product, slot));
    ++currentLoad;
    if (const pile_drawing::Grid* grid = drawingGrid(alignType)) pile_drawing::refreshTop(*grid, Outputs);
    if (wasEmpty) HideDisplayImg();
}

// Adds one item per call, straight into its slot without the flight, whatever the amount says.
void FinishProduct::SetInitalFinishProduct(std::int32_t /*amount*/, ObjectRef Product) {
    GameObject* item = Product.get();
    if (item == nullptr) return;
    Outputs.push_back(Product);
    item->transform().setLocalPosition(GetProductPos(static_cast<std::int32_t>(Outputs.size())));
    ++currentLoad;
    if (const pile_drawing::Grid* grid = drawingGrid(alignType)) pile_drawing::refreshTop(*grid, Outputs);
    HideDisplayImg();
}

Routine FinishProduct::placementMove(ObjectRef item, glm::vec3 slot) {
    // The item may still be running its own move or growth; stopping it leaves this routine as the
    // one that sets its position.
    if (GameObject* go = item.get()) stopItemAnimations(*go);
    // The flight has two legs: first to a point 1.5 above the pile's own position, then to the
    // slot. Going over the top keeps the path from running straight through the pile.
    const glm::vec3 lift = transform().localPosition() + liftHeight * platform::vecUp;
    for (int leg = 0; leg < 2; ++leg) {
        GameObject* go = item.get();
        if (go == nullptr) co_return;
        const glm::vec3 start = go->transform().localPosition();
        const glm::vec3 target = leg == 0 ? lift : slot;
        const float length = glm::length(target - start);
        float t = 0.0f;
        while (t <= 1.0f) {
            // t is the share of the leg covered per pass. A leg of no length gets 2.0 instead of a
            // division by zero and ends after one pass.
            t += length > 1e-6f ? alignSpeed / length * time().fixedDeltaTime() : 2.0f;
            // The item can be destroyed while the routine waits, so the handle is resolved again
            // on each pass.
            go = item.get();
            if (go == nullptr) co_return;
            go->transform().setLocalPosition(glm::mix(start, target, platform::clamp01(t)));
            co_await platform::endOfFrame();
        }
    }
    if (GameObject* go = item.get()) go->transform().setLocalPosition(slot);
}

void FinishProduct::stopItemAnimations(GameObject& item) {
    if (ResourcesItem* info = item.getComponent<ResourcesItem>()) info->stopAllRoutines();
}

// Outputs must not be empty, since back() on an empty vector is undefined; both callers test that
// first.
FinishProduct::ObjectRef FinishProduct::takeTop() {
    // Every placement still running stops; items in mid-move stay where they are.
    stopAllRoutines();
    ObjectRef top = Outputs.back();
    Outputs.pop_back();
    --currentLoad;
    if (GameObject* go = top.get()) {
        // The item's own routines are not among those stopped above. Left running, they would go
        // on moving it after it has joined a carrier's stack.
        stopItemAnimations(*go);
        pile_drawing::setDrawn(*go, true); // it may have been out of sight in the pile
    }
    // Refreshed after the pop, so the drawing is worked out from the items that remain.
    if (const pile_drawing::Grid* grid = drawingGrid(alignType)) pile_drawing::refreshTop(*grid, Outputs);
    return top;
}

// Called again and again while the body stays in the trigger, and hands over at most one item per
// call.
void FinishProduct::bodyStays(const GameObject& body) {
    if (blocking || Outputs.empty() || !body.compareTag("Player")) return;
    Player* player = body.getComponent<Player>();
    if (player == nullptr) return;
    CollectedResources* stack = player->collectedResources.get();
    if (stack == nullptr) stack = body.getComponent<CollectedResources>();
    // Tested before takeTop, so a full player costs the pile nothing and starts no pause.
    if (stack != nullptr && stack->isFull) {
        stack->AddMax();
        return;
    }
    ObjectRef top = takeTop();
    player->RecourcesCollect(top);
    if (Outputs.empty()) ShowDisplayImg();
    // With an interval of 0.5 the next item, for the player or a worker, leaves no sooner than
    // half a second later.
    if (withInterval) Block();
}

void FinishProduct::bodyLeft(const GameObject& body) {
    if (body.compareTag("Player")) {
        // An item taken in the middle of its placement had its routine stopped and no longer
        // reports to the machine itself; this call covers that case.
        if (MachineController* machine = machineController.get()) machine->ProductionFinishPositioning();
        const Player* player = body.getComponent<Player>();
        CollectedResources* stack = player != nullptr ? player->collectedResources.get() : nullptr;
        if (stack == nullptr) stack = body.getComponent<CollectedResources>();
        if (stack != nullptr) stack->RemoveMax();
    } else if (body.compareTag("Worker")) {
        if (MachineController* machine = machineController.get()) machine->ProductionFinishPositioning();
    }
}

bool FinishProduct::CheckResourcesFromWorker(ObjectRef worker) {
    if (blocking || Outputs.empty()) return false;
    CollectedResources* stack = worker.exists() ? worker->getComponent<CollectedResources>() : nullptr;
    // The worker's stack is found before anything is taken, so an item never leaves the pile
    // without a receiver. True means that one item has changed hands.
    if (stack == nullptr) return false;
    ObjectRef top = takeTop();
    stack->AddResouces(top);
    if (withInterval) Block();
    return true;
}

void FinishProduct::ShowDisplayImg() {
    if (notRequiredInput) return;
    shouldShowDisplay = true;
    // The delayed call goes by name, so the string has to follow a rename of ShouldDisplay. If the
    // pile empties and a product arrives 2 s later, HideDisplayImg clears the flag and the call at
    // 4 s shows nothing.
    invoke("ShouldDisplay", bubbleDelaySeconds);
}

void FinishProduct::HideDisplayImg() {
    if (GameObject* bubble = DisplayImg.get()) bubble->setActive(false);
    // Clearing the flag is what cancels a bubble still waiting to appear; hiding the object alone
    // would not.
    shouldShowDisplay = false;
}

void FinishProduct::ShouldDisplay() {
    if (!shouldShowDisplay) return;
    if (GameObject* bubble = DisplayImg.get()) bubble->setActive(true);
}

void FinishProduct::Block() {
    blocking = true;
    invoke("Unblock", interval);
}

void FinishProduct::Unblock() {
    blocking = false;
}

void FinishProduct::onTriggerStay(platform::Collider& other) {
    bodyStays(other.bodyObject());
}
void FinishProduct::onTriggerExit(platform::Collider& other) {
    bodyLeft(other.bodyObject());
}

} // namespace bw

using bw::FinishProduct;

// ShouldDisplay and Unblock are registered under the same strings that ShowDisplayImg and Block
// hand to invoke; keep each pair equal.
BW_REGISTER_COMPONENT(FinishProduct) {
    r.field("Capacity", &FinishProduct::Capacity);
    r.field("currentLoad", &FinishProduct::currentLoad);
    r.field("Outputs", &FinishProduct::Outputs);
    r.field("finishProductType", &FinishProduct::finishProductType);
    r.field("alignType", &FinishProduct::alignType);
    r.field("alignSpeed", &FinishProduct::alignSpeed);
    r.field("PosMargin", &FinishProduct::PosMargin);
    r.field("hor_margin", &FinishProduct::hor_margin);
    r.field("ver_margin", &FinishProduct::ver_margin);
    r.field("machineController", &FinishProduct::machineController);
    r.field("isSellable", &FinishProduct::isSellable);
    r.field("withInterval", &FinishProduct::withInterval);
    r.field("interval", &FinishProduct::interval);
    r.field("blocking", &FinishProduct::blocking);
    r.field("isFastStacking", &FinishProduct::isFastStacking);
    r.field("DisplayImg", &FinishProduct::DisplayImg);
    r.field("gameManager", &FinishProduct::gameManager);
    r.field("shouldShowDisplay", &FinishProduct::shouldShowDisplay);
    r.field("notRequiredInput", &FinishProduct::notRequiredInput);
    r.op("SetFinishProduct", &FinishProduct::SetFinishProduct);
    r.op("ReceiveProduct", &FinishProduct::ReceiveProduct);
    r.op("SetInitalFinishProduct", &FinishProduct::SetInitalFinishProduct);
    r.op("isFull", &FinishProduct::isFull);
    r.op("CheckResourcesFromWorker", &FinishProduct::CheckResourcesFromWorker);
    r.op("GetProductPos", &FinishProduct::GetProductPos);
    r.op("ShowDisplayImg", &FinishProduct::ShowDisplayImg);
    r.op("HideDisplayImg", &FinishProduct::HideDisplayImg);
    r.op("ShouldDisplay", &FinishProduct::ShouldDisplay);
    r.op("Block", &FinishProduct::Block);
    r.op("Unblock", &FinishProduct::Unblock);
    r.op("GetProduct", &FinishProduct::GetProduct);
}
