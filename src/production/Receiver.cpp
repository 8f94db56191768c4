/*
 * Moves items from a carried stack to an input pile and later removes them for production. The
 * trigger event and the helper's call both pass the blocking, inEffect and isCollecting gates,
 * then meet in CheckResources, which picks one item and hands it to takeOnto. That moves the
 * handle into the pile at once and starts a routine for the visible placement, so pile sizes
 * already include an item in flight. SetReceiver has to set the number of inputs before
 * CheckEnoughMatToProduce can succeed.
 */
#include "production/Receiver.h"

#include "core/DataManager.h"
#include "core/GameManager.h"
#include "core/SoundManager.h"
#include "platform/Collider.h"
#include "platform/Haptics.h"
#include "platform/Reflection.h"
#include "platform/Rigidbody.h"
#include "platform/SpriteRenderer.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "player/Player.h"
#include "player/ResourcesItem.h"
#include "production/PileDrawing.h"
#include "production/StackLayout.h"

#include <algorithm>

namespace bw {

using platform::GameObject;
using platform::Routine;

namespace {

// Delay before a consumed item is destroyed; by then it has already left its pile and been
// deactivated.
constexpr float consumedItemLifeSeconds = 3.0f;
constexpr float flightArchHeight = 2.0f;

// An empty result means that no picture was found, either without a manager or with an index
// outside its table; showIcon then leaves the current sprite alone.
std::string bubbleIcon(const GameManager* gm, ResourcesType kind) {
    if (gm == nullptr) return {};
    const int i = itemTableIndex(kind);
    if (i < 0 || i >= static_cast<int>(gm->BubbleWithoutSpace.size())) return {};
    return gm->BubbleWithoutSpace[static_cast<std::size_t>(i)];
}

void showIcon(const Receiver::ObjectRef& bubble, const std::string& icon) {
    GameObject* go = bubble.get();
    if (go == nullptr || icon.empty()) return;
    if (auto* sprite = go->getComponentInChildren<platform::SpriteRenderer>(true)) sprite->sprite = icon;
}
} // namespace

void Receiver::awake() {
    // Keeps the public caps in step with firstCap() and secondCap(), which return 1000 for an
    // unlimited receiver whatever these fields hold.
    if (isUnlimited) {
        firstInputCap = 1000;
        secondInputCap = 1000;
    }
    if (!gameManager.exists()) {
        if (GameObject* go = world().findWithTag("GameManager")) gameManager = go->getComponent<GameManager>();
    }
}

void Receiver::start() {
    if (GameObject* go = world().findWithTag("Player")) player = go->getComponent<Player>();
}

void Receiver::SetReceiver(ResourcesType _firstInput, ResourcesType _secondInput) {
    firstType = _firstInput;
    if (_secondInput != ResourcesType::None) {
        secondType = _secondInput;
        numOfInput = 2;
        setBubble(secondBubble, true);
    } else {
        numOfInput = 1;
        setBubble(secondBubble, false);
    }
    // Comes last because SetGraphic reads the kinds and numOfInput assigned above.
    SetGraphic();
}

void Receiver::SetGraphic() {
    // Repeats the lookup from awake, so the icons can be set even if the handle is still empty
    // when a machine configures this receiver.
    if (!gameManager.exists()) {
        if (GameObject* go = world().findWithTag("GameManager")) gameManager = go->getComponent<GameManager>();
    }
    const GameManager* gm = gameManager.get();
    if (gm == nullptr) return;
    showIcon(firstBubble, bubbleIcon(gm, firstType));
    if (numOfInput == 2) showIcon(secondBubble, bubbleIcon(gm, secondType));
}

void Receiver::bodyStays(const GameObject& body) {
    if (blocking || inEffect || isCollecting || !body.compareTag("Player")) return;
    CheckResources(true, nullptr);
}

// CheckResources returns nothing, so success is read from the stack's count before and after. This
// works because takeOnto removes the item before any flight time passes: a stack going from 4 to 3
// gives true.
bool Receiver::CheckResourcesFromWorker(ObjectRef worker) {
    if (blocking || inEffect || isCollecting) return false;
    const CollectedResources* stack = worker.exists() ? worker->getComponent<CollectedResources>() : nullptr;
    const int before = stack != nullptr ? stack->count() : 0;
    CheckResources(false, worker);
    return stack != nullptr && stack->count() < before;
}

// Looks only at kind and room, not at the three gates. None is refused first because it would
// otherwise match an unset secondType.
bool Receiver::accepts(ResourcesType kind) const {
    if (kind == ResourcesType::None) return false;
    if (kind == firstType && static_cast<int>(firstInputs.size()) < firstCap()) return true;
    return kind == secondType && static_cast<int>(secondInputs.size()) < secondCap();
}

// Doesn't test the gates itself, so its callers must. The stack is scanned from its end, which
// means the most recently added acceptable item goes first.
void Receiver::CheckResources(bool fromPlayer, ObjectRef worker) {
    CollectedResources* source = nullptr;
    if (fromPlayer) {
        if (Player* p = player.get()) source = p->collectedResources.get();
    } else if (GameObject* w = worker.get()) {
        source = w->getComponent<CollectedResources>();
    }
    if (source == nullptr) return;
    for (std::size_t i = source->collectedResources.size(); i-- > 0;) {
        GameObject* item = source->collectedResources[i].get();
        const ResourcesItem* info = item != nullptr ? item->getComponent<ResourcesItem>() : nullptr;
        // Empty handles and objects without item data are skipped and stay in the stack.
        if (info == nullptr) continue;
        if (info->resourcesType == firstType && static_cast<int>(firstInputs.size()) < firstCap()) {
            takeOnto(firstInputs, firstPos, *source, i, fromPlayer);
            setBubble(firstBubble, false);
        } else if (info->resourcesType == secondType && static_cast<int>(secondInputs.size()) < secondCap()) {
            takeOnto(secondInputs, SecondPos, *source, i, fromPlayer);
            setBubble(secondBubble, false);
        } else {
            // An unwanted kind or a full pile doesn't end the search; an item lower in the stack
            // may still fit the other pile.
            continue;
        }
        if (withInterval) Block();
        return;
    }
}

void Receiver::takeOnto(std::vector<ObjectRef>& pile, const ObjectRef& base, CollectedResources& source,
                        std::size_t index, bool fromPlayer) {
    // The handle is copied because the erase below would invalidate a reference into the vector.
    ObjectRef item = source.collectedResources[index];
    // Parenting comes before the routine starts, since the routine reads and writes local
    // positions that must be in the receiver's space, like the pile slots.
    item->transform().setParent(&transform());
    source.collectedResources.erase(source.collectedResources.begin() + static_cast<std::ptrdiff_t>(index));
    pile.push_back(item);
    // Only the pile's lower layers are drawn (an unlimited input can hold a thousand items).
    pile_drawing::refreshTop(isFastStacking && isBulkAlign ? pile_drawing::bulkInput : pile_drawing::columnInput, pile);
    // Adding one restores the count from before the removal: with 4 carried, 3 remain and n is 4.
    // The drop sound receives this number.
    const int n = source.count() + 1;
    // Only the player's stack has its full flag cleared and its remaining items repositioned here.
    if (fromPlayer) {
        source.isFull = false;
        source.RepositionResource();
    }
    const glm::vec3 basePoint = base.exists() ? base->transform().localPosition() : glm::vec3(0.0f);
    // The pile size is passed by value with this item included, so its slot stays fixed even if
    // the pile changes during the flight.
    startRoutine(ResourcesMoveCorotine(item, basePoint, static_cast<int>(pile.size()), n, fromPlayer));
}

// Holds isCollecting from beginning to end, which keeps the gated entry points from taking a
// second item. Fast stacking places the item without waiting; otherwise it flies in two straight
// legs over a raised midpoint.
Routine Receiver::ResourcesMoveCorotine(ObjectRef item, glm::vec3 basePoint, int pileCount, int n, bool fromPlayer) {
    isCollecting = true;
    glm::vec3 target = stack_layout::columnInputSlot(basePoint, pileCount);
    if (isFastStacking) {
        // The bulk slot takes a 0-based index, whereas the column slot above takes the count. Bulk
        // alignment has no effect without fast stacking.
        if (isBulkAlign) target = stack_layout::bulkInputSlot(pileCount - 1);
        if (GameObject* go = item.get()) {
            go->transform().setLocalPosition(target);
            go->transform().setLocalEulerAngles({0.0f, 180.0f, 0.0f});
        }
    } else {
        // Seconds per leg: speed 15 gives about 0.047, so about 0.093 for the flight. The lower
        // bound of 1 prevents division by zero and limits the flight to about 1.4 seconds.
        const float half = 0.7f / static_cast<float>(std::max(objectMoveSpeed, 1));
        const glm::vec3 start = item.exists() ? item->transform().localPosition() : target;
        // The midpoint clears the higher end: from height 1 to height 3 it lies at 5.
        const glm::vec3 mid{(start.x + target.x) * 0.5f, std::max(start.y, target.y) + flightArchHeight,
                            (start.z + target.z) * 0.5f};
        const glm::vec3 points[3] = {start, mid, target};
        for (int leg = 0; leg < 2; ++leg) {
            float elapsed = 0.0f;
            while (elapsed < half) {
                GameObject* go = item.get();
                // If the item disappears, the legs end early but the routine still reaches the
                // line that clears isCollecting; otherwise the receiver would stay shut.
                if (go == nullptr) break;
                go->transform().setLocalPosition(
                    glm::mix(points[leg], points[leg + 1], platform::clamp01(elapsed / half)));
                elapsed += time().deltaTime();
                co_await platform::endOfFrame();
            }
        }
        // The loop moves the item before advancing the time, so it stops just short of the target;
        // this sets the exact slot and rotation.
        if (GameObject* go = item.get()) {
            go->transform().setLocalPosition(target);
            go->transform().setLocalRotation(platform::quatIdentity);
            if (DataManager* data = DataManager::instance.get()) data->AddDust(target, &transform());
        }
    }
    if (fromPlayer) {
        if (platform::Haptics* haptics = world().services().haptics) haptics->play(platform::HapticPreset::Selection);
        if (SoundManager* sound = SoundManager::instance.get()) sound->PlayDropSound(n);
    }
    isCollecting = false;
}

// Takes from the back of each pile, so the last accepted item is used first. An unconfigured
// receiver, with numOfInput 0, always gives false.
bool Receiver::CheckEnoughMatToProduce() {
    const auto consumeTop = [this](std::vector<ObjectRef>& pile) {
        ObjectRef top = pile.back();
        pile.pop_back();
        if (GameObject* go = top.get()) {
            go->setActive(false);
            world().destroy(*go, consumedItemLifeSeconds);
        }
        // Runs after the pop so that items uncovered by the removal are drawn again.
        pile_drawing::refreshTop(isFastStacking && isBulkAlign ? pile_drawing::bulkInput : pile_drawing::columnInput,
                                 pile);
    };
    if (numOfInput == 2) {
        // Both piles are tested before either is touched, so a missing second input never costs a
        // first one.
        if (firstInputs.empty() || secondInputs.empty()) return false;
        consumeTop(firstInputs);
        consumeTop(secondInputs);
        if (firstInputs.empty()) setBubble(firstBubble, true);
        if (secondInputs.empty()) setBubble(secondBubble, true);
        return true;
    }
    if (numOfInput == 1) {
        if (firstInputs.empty()) return false;
        consumeTop(firstInputs);
        if (firstInputs.empty()) setBubble(firstBubble, true);
        return true;
    }
    return false;
}

// Closes the gate for interval seconds, 0.05 by default. Unblock is scheduled by name, so renaming
// it means changing this string as well.
void Receiver::Block() {
    blocking = true;
    invoke("Unblock", interval);
}

void Receiver::Unblock() {
    blocking = false;
}

void Receiver::setBubble(const ObjectRef& bubble, bool shown) {
    if (GameObject* go = bubble.get()) go->setActive(shown);
}

void Receiver::onTriggerStay(platform::Collider& other) {
    bodyStays(other.bodyObject());
}

} // namespace bw

