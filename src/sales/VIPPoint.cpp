/*
 * Runs one VIP visit as a small state machine held in flags. SetVIP creates the VIP and sends it
 * walking; its VIP_Ready call sets isWaitingPlayer, and the player's next contact turns that into
 * isWaitingDecision and opens the menu. From there SetOrder clears both flags and lets bodyStays
 * hand over items, or VIP_Skipped ends the visit. CheckFull advances the order and pays once it is
 * complete. currentVIP ties the steps together: it is set on entry and emptied on both ways out,
 * so a late call finds no VIP to act on.
 */
#include "sales/VIPPoint.h"

#include "core/GameManager.h"
#include "core/MoneyZone.h"
#include "platform/Collider.h"
#include "platform/MathUtil.h"
#include "platform/ParticleEffect.h"
#include "platform/Reflection.h"
#include "platform/SceneRules.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "player/MultipleTargetsCamera.h"
#include "player/Player.h"
#include "sales/BuyerZone.h"
#include "sales/CustomerOrder.h"
#include "sales/OrderBubble.h"
#include "sales/OrderCounter.h"
#include "sales/VIPCustomer.h"

#include <string>

namespace bw {

using platform::GameObject;
using platform::Routine;

namespace {

// Added to the door position to get the place of creation: a door at z = 10 puts the VIP at z =
// 15, so its first leg covers 5 units to the door.
constexpr glm::vec3 vipBehindDoor{0.0f, 0.0f, 5.0f};
constexpr float zoomDelaySeconds = 0.5f;
constexpr float blastLingerSeconds = 5.0f;

using orderBubble::setShown;

// Gives null both for an empty handle and for an object without a VIPCustomer, so callers need a
// single test.
VIPCustomer* vipOf(const VIPPoint::ObjectRef& ref) {
    GameObject* go = ref.get();
    return go != nullptr ? go->getComponent<VIPCustomer>() : nullptr;
}

} // namespace

// A skip can hide the point while isWaitingDecision is still true. Without this reset the next
// visit would begin with bodyStays returning at its first line, and the menu would not open.
void VIPPoint::onEnable() {
    isWaitingPlayer = false;
    isWaitingDecision = false;
}

// A search that finds nothing leaves its handle empty; the methods that use these handles test
// them and leave out that part of their work.
void VIPPoint::start() {
    if (GameObject* go = world().findWithTag(tags::Player)) player = go->getComponent<Player>();
    if (GameObject* go = world().findWithTag(tags::GameManager)) gameManager = go->getComponent<GameManager>();
    buyerZoneParent = getComponentInParent<BuyerZone>();
}

void VIPPoint::SetVIP(glm::vec3 doorPoint, bool withZoom) {
    const GameObject* original = VIPObj.get();
    // Without a template no VIP is created and currentVIP keeps its value.
    if (original == nullptr) return;
    GameObject* made = world().instantiate(*original, doorPoint + vipBehindDoor, platform::quatIdentity);
    VIPCustomer* vip = made != nullptr ? made->getComponent<VIPCustomer>() : nullptr;
    if (vip == nullptr) return;
    made->setActive(true);
    // With no firstQPoint set, the VIP walks to the point's own position instead.
    const glm::vec3 counter = firstQPoint.exists() ? firstQPoint->transform().position() : transform().position();
    vip->EnterFactory(doorPoint, counter, this);
    currentVIP = made;
    if (withZoom) {
        if (auto* camera = world().findObjectOfType<MultipleTargetsCamera>())
            camera->TempZoomTo(made, zoomDelaySeconds);
    }
}

// Called by the VIP at the end of its entry walk. Until this sets isWaitingPlayer, a player
// standing in the trigger does not open the menu.
void VIPPoint::VIP_Ready() {
    ShowVIPWord();
    if (BuyerZone* zone = buyerZoneParent.get()) zone->VIP_Ready();
    isWaitingPlayer = true;
}

void VIPPoint::ShowVIPWord() {
    setShown(VipWord, true);
}

void VIPPoint::HideVIPWord() {
    setShown(VipWord, false);
}

void VIPPoint::onTriggerStay(platform::Collider& other) {
    bodyStays(other.bodyObject());
}

// The order of the tests is the order of the visit: a pending decision blocks everything, a
// waiting VIP reacts to the player alone, and only then can items be handed over.
void VIPPoint::bodyStays(const GameObject& body) {
    if (isWaitingDecision) return;
    if (isWaitingPlayer) {
        if (!body.compareTag(tags::Player)) return;
        // Set before the menu opens, because this method is called again while the player stays in
        // the volume and would otherwise open the menu each time.
        isWaitingDecision = true;
        HideVIPWord();
        if (GameManager* flow = gameManager.get()) flow->ShowVIPMenu();
        return;
    }
    // Three conditions let an item through: the pause after the previous one is over, an order is
    // open, and the body is the player.
    if (!blocking && isAvailable && body.compareTag(tags::Player)) CheckResources(true, ObjectRef{});
}

// Starts the order for the waiting VIP. The menu is closed ahead of the checks, so it does not
// stay open when there turns out to be nothing to start. An order already open is left as it is.
void VIPPoint::SetOrder() {
    if (GameManager* flow = gameManager.get()) flow->CloseVIPMenu();
    // A reward that arrives with no VIP waiting (already sent away) opens nothing.
    if (!currentVIP.exists() || isAvailable) return;
    CustomerOrder order;
    // The draw gets the kinds that can be sold now and maxProductNum as its limit; false means it
    // produced no order.
    if (!drawOrder(sellableProductKinds(world()), maxProductNum, random(), order)) {
        // Nothing can be sold any more: the visit ends as a skip, so that the shop gets its customers back.
        if (BuyerZone* zone = buyerZoneParent.get())
            zone->SkipVIP();
        else
            VIP_Skipped();
        return;
    }
    orderCounter::take(*this, order);
    // Both flags have to fall for bodyStays to reach its last line. With isWaitingPlayer still
    // true, the next contact would open the menu again instead of taking an item.
    isWaitingPlayer = false;
    isWaitingDecision = false;
}

// Also works with no VIP present: it then just hides the sign and the point. The way out runs as a
// routine of the VIP itself, not of this point, which is switched off at the end.
void VIPPoint::VIP_Skipped() {
    if (VIPCustomer* vip = vipOf(currentVIP)) {
        vip->setTrigger("Walking");
        vip->Leave();
    }
    currentVIP = ObjectRef{};
    HideVIPWord();
    gameObject().setActive(false);
}

void VIPPoint::SetGraphic() {
    orderCounter::showOrder(*this, true);
}

// Does nothing unless both the player's stack and the VIP can be found, so an order whose VIP has
// left takes no more items.
void VIPPoint::CheckResources(bool fromPlayer, ObjectRef /*worker*/) {
    // Only the player character serves a VIP.
    if (!fromPlayer) return;
    Player* p = player.get();
    CollectedResources* carrier = p != nullptr ? p->collectedResources.get() : nullptr;
    // The player's own stack: it has room again and packs its items together.
    GameObject* vip = currentVIP.get();
    if (carrier != nullptr && vip != nullptr) orderCounter::receiveOne(*this, *carrier, *vip, true);
}

glm::vec3 VIPPoint::GetPosition() {
    return orderCounter::nextItemPosition(*this);
}

// Not a coroutine itself: it hands back the routine that orderCounter creates, for the caller to
// run.
Routine VIPPoint::ResourcesMoveCorotine(float speed, ObjectRef _resource, glm::vec3 targetPos, int num) {
    return orderCounter::moveIn(*this, _resource, targetPos, speed, num);
}

// The pause is set before the order advances, so it also follows the item that completes the
// order. advance returning true is the one thing that triggers the payment.
void VIPPoint::CheckFull() {
    if (withInterval) Block();
    if (orderCounter::advance(*this)) payVIP();
}

// Closes a completed order: the VIP is sent off, the effect and the money are released, the zone
// is told, and the flags return to the state in which bodyStays takes nothing.
void VIPPoint::payVIP() {
    setShown(SingleProBubble, false);
    if (VIPCustomer* vip = vipOf(currentVIP)) vip->Leave();
    currentVIP = ObjectRef{};
    if (const GameObject* effect = MoneyBlastEffect.get()) {
        const glm::vec3 at = effect->transform().position();
        // Plays a copy, made where the original stands, so the original remains for the next
        // payment.
        if (GameObject* copy = world().instantiate(*effect, at, effect->transform().rotation())) {
            copy->setActive(true);
            if (auto* particles = copy->getComponent<platform::ParticleEffect>()) {
                particles->Play();
                startRoutine(dropEffectLater(particles));
            }
        }
    }
    // The VIP price is fixed: never doubled, whatever boost is running.
    if (GameObject* pile = MoneyZone.get()) {
        // The bw:: prefix is needed because the field MoneyZone hides the class of the same name
        // inside this class.
        if (auto* money = pile->getComponent<bw::MoneyZone>()) money->AddMoney(vipPrice, true, false);
    }
    if (BuyerZone* zone = buyerZoneParent.get()) zone->VIPOrderCompleted();
    isAvailable = false;
    isWaitingPlayer = false;
}

// Takes a handle rather than a pointer because the effect may already be gone when the 5 s wait
// ends; it is then left alone.
Routine VIPPoint::dropEffectLater(platform::Handle<platform::ParticleEffect> effect) {
    co_await platform::seconds(blastLingerSeconds);
    if (platform::ParticleEffect* particles = effect.get()) world().destroy(*particles);
}

// While blocking is true, bodyStays hands over nothing. With the default interval of 0.05 s, that
// limits the pace to about 20 items a second. The string given to invoke matches the op name
// registered below, so a rename has to change both.
void VIPPoint::Block() {
    blocking = true;
    invoke("Unblock", interval);
}

void VIPPoint::Unblock() {
    blocking = false;
}

// The names are plain strings, so renaming a member does not rename its entry. player, gameManager
// and buyerZoneParent are not listed because start looks them up in the scene.
BW_REGISTER_COMPONENT(VIPPoint) {
    r.field("firstType", &VIPPoint::firstType);
    r.field("secondType", &VIPPoint::secondType);
    r.field("isOnly1Product", &VIPPoint::isOnly1Product);
    r.field("firstMats", &VIPPoint::firstMats);
    r.field("seconMats", &VIPPoint::seconMats);
    r.field("firstInputCap", &VIPPoint::firstInputCap);
    r.field("secondInputCap", &VIPPoint::secondInputCap);
    r.field("isAvailable", &VIPPoint::isAvailable);
    r.field("objectMoveSpeed", &VIPPoint::objectMoveSpeed);
    r.field("maxProductNum", &VIPPoint::maxProductNum);
    r.field("MoneyBlastEffect", &VIPPoint::MoneyBlastEffect);
    r.field("isFastStacking", &VIPPoint::isFastStacking);
    r.field("withInterval", &VIPPoint::withInterval);
    r.field("interval", &VIPPoint::interval);
    r.field("blocking", &VIPPoint::blocking);
    r.field("firstQPoint", &VIPPoint::firstQPoint);
    r.field("MoneyZone", &VIPPoint::MoneyZone);
    r.field("SingleProBubble", &VIPPoint::SingleProBubble);
    r.field("SingleProBubbleText", &VIPPoint::SingleProBubbleText);
    r.field("DoubleProBubble", &VIPPoint::DoubleProBubble);
    r.field("DoubleProBubble_Text_1", &VIPPoint::DoubleProBubble_Text_1);
    r.field("DoubleProBubble_Text_2", &VIPPoint::DoubleProBubble_Text_2);
    r.field("SingleProBubble_firstSprite", &VIPPoint::SingleProBubble_firstSprite);
    r.field("DoubleProBubble_firstSprite", &VIPPoint::DoubleProBubble_firstSprite);
    r.field("DoubleProBubble_secondSprite", &VIPPoint::DoubleProBubble_secondSprite);
    r.field("currentStackNum", &VIPPoint::currentStackNum);
    r.field("vipPrice", &VIPPoint::vipPrice);
    r.field("VIPObj", &VIPPoint::VIPObj);
    r.field("VipWord", &VIPPoint::VipWord);
    r.field("currentVIP", &VIPPoint::currentVIP);
    r.field("isWaitingPlayer", &VIPPoint::isWaitingPlayer);
    r.field("isWaitingDecision", &VIPPoint::isWaitingDecision);
    r.op("SetVIP", &VIPPoint::SetVIP);
    r.op("VIP_Ready", &VIPPoint::VIP_Ready);
    r.op("ShowVIPWord", &VIPPoint::ShowVIPWord);
    r.op("HideVIPWord", &VIPPoint::HideVIPWord);
    r.op("SetOrder", &VIPPoint::SetOrder);
    r.op("VIP_Skipped", &VIPPoint::VIP_Skipped);
    r.op("SetGraphic", &VIPPoint::SetGraphic);
    r.op("CheckResources", &VIPPoint::CheckResources);
    r.op("CheckFull", &VIPPoint::CheckFull);
    r.op("Block", &VIPPoint::Block);
    r.op("Unblock", &VIPPoint::Unblock);
}

// A VIP point belongs to a buyer zone among its parents, has a VIP template, the spot where the VIP stands and
// a money pile for the payment, and orders of at least one item.
BW_SCENE_RULE(vipPoints) {
    // The checks are independent, so one badly set up point can report up to five problems, each
    // with the path of its object.
    for (GameObject* root : roots) {
        for (const VIPPoint* p : root->getComponentsInChildren<VIPPoint>(true)) {
            const std::string where = p->gameObject().path();
            if (p->getComponentInParent<BuyerZone>() == nullptr)
                problems.push_back({where, "VIPPoint: no BuyerZone among its parents"});
            // exists() is tested first, so an empty handle is reported and not followed.
            if (!p->VIPObj.exists() || p->VIPObj->getComponent<VIPCustomer>() == nullptr)
                problems.push_back({where, "VIPPoint: VIPObj is not an object with a VIPCustomer"});
            if (!p->firstQPoint.exists()) problems.push_back({where, "VIPPoint: firstQPoint is missing"});
            if (!p->MoneyZone.exists()) problems.push_back({where, "VIPPoint: MoneyZone is missing"});
            if (p->maxProductNum < 1) problems.push_back({where, "VIPPoint: maxProductNum is below 1"});
        }
    }
}

} // namespace bw
