/*
 * Runs a truck that takes matching items from the player's stack, loads them onto its bed and acts
 * on a filled order. Trigger contacts lead to CheckResources, which moves one item at a time;
 * unless fast stacking is on, a routine then glides it to its slot, pays where the truck earns,
 * and stores progress. Filling the order starts a chain of delayed calls through Win and WinEffec,
 * where the settings choose between a drive to the door and a new order, the factory's win, or a
 * drive sideways with the followers moving up. maxGoods and firstMats together hold the state of
 * the order. start has to run first, since it finds the player and managers and works out what a
 * stored order of 0 means.
 */
#include "sales/TruckControl.h"

#include "ads/AdsManager.h"
#include "core/GameManager.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"
#include "core/ProgressWrite.h"
#include "core/SoundManager.h"
#include "core/UnlockSequence.h"
#include "fx/AppearScript.h"
#include "platform/Animation.h"
#include "platform/Collider.h"
#include "platform/Haptics.h"
#include "platform/MathUtil.h"
#include "platform/ParticleEffect.h"
#include "platform/Reflection.h"
#include "platform/SceneRules.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextLabel.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "player/Player.h"
#include "player/ResourcesItem.h"
#include "production/SceneSupply.h"
#include "sales/ItemGlide.h"

#include <algorithm>
#include <string>