using bw::Receiver;

// The strings are the names that scenes use: a C++ member can be renamed by changing its pointer
// here, but changing a string breaks the link to stored data.
BW_REGISTER_COMPONENT(Receiver) {
    r.field("gameManager", &Receiver::gameManager);
    r.field("numOfInput", &Receiver::numOfInput);
    r.field("firstType", &Receiver::firstType);
    r.field("secondType", &Receiver::secondType);
    r.field("firstInputCap", &Receiver::firstInputCap);
    r.field("secondInputCap", &Receiver::secondInputCap);
    r.field("isCollecting", &Receiver::isCollecting);
    r.field("firstPos", &Receiver::firstPos);
    r.field("SecondPos", &Receiver::SecondPos);
    r.field("firstBubble", &Receiver::firstBubble);
    r.field("secondBubble", &Receiver::secondBubble);
    r.field("firstInputs", &Receiver::firstInputs);
    r.field("secondInputs", &Receiver::secondInputs);
    r.field("player", &Receiver::player);
    r.field("objectMoveSpeed", &Receiver::objectMoveSpeed);
    r.field("isFastStacking", &Receiver::isFastStacking);
    r.field("isBulkAlign", &Receiver::isBulkAlign);
    r.field("withInterval", &Receiver::withInterval);
    r.field("interval", &Receiver::interval);
    r.field("blocking", &Receiver::blocking);
    r.field("isUnlimited", &Receiver::isUnlimited);
    r.field("inEffect", &Receiver::inEffect);
    r.op("SetReceiver", &Receiver::SetReceiver);
    r.op("SetGraphic", &Receiver::SetGraphic);
    r.op("CheckResources", &Receiver::CheckResources);
    r.op("CheckResourcesFromWorker", &Receiver::CheckResourcesFromWorker);
    r.op("CheckEnoughMatToProduce", &Receiver::CheckEnoughMatToProduce);
    r.op("Block", &Receiver::Block);
    r.op("Unblock", &Receiver::Unblock);
}