namespace bw {

using platform::GameObject;
using platform::Routine;

namespace {

constexpr float slotSpacing = 0.6f;
constexpr int slotsPerRow = 5;
// Two layers of two rows of slotsPerRow. bedOffset has the two rows per layer written into its
// arithmetic, so this number has to change together with it.
constexpr int bedSlots = 20;
constexpr float boxScale = 0.8f;
constexpr float blastCopySeconds = 3.0f;
constexpr float adsCheckDelaySeconds = 1.0f;
// For the final truck the delays add up: the player's win comes at once, Win after 1 second, and
// WinEffec with the factory's win 1 second after that.
constexpr float finalWinDelaySeconds = 1.0f;
constexpr float convoyWinEffectDelaySeconds = 0.2f;
constexpr float winEffectDelaySeconds = 1.0f;
constexpr float driveToDoorDelaySeconds = 1.0f;
constexpr float doorSpeed = 10.0f;
constexpr float moveOutSpeed = 10.0f;
constexpr float moveOutDistance = 50.0f;
constexpr float moveUpSpeed = 6.0f;
constexpr float moveUpWaitSeconds = 0.5f;
constexpr float receiveWaitSeconds = 0.2f;
// Progress per second of one leg of the pulse, so a leg lasts about 1/25 of a second: at 60 frames
// per second t goes 0.42, 0.83, 1.25 and the leg ends after three frames.
constexpr float receiveLegRate = 25.0f;
constexpr glm::vec3 doubleIncomeEffectOffset{2.0f, 3.0f, 0.0f};

platform::ParticleEffect* particlesOf(const TruckControl::ObjectRef& ref) {
    GameObject* go = ref.get();
    return go != nullptr ? go->getComponent<platform::ParticleEffect>() : nullptr;
}

} // namespace

// The range leaves out its upper bound, so the factor is 1 to 4 and the order 10 to 40. An order
// above 20 is larger than the bed, and its later boxes share the first slot.
std::int32_t TruckControl::newOrderSize(platform::Random& random) {
    return 10 * random.range(1, 5);
}

// Slots fill along a row, then the second row, then the layer above. For n = 8, i is 7, giving
// layer 0, row 1, column 2 and the offset (1.2, 0, -0.6); for n = 13, i is 12, giving layer 1, row
// 0, column 2 and (1.2, 0.6, 0).
glm::vec3 TruckControl::bedOffset(int n) {
    if (n < 1 || n > bedSlots) return {0.0f, 0.0f, 0.0f};
    const int i = n - 1;
    const int layer = i / (2 * slotsPerRow);
    const int row = (i / slotsPerRow) % 2;
    const int column = i % slotsPerRow;
    return {slotSpacing * static_cast<float>(column), slotSpacing * static_cast<float>(layer),
            -slotSpacing * static_cast<float>(row)};
}

// Besides finding the player and the managers, this tells apart the meanings of a remaining order
// of 0 with an empty bed: a truck that has left, an income truck due a new order, or a final truck
// whose win is still owed.
void TruckControl::start() {
    if (GameObject* go = world().findWithTag(tags::Player)) player = go->getComponent<Player>();
    if (GameObject* go = world().findWithTag(tags::GameManager)) {
        gameManager = go->getComponent<GameManager>();
        if (InGame) moneyManager = go->getComponent<MoneyManager>();
    }
    if (hasLeft()) {
        // Filled and gone before the game closed: it stands where its drive ended and takes nothing.
        isFull = true;
        // atBay of the follower reads this flag; without it the follower would count this truck as
        // still waiting in front and would not be at its bay.
        movedOut_ = true;
        setBubbleShown(false);
    } else if (maxGoods < 1 && firstMats.empty()) {
        if (InGame) {
            // A remaining order of 0 was stored while a full truck was leaving; asking for nothing would
            // never end, so the truck comes back with a new order, as after its drive.
            maxGoods = newOrderSize(random());
        } else {
            // The final truck was filled and the game closed before its win: the win comes now.
            isFull = true;
            // isFull is set along with this so that bodyStays takes no items during the delay
            // before the win.
            setBubbleShown(false);
            finalTruckFilled();
        }
    }
    // Only the front truck does this, so the places are dealt out once for the whole convoy and
    // not again by each follower.
    if (leadsConvoy()) layOutConvoy();
    showNumber(remaining());
    SetGraphic();
}

// Reads only settings, the stored order and the level, not movedOut_, so layOutConvoy can ask it
// of a truck whose own start has not run yet.
bool TruckControl::hasLeft() const {
    if (InGame) return false;
    // A won factory's convoy and final truck have all gone; filling them again would win it twice.
    if (const LevelManger* level = world().findObjectOfType<LevelManger>(); level != nullptr && level->isLevelPassed)
        return true;
    // The empty bed matters: a convoy truck filled during play still has its boxes in firstMats
    // and maxGoods unchanged, so it does not match here. Only a truck that came back with nothing
    // left to load does.
    return isFakeMoveOut && maxGoods < 1 && firstMats.empty();
}

// Convoy links point backwards only, from a truck to its follower, so finding the truck in front
// means searching all trucks for one whose followTruck is this one. movingUp_ also covers the wait
// before the truck starts to roll.
bool TruckControl::atBay() const {
    if (movingUp_) return false;
    for (const TruckControl* t : world().findObjectsOfType<TruckControl>())
        if (t != this && t->followTruck.get() == this && !t->movedOut_) return false;
    return true;
}

// A final truck is not a leader even when it stands alone, because it needs no laying out: its
// isFakeMoveOut is false.
bool TruckControl::leadsConvoy() const {
    if (InGame || !isFakeMoveOut) return false;
    for (const TruckControl* t : world().findObjectsOfType<TruckControl>())
        if (t->followTruck.get() == this) return false;
    return true;
}

// The trucks still standing take the places from the front, in convoy order, as they would have moved up
// one place for each truck that left; those that left stand where their drive sideways ended.
void TruckControl::layOutConvoy() {
    // The search in the loop condition ends the walk at the first truck seen twice, so a ring of
    // followTruck links cannot keep it going for ever.
    std::vector<TruckControl*> convoy;
    for (TruckControl* t = this; t != nullptr && std::find(convoy.begin(), convoy.end(), t) == convoy.end();
         t = t->followTruck.get())
        convoy.push_back(t);
    // All places are read before any truck is moved; reading them during the second loop would
    // give positions that were already changed.
    std::vector<glm::vec3> places;
    for (const TruckControl* t : convoy) places.push_back(t->transform().position());
    // Index of the next free place from the front. With places A, B and C and the first truck
    // gone, the first stands 50 units to the side of A, the second gets A and the third gets B.
    std::size_t next = 0;
    for (std::size_t i = 0; i < convoy.size(); ++i) {
        platform::Transform& at = convoy[i]->transform();
        if (convoy[i]->hasLeft())
            at.setPosition(places[i] - moveOutDistance * at.right());
        else
            at.setPosition(places[next++]);
    }
}

// The player's win starts at once, while the truck's own Win waits. Both a truck filled in play
// and one found full by start come through here.
void TruckControl::finalTruckFilled() {
    if (Player* controller = player.get()) controller->Win();
    invoke("Win", finalWinDelaySeconds);
}

// The sprite is picked by the item's index in the game manager's table. A kind without an entry,
// or a table too short for it, leaves the bubble's sprite as it is.
void TruckControl::SetGraphic() {
    GameObject* bubble = firstBubble.get();
    const GameManager* flow = gameManager.get();
    const int entry = itemTableIndex(goodsType);
    if (bubble == nullptr || flow == nullptr || entry < 0 || entry >= static_cast<int>(flow->BubbleWithSpace.size()))
        return;
    if (auto* sprite = bubble->getComponent<platform::SpriteRenderer>())
        sprite->sprite = flow->BubbleWithSpace[static_cast<std::size_t>(entry)];
}

void TruckControl::onTriggerStay(platform::Collider& other) {
    bodyStays(other.bodyObject());
}

// Each flag holds off loading for its own reason: blocking for the pause between items, isFull
// once the order is complete, isCollecting while a box is in flight or the truck rolls forward.
void TruckControl::bodyStays(const GameObject& body) {
    if (!blocking && !isFull && !isCollecting && body.compareTag(tags::Player)) CheckResources();
}

// Takes at most one item per call and returns after it, so the pace comes from how often bodyStays
// lets a call through. Nothing happens when the stack holds no item of the wanted kind or the
// order is already filled.
void TruckControl::CheckResources() {
    Player* p = player.get();
    CollectedResources* stack = p != nullptr ? p->collectedResources.get() : nullptr;
    if (stack == nullptr || static_cast<int>(firstMats.size()) >= maxGoods) return;

    auto& list = stack->collectedResources;
    // Runs from the end of the list, so the matching item added last goes first. The test lowers i
    // before the body uses it, which lets an unsigned index count down to 0 and stop, also for an
    // empty list.
    for (std::size_t i = list.size(); i-- > 0;) {
        GameObject* item = list[i].get();
        const ResourcesItem* kind = item != nullptr ? item->getComponent<ResourcesItem>() : nullptr;
        if (kind == nullptr || kind->resourcesType != goodsType) continue;

        // From here on the item moves in the truck's space, the same space as the slot position
        // from GetPosition, so a box still in flight travels along if the truck drives off.
        item->transform().setParent(&transform());
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        // One item has just left the stack, so it has room again.
        stack->isFull = false;
        StartReceiveEffect();

        GameObject* loaded = item;
        const GameObject* boxTemplate = Box.get();
        if (isSkipBox || boxTemplate == nullptr) {
            item->transform().setLocalRotation(platform::quatIdentity);
        } else {
            // The box appears where the item was and takes its place in firstMats; the item itself
            // is destroyed below, after its position has been read.
            loaded =
                world().instantiate(*boxTemplate, item->transform().position(), transform().rotation(), &transform());
            loaded->transform().setLocalScale(glm::vec3(boxScale));
            world().destroy(*item);
        }
        // Has to come before GetPosition, which takes the slot from the size of firstMats: the
        // first box makes the size 1 and gets the first slot. It also lowers remaining() at once,
        // before the box lands.
        firstMats.emplace_back(loaded);
        const glm::vec3 target = GetPosition();
        const int num = stack->count() + 1;

        // This branch puts the box in its slot without a flight and leaves isCollecting alone, so
        // only withInterval slows the loading down.
        if (isFastStacking) {
            loaded->transform().setLocalPosition(target);
            if (GameObject* effect = MoneyBlastEffect.get()) {
                // A copy is played rather than the effect itself, so bursts from quick drops can
                // overlap; each copy is removed after 3 seconds.
                platform::Transform* parent = transform().parent();
                GameObject* copy = world().instantiate(*effect, effect->transform().position(),
                                                       effect->transform().rotation(), parent);
                if (auto* particles = copy->getComponent<platform::ParticleEffect>()) particles->Play();
                world().destroy(*copy, blastCopySeconds);
            }
            if (platform::Haptics* haptics = world().services().haptics)
                haptics->play(platform::HapticPreset::LightImpact);
            if (SoundManager* sound = SoundManager::instance.get()) sound->PlayDropSound(num);
            storeProgress();
        } else {
            startRoutine(ResourcesMoveCorotine(static_cast<float>(objectMoveSpeed), ObjectRef(loaded), target, num));
        }

        // Closes the gap that the removed item left in the player's stack.
        stack->RepositionResource();
        showNumber(remaining());

        // Reached when the last item is taken, not when its box lands, so the label and bubble go
        // away while that box may still be in the air.
        if (static_cast<int>(firstMats.size()) >= maxGoods) {
            setBubbleShown(false);
            isFull = true;
            if (InGame || isFakeMoveOut)
                Win();
            else
                finalTruckFilled();
        }
        if (withInterval) Block();
        invoke("CheckAds", adsCheckDelaySeconds);
        return;
    }
}

// Returns a local position for the newest box. firstPos is read by its local position, so it has
// to be a direct child of the truck for the two spaces to agree; without a firstPos the slots
// start at the truck's origin.
glm::vec3 TruckControl::GetPosition() {
    const glm::vec3 base = firstPos.exists() ? firstPos->transform().localPosition() : glm::vec3{0.0f};
    return base + bedOffset(static_cast<int>(firstMats.size()));
}

Routine TruckControl::ResourcesMoveCorotine(float speed, ObjectRef _resource, glm::vec3 targetPos, int num) {
    // Stays set for the whole flight, so bodyStays starts no second box until this one has landed.
    isCollecting = true;
    co_await glideItem(_resource, targetPos, speed, time().fixedDeltaTime());
    playEffect(MoneyBlastEffect, true);
    if (platform::Haptics* haptics = world().services().haptics) haptics->play(platform::HapticPreset::Selection);
    if (SoundManager* sound = SoundManager::instance.get()) sound->PlayDropSound(num);
    isCollecting = false;
    // Paying comes before storing, so the write that records the smaller order also holds the
    // money for this box.
    if (InGame) pay();
    storeProgress();
}

// With a price of 5 a box adds 5, or 10 during double income. The double income effect appears
// even if no wallet was found.
void TruckControl::pay() {
    MoneyManager* wallet = moneyManager.get();
    if (isDoubleIncome) {
        if (wallet != nullptr) wallet->AddMoney(2 * price);
        if (const GameObject* effect = doubleIncomeEffect.get())
            world().instantiate(*effect, transform().position() + doubleIncomeEffectOffset, platform::quatIdentity);
    } else if (wallet != nullptr) {
        wallet->AddMoney(price);
    }
}

// The wallet and the trucks' remaining orders reach the store in one write, so a game killed at any moment
// comes back with money and orders that agree (no box paid twice, none lost).
void TruckControl::storeProgress() {
    const ProgressWrite write(world());
    if (LevelManger* level = world().findObjectOfType<LevelManger>()) level->SaveTruckData();
}

// A request during a running pulse is dropped; two pulses at once would both write the truck's
// scale.
void TruckControl::StartReceiveEffect() {
    if (!isInReceiveEffect) startRoutine(ReceiveEffectCoro());
}

Routine TruckControl::ReceiveEffectCoro() {
    isInReceiveEffect = true;
    co_await platform::seconds(receiveWaitSeconds);
    for (const glm::vec3 target : {glm::vec3{0.9f, 1.1f, 0.9f}, glm::vec3{1.1f, 0.9f, 1.1f}, glm::vec3{1.0f}}) {
        // Each leg starts from the scale the last one reached, so the legs join without a jump.
        // The last target is 1, so the truck ends at a local scale of 1 whatever it had before.
        const glm::vec3 from = transform().localScale();
        float t = 0.0f;
        while (t <= 1.0f) {
            t += receiveLegRate * time().deltaTime();
            transform().setLocalScale(glm::mix(from, target, platform::clamp01(t)));
            co_await platform::endOfFrame();
        }
    }
    isInReceiveEffect = false;
}

// Pauses loading for interval seconds; Unblock ends the pause.
void TruckControl::Block() {
    blocking = true;
    invoke("Unblock", interval);
}

void TruckControl::Unblock() {
    blocking = false;
}

void TruckControl::CheckAds() {
    if (AdsManager* ads = AdsManager::instance.get()) ads->CheckIfShowISInterval();
}

// Common first step for every kind of full truck: it plays the animation and leaves the outcome to
// WinEffec. A convoy truck waits only 0.2 seconds before that, the others 1 second.
void TruckControl::Win() {
    if (auto* clip = getComponent<platform::Animation>()) {
        clip->setEnabled(true);
        clip->Play();
    }
    invoke("WinEffec", isFakeMoveOut ? convoyWinEffectDelaySeconds : winEffectDelaySeconds);
}

void TruckControl::WinEffec() {
    if (InGame) {
        playEffect(SmokeEffect, true);
        invoke("MoveOutToTruckDoor", driveToDoorDelaySeconds);
    } else if (!isFakeMoveOut) {
        playEffect(SmokeEffect, true);
        // The factory is completed with its win, as a completing zone does it: in one write, so a restart
        // neither finds a won factory still open nor a completed one whose win never came.
        const ProgressWrite write(world());
        if (LevelManger* level = world().findObjectOfType<LevelManger>()) level->FactoryUnlocked();
        if (GameManager* flow = gameManager.get()) flow->Win();
    } else {
        // The follower takes the place this truck leaves (the move out starts stepping at once).
        const glm::vec3 place = transform().position();
        // Set before the follower is told to move, because the follower's atBay stays false as
        // long as the truck in front counts as standing.
        movedOut_ = true;
        MoveOut();
        playEffect(SmokeEffect, true);
        if (TruckControl* next = followTruck.get()) next->MoveTo(place);
    }
}

void TruckControl::MoveOutToTruckDoor() {
    if (!truckDoor.exists()) return;
    startRoutine(MoveOutToTruckDoorCorotine(doorSpeed, ObjectRef(&gameObject()), truckDoor->transform().position()));
}

// Drives to the door at an even pace and, on arrival, hands the starting position to Reborn, which
// puts the truck back there.
Routine TruckControl::MoveOutToTruckDoorCorotine(float speed, ObjectRef _resource, glm::vec3 targetPos) {
    GameObject* truck = _resource.get();
    if (truck == nullptr) co_return;
    const glm::vec3 start = truck->transform().position();
    const float distance = glm::length(start - targetPos);
    // Share of the way covered per frame: 20 units at speed 10 and a frame of 0.02 seconds give
    // 0.01. A truck already at the door gets 2, which avoids dividing by 0 and ends the loop after
    // one frame.
    const float step = distance > 1e-6f ? speed / distance * time().deltaTime() : 2.0f;
    float t = 0.0f;
    while (t <= 1.0f) {
        co_await platform::endOfFrame();
        // The truck may have been destroyed while the routine was suspended, so the handle is
        // checked again after each wait.
        if (!_resource.exists()) co_return;
        t += step;
        _resource->transform().setPosition(glm::mix(start, targetPos, platform::clamp01(t)));
    }
    _resource->transform().setPosition(targetPos);
    Reborn(start);
}

// Turns the full truck into an empty one with a new order. The bed is cleared before the number is
// shown, so the label agrees with remaining(), and storing comes last so that the new order is
// what gets saved.
void TruckControl::Reborn(glm::vec3 Pos) {
    isFull = false;
    maxGoods = newOrderSize(random());
    for (const ObjectRef& box : firstMats) {
        if (GameObject* go = box.get()) world().destroy(*go);
    }
    firstMats.clear();
    showNumber(maxGoods);
    setBubbleShown(true);
    // Win switched this animation on; it stays off until the next full load.
    if (auto* clip = getComponent<platform::Animation>()) clip->setEnabled(false);
    transform().setPosition(Pos);
    if (AppearScript* appear = getComponent<AppearScript>()) {
        // Enabling it again is what starts the pop-in.
        appear->setEnabled(false);
        appear->setEnabled(true);
    }
    playEffect(SmokeEffect, false);
    storeProgress();
}

void TruckControl::MoveOut() {
    // The truck leaves against its own right direction, by the same distance layOutConvoy uses for
    // trucks that had already left.
    const glm::vec3 target = transform().position() - moveOutDistance * transform().right();
    startRoutine(MoveOutCorotine(moveOutSpeed, ObjectRef(&gameObject()), target));
}

Routine TruckControl::MoveOutCorotine(float speed, ObjectRef _resource, glm::vec3 targetPos) {
    // The target is a world position; the move runs in the parent's space.
    GameObject* truck = _resource.get();
    if (truck == nullptr) co_return;
    const platform::Transform* parent = truck->transform().parent();
    const glm::vec3 localTarget = parent != nullptr ? parent->inverseTransformPoint(targetPos) : targetPos;
    while (_resource.exists()) {
        const glm::vec3 now = _resource->transform().localPosition();
        const glm::vec3 to = localTarget - now;
        const float left = glm::length(to);
        const float step = speed * time().fixedDeltaTime();
        // Tested before the division below: it lands exactly on the target instead of
        // overshooting, and a distance of 0 ends here without being divided by.
        if (left <= step) {
            _resource->transform().setLocalPosition(localTarget);
            break;
        }
        _resource->transform().setLocalPosition(now + to / left * step);
        co_await platform::fixedStep();
    }
}

// Passes the order down the line first, each truck giving its follower the place it stands in now.
// With trucks at B and C and A just freed, B's truck is sent to A and C's truck to B.
void TruckControl::MoveTo(glm::vec3 targetPos) {
    if (TruckControl* next = followTruck.get()) next->MoveTo(transform().position());
    // Set here and not in the routine's rolling part, so atBay is already false during the half
    // second of waiting.
    movingUp_ = true;
    startRoutine(MoveToCo(moveUpSpeed, ObjectRef(&gameObject()), targetPos));
}

Routine TruckControl::MoveToCo(float speed, ObjectRef _resource, glm::vec3 targetPos) {
    co_await platform::seconds(moveUpWaitSeconds);
    playEffect(SmokeEffect, true);
    // Keeps bodyStays from loading items while the truck rolls; cleared again once it stands in
    // its place.
    isCollecting = true;
    while (_resource.exists()) {
        const glm::vec3 now = _resource->transform().position();
        const glm::vec3 to = targetPos - now;
        const float left = glm::length(to);
        const float step = speed * time().fixedDeltaTime();
        if (left <= step) {
            _resource->transform().setPosition(targetPos);
            break;
        }
        _resource->transform().setPosition(now + to / left * step);
        co_await platform::fixedStep();
    }
    playEffect(SmokeEffect, false);
    isCollecting = false;
    movingUp_ = false;
}

void TruckControl::StartEngine() {
    playEffect(SmokeEffect, true);
}

void TruckControl::showNumber(int number) {
    GameObject* label = RequireNumText.get();
    if (label == nullptr) return;
    if (auto* text = label->getComponent<platform::TextLabel>()) text->text = std::to_string(number);
}

void TruckControl::setBubbleShown(bool shown) {
    if (GameObject* bubble = firstBubble.get()) bubble->setActive(shown);
    if (GameObject* label = RequireNumText.get()) label->setActive(shown);
}

void TruckControl::playEffect(const ObjectRef& effect, bool play) {
    platform::ParticleEffect* particles = particlesOf(effect);
    if (particles == nullptr) return;
    if (play)
        particles->Play();
    else
        particles->Stop();
}

// The names given to invoke, such as WinEffec or Unblock, are spelled as the operations here, so a
// rename has to change both. The player, the managers and the two private flags are not
// registered; start sets up what it needs of them.
BW_REGISTER_COMPONENT(TruckControl) {
    r.field("maxGoods", &TruckControl::maxGoods);
    r.field("goodsType", &TruckControl::goodsType);
    r.field("isFull", &TruckControl::isFull);
    r.field("isCollecting", &TruckControl::isCollecting);
    r.field("firstPos", &TruckControl::firstPos);
    r.field("RequireNumText", &TruckControl::RequireNumText);
    r.field("firstBubble", &TruckControl::firstBubble);
    r.field("firstMats", &TruckControl::firstMats);
    r.field("Box", &TruckControl::Box);
    r.field("objectMoveSpeed", &TruckControl::objectMoveSpeed);
    r.field("MoneyBlastEffect", &TruckControl::MoneyBlastEffect);
    r.field("SmokeEffect", &TruckControl::SmokeEffect);
    r.field("InGame", &TruckControl::InGame);
    r.field("price", &TruckControl::price);
    r.field("isFakeMoveOut", &TruckControl::isFakeMoveOut);
    r.field("followTruck", &TruckControl::followTruck);
    r.field("isFastStacking", &TruckControl::isFastStacking);
    r.field("withInterval", &TruckControl::withInterval);
    r.field("interval", &TruckControl::interval);
    r.field("blocking", &TruckControl::blocking);
    r.field("isSkipBox", &TruckControl::isSkipBox);
    r.field("truckDoor", &TruckControl::truckDoor);
    r.field("isDoubleIncome", &TruckControl::isDoubleIncome);
    r.field("doubleIncomeEffect", &TruckControl::doubleIncomeEffect);
    r.field("isInReceiveEffect", &TruckControl::isInReceiveEffect);
    r.op("SetGraphic", &TruckControl::SetGraphic);
    r.op("CheckResources", &TruckControl::CheckResources);
    r.op("Block", &TruckControl::Block);
    r.op("Unblock", &TruckControl::Unblock);
    r.op("CheckAds", &TruckControl::CheckAds);
    r.op("Win", &TruckControl::Win);
    r.op("WinEffec", &TruckControl::WinEffec);
    r.op("MoveOutToTruckDoor", &TruckControl::MoveOutToTruckDoor);
    r.op("MoveOut", &TruckControl::MoveOut);
    r.op("StartEngine", &TruckControl::StartEngine);
}

// A truck wants a kind that something in the scene makes, an income truck has a door to drive to, and a
// convoy never leads back to a truck already in it (moving up would call round the loop for ever). That a
// follower is a truck the loader checks already: the reference names a TruckControl.
BW_SCENE_RULE(trucks) {
    const UnlockSequence sequence(roots);
    const SceneSupply supply(sequence);
    for (GameObject* root : roots) {
        for (const TruckControl* t : root->getComponentsInChildren<TruckControl>(true)) {
            const std::string where = t->gameObject().path();
            if (t->goodsType == ResourcesType::None) {
                problems.push_back({where, "TruckControl: goodsType is None"});
            } else if (supply.firstSource(t->goodsType).object == nullptr) {
                problems.push_back({where, "TruckControl: wants " + SceneSupply::kindName(t->goodsType) +
                                               ", which nothing in the scene makes (no pile, loose item or "
                                               "machine that can run makes it)"});
            }
            if (t->InGame && !t->truckDoor.exists())
                problems.push_back({where, "TruckControl: an income truck (InGame) has no truckDoor to drive to"});
            // An order below 1 with an empty bed reads as already filled in start: a final truck
            // would win straight away and a convoy truck would count as gone.
            if (t->maxGoods < 1) problems.push_back({where, "TruckControl: maxGoods is below 1"});
            if (!t->InGame && t->isFakeMoveOut && !t->followTruck.exists())
                problems.push_back({where, "TruckControl: a convoy truck (isFakeMoveOut) with no followTruck ends "
                                           "its convoy; the last truck of a convoy must be a final truck (neither "
                                           "InGame nor isFakeMoveOut), or filling the convoy wins nothing"});
            // Walks the links from this truck and stops at the first truck seen before. It catches
            // a ring further down the line too, so a truck that merely leads into a ring is
            // reported as well.
            std::vector<const TruckControl*> convoy{t};
            for (const TruckControl* next = t->followTruck.get(); next != nullptr; next = next->followTruck.get()) {
                if (std::find(convoy.begin(), convoy.end(), next) != convoy.end()) {
                    problems.push_back({where, "TruckControl: followTruck leads back to a truck of its own convoy"});
                    break;
                }
                convoy.push_back(next);
            }
        }
    }
}

} // namespace bw
