/*
 * Runs one production machine. From start on, productionLoop makes an attempt, waits and repeats;
 * an attempt checks input and room, then either calls GenProduct or stops the moving parts.
 * GenProduct normally puts an item on the machine, where CurrentProductions holds the items oldest
 * first and currentLoad counts them. ProductionFinishPositioning, which the loop does not call,
 * hands the oldest item to the output stack and moves the rest up. StartProductionEffect and
 * StopProductionEffect look up the parts to move by machineType and tell the assigned worker.
 */
#include "production/MachineController.h"

#include "core/GameManager.h"
#include "core/Vibration.h"
#include "fx/Mover.h"
#include "fx/Rotate.h"
#include "fx/ScrollingTexture.h"
#include "helpers/Worker.h"
#include "platform/Animation.h"
#include "platform/Collider.h"
#include "platform/ParticleEffect.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "player/ResourcesItem.h"
#include "production/FinishProduct.h"
#include "production/FishMovement.h"
#include "production/MachineLayout.h"
#include "production/Receiver.h"

#include <array>

namespace bw {

using platform::GameObject;
using platform::Routine;

namespace {
// Applied once, in start, to the interval and the moving speed alike: an interval of 3 s becomes 3
// / 1.2 = 2.5 s.
constexpr float startUpSpeedUp = 1.2f;
// Adds to the cycle of a shaking machine: with a 2.5 s wait, its products come about 3.5 s apart.
constexpr float shakeLeadSeconds = 1.0f;
constexpr float growSeconds = 1.0f;
// Both factors meet in a packed item: the box is a child of the halved product, so on the machine
// it shows at 0.5 * 1.1 = 0.55 of its template's scale.
constexpr float packedScale = 0.5f;
constexpr float packingScale = 1.1f;

void setCollidersEnabled(GameObject& object, bool enabled) {
    for (platform::Collider* c : object.getComponents<platform::Collider>()) c->setEnabled(enabled);
}

void setPlaying(platform::ParticleEffect& effect, bool play) {
    if (play)
        effect.Play();
    else
        effect.Stop();
}

/// Calls `op` of the first fish on or below the referenced object.
void callOnFish(const MachineController::ObjectRef& ref, void (FishMovement::*op)()) {
    GameObject* go = ref.get();
    if (go == nullptr) return;
    if (FishMovement* fish = go->getComponentInChildren<FishMovement>(true)) (fish->*op)();
}

/// Plays or stops the first particle effect on or below the referenced object.
void setParticles(const MachineController::ObjectRef& ref, bool play) {
    GameObject* go = ref.get();
    if (go == nullptr) return;
    if (auto* effect = go->getComponentInChildren<platform::ParticleEffect>(true)) setPlaying(*effect, play);
}
} // namespace

// ---- creation and start ----

void MachineController::awake() {
    if (GameObject* go = world().findWithTag("GameManager")) gameManager = go->getComponent<GameManager>();
    SetReceiver();
    SetFinishProduction();
}

void MachineController::start() {
    // Comes before the initial items, which are copied from OutputObject and are not made while it
    // is empty.
    SetProduct();
    // The upper bound is left out, as in GenProduct's pick of a plant index, so this gives 1 or 2.
    if (hasInitalFinishProduct) SetInitalFinishProduct(random().range(1, 3));
    productionInterval /= startUpSpeedUp;
    productMovingSpeed *= startUpSpeedUp;
    // Until this is set onEnable starts nothing, so being enabled before start cannot leave two
    // loops running side by side.
    loopStarted_ = true;
    startRoutine(productionLoop());
}

void MachineController::onEnable() {
    // Switched off and on again after it started: the loop picks up with a wait, not a fresh first attempt.
    if (loopStarted_) startRoutine(productionLoop());
}

void MachineController::SetReceiver() {
    if (!isRequiredInput) return;
    if (Receiver* input = receiver.get()) input->SetReceiver(firstInputType, secondInputType);
}

void MachineController::SetFinishProduction() {
    if (FinishProduct* output = finishProduct.get()) output->SetFinishProduct(outputType);
}

void MachineController::SetProduct() {
    const GameManager* gm = gameManager.get();
    // Without a manager OutputObject keeps the value it already has.
    if (gm == nullptr) return;
    OutputObject = gm->outputTemplate(outputType);
}

void MachineController::prepareProduct(GameObject& product) {
    setCollidersEnabled(product, false);
}

void MachineController::SetInitalFinishProduct(std::int32_t amount) {
    const GameObject* original = OutputObject.get();
    FinishProduct* output = finishProduct.get();
    if (original == nullptr || output == nullptr) return;
    for (int n = 0; n < amount; ++n) {
        GameObject* product = world().instantiate(*original, &transform());
        if (product == nullptr) continue;
        // These items go straight to the output stack and never ride on the machine, so their own
        // component is switched off as it is for the copies made in ProductionFinishPositioning.
        // They do not count in currentLoad.
        if (ResourcesItem* info = product->getComponent<ResourcesItem>()) info->setEnabled(false);
        prepareProduct(*product);
        output->SetInitalFinishProduct(amount, product);
    }
}

// ---- the production loop ----

float MachineController::waitSeconds() const {
    // Worked out anew for each wait, so a changed speedMult counts from the next one. A multiplier
    // of 2 turns 2.5 s into 1.25 s; zero or less counts as 1, which avoids a division by zero or a
    // negative wait.
    return productionInterval / (speedMult > 0.0f ? speedMult : 1.0f);
}

Routine MachineController::productionLoop() {
    // The flag outlives the routine, so a loop that is started again cannot gain an extra product
    // by skipping the wait.
    if (!finishFirstPro) {
        finishFirstPro = true;
    } else {
        co_await platform::seconds(waitSeconds());
    }
    while (true) {
        co_await attempt();
        co_await platform::seconds(waitSeconds());
    }
}

// Decides one round. Machines outside the belt family give up at a full output stack before the
// receiver is even asked. Belts are limited by the number of items on them and look at the output
// stack only when they need no input. Each refusal stops the moving parts, and GenProduct starts
// them again.
Routine MachineController::attempt() {
    FinishProduct* output = finishProduct.get();
    const bool outputFull = output != nullptr && output->isFull();
    Receiver* input = receiver.get();
    if (!machine_layout::isBeltFamily(machineType)) {
        if (outputFull) {
            StopProductionEffect();
            co_return;
        }
        // isForceOn skips the receiver's check altogether. Without it, a missing receiver counts
        // as having too little material.
        if (isRequiredInput && !isForceOn && (input == nullptr || !input->CheckEnoughMatToProduce())) {
            StopProductionEffect();
            co_return;
        }
        if (shouldVibration) {
            if (Vibration* shake = getComponentInChildren<Vibration>()) shake->StartShake();
            // Only GenProduct follows this wait, and it resolves its own handles, so the pointers
            // taken above are not used after their objects may have gone.
            co_await platform::seconds(shakeLeadSeconds);
        }
        GenProduct();
        co_return;
    }
    // With a capacity of 4, a fifth item has to wait until ProductionFinishPositioning has taken
    // one off.
    if (currentLoad >= capacity) {
        StopProductionEffect();
        co_return;
    }
    const bool canMake =
        isRequiredInput ? (isForceOn || (input != nullptr && input->CheckEnoughMatToProduce())) : !outputFull;
    if (canMake)
        GenProduct();
    else
        StopProductionEffect();
}

// ---- making and handing on products ----

void MachineController::GenProduct() {
    StartProductionEffect();
    const glm::vec3 appearWorld =
        productFirstAppearPoint.exists() ? productFirstAppearPoint->transform().position() : transform().position();
    // A physics product is an object of its own in the world: it joins neither CurrentProductions
    // nor currentLoad, so it takes up no capacity and is not handed to the output stack from here.
    if (isPhysic) {
        const GameObject* loose = physicProduct.get();
        if (loose == nullptr) return;
        GameObject* product = world().instantiate(*loose, appearWorld, platform::quatIdentity);
        if (product == nullptr) return;
        if (ResourcesItem* info = product->getComponent<ResourcesItem>()) info->isPhysic = true;
        return;
    }
    const GameObject* original = OutputObject.get();
    if (original == nullptr) return;
    GameObject* product = world().instantiate(*original, &transform());
    if (product == nullptr) return;
    // A field with plants picks one at random, puts the product in its place and hides the plant
    // for half the production interval, 1.25 s for an interval of 2.5 s. If the chosen plant no
    // longer exists, the product starts at the appear point instead.
    if (machine_layout::isFieldKind(machineType) && !wheats.empty()) {
        ObjectRef plant = wheats[static_cast<std::size_t>(random().range(0, static_cast<int>(wheats.size())))];
        if (GameObject* p = plant.get()) {
            product->transform().setPosition(p->transform().position());
            p->setActive(false);
            startRoutine(showPlantLater(plant, productionInterval * 0.5f));
        } else {
            product->transform().setPosition(appearWorld);
        }
    } else {
        product->transform().setPosition(appearWorld);
    }
    // The item's own component stays on while it moves or grows (its routines carry the motion); its
    // collider is off, so nothing touches it on the machine. The copy handed on is switched off.
    prepareProduct(*product);
    CurrentProductions.emplace_back(product);
    // Goes up and down together with the size of CurrentProductions, and must be raised before
    // GetProductPos is called below, because the layout is given this count.
    ++currentLoad;
    if (isAddPacking) {
        product->transform().setLocalScale(glm::vec3(packedScale));
        if (const GameObject* box = PackingObj.get()) {
            if (GameObject* packing = world().instantiate(*box, &product->transform())) {
                packing->transform().setLocalPosition(glm::vec3(0.0f));
                packing->transform().setLocalScale(box->transform().localScale() * packingScale);
                if (platform::Animation* clip = packing->getComponent<platform::Animation>()) clip->Play("");
            }
        }
    }
    ResourcesItem* info = product->getComponent<ResourcesItem>();
    if (info == nullptr) return;
    // Kinds that grow stay where they appeared; the others travel to the slot of the newest item,
    // which has the last index.
    if (machine_layout::growsInPlace(machineType))
        info->StartScaleOne(growSeconds, product);
    else
        info->MoveToPosition(productMovingSpeed,
                             GetProductPos(static_cast<std::int32_t>(CurrentProductions.size()) - 1));
}

// Takes a handle, not a pointer, because the plant can be destroyed during the delay; in that case
// nothing happens.
Routine MachineController::showPlantLater(ObjectRef plant, float delay) {
    co_await platform::seconds(delay);
    if (GameObject* p = plant.get()) p->setActive(true);
}

// Finds the slot for a place in CurrentProductions, 0 being the oldest item. The layout also
// receives currentLoad, so the count has to be up to date before the call. It starts from the
// appear point's local position, whereas GenProduct places a new item by the world position.
glm::vec3 MachineController::GetProductPos(std::int32_t productIndex) {
    const glm::vec3 p =
        productFirstAppearPoint.exists() ? productFirstAppearPoint->transform().localPosition() : glm::vec3(0.0f);
    return machine_layout::productPos(machineType, p, capacity, productIndex, currentLoad);
}

// Hands over at most one item per call, the oldest, and only once it has stopped moving; while it
// moves, or while the output is full, the items behind it wait too. The stack receives a copy with
// its item component switched off, and the original is destroyed.
void MachineController::ProductionFinishPositioning() {
    FinishProduct* output = finishProduct.get();
    if (output == nullptr || output->isFull() || currentLoad <= 0 || CurrentProductions.empty()) return;
    GameObject* oldest = CurrentProductions.front().get();
    if (oldest == nullptr) {
        // Destroyed on the machine by someone else: it no longer counts.
        CurrentProductions.erase(CurrentProductions.begin());
        --currentLoad;
        return;
    }
    if (const ResourcesItem* info = oldest->getComponent<ResourcesItem>(); info != nullptr && info->isMoving) return;
    GameObject* copy = world().instantiate(*oldest, oldest->transform().parent());
    // Nothing has been changed yet, so after a failed copy the item stays in place for the next
    // call.
    if (copy == nullptr) return;
    copy->transform().setLocalPosition(oldest->transform().localPosition());
    copy->transform().setLocalRotation(oldest->transform().localRotation());
    if (ResourcesItem* info = copy->getComponent<ResourcesItem>()) info->setEnabled(false);
    output->ReceiveProduct(copy);
    CurrentProductions.erase(CurrentProductions.begin());
    world().destroy(*oldest);
    // Lowered before the loop because GetProductPos reads it. With items A, B and C, A leaves, the
    // count drops from 3 to 2, B moves to slot 0 and C to slot 1.
    --currentLoad;
    for (std::size_t i = 0; i < CurrentProductions.size(); ++i) {
        GameObject* product = CurrentProductions[i].get();
        ResourcesItem* info = product != nullptr ? product->getComponent<ResourcesItem>() : nullptr;
        if (info != nullptr) info->MoveToPosition(productMovingSpeed, GetProductPos(static_cast<std::int32_t>(i)));
    }
}

// ---- moving parts ----

namespace {
// What each kind of machine moves while it produces, as its start and stop operations; fields move nothing.
struct KindMotion {
    void (MachineController::*move)();
    void (MachineController::*stop)();
};
constexpr KindMotion belt{&MachineController::GreenBeltMove, &MachineController::GreenBeltStop};
constexpr KindMotion paint{&MachineController::YellowPaintMove, &MachineController::YellowPaintStop};
constexpr KindMotion saw{&MachineController::SawComponentsMove, &MachineController::SawComponentsStop};
constexpr KindMotion metal{&MachineController::MetalMove, &MachineController::MetalStop};
constexpr KindMotion longBelt{&MachineController::LongBeltMove, &MachineController::LongBeltStop};
constexpr KindMotion blueElec{&MachineController::BlueElecMove, &MachineController::BlueElecStop};
constexpr KindMotion bottle{&MachineController::BigBottleMove, &MachineController::BigBottleStop};
constexpr KindMotion driller{&MachineController::DrillerMove, &MachineController::DrillerStop};
constexpr KindMotion presser{&MachineController::PresserMove, &MachineController::PresserStop};
constexpr KindMotion fishPool{&MachineController::FishPoolMove, &MachineController::FishPoolStop};
constexpr KindMotion cokeBlue{&MachineController::CokeBlueMove, &MachineController::CokeBlueStop};
constexpr KindMotion still{nullptr, nullptr};

// By MachineType number.
constexpr std::array<KindMotion, machineTypeCount> kindMotions = {
    belt,     // GreenBelt
    paint,    // YellowPaint
    saw,      // Saw
    metal,    // Metal
    longBelt, // LongBelt
    longBelt, // BigPurpleBelt
    blueElec, // BlueElec
    longBelt, // Creative
    bottle,   // BigBottle
    driller,  // Driller
    longBelt, // InOut
    longBelt, // SloperBelt
    bottle,   // Spinner
    presser,  // Presser
    still,    // WheatField
    fishPool, // FishPool
    still,    // GrassField
    still,    // CowField
    paint,    // CokeRed
    cokeBlue, // CokeBlue
};

// The table is indexed by the number of the kind, so its rows must keep the order of MachineType:
// a row left out would shift those after it and leave null operations at the end. A number outside
// the table moves nothing, and a negative one would be caught too, as the cast makes it huge.
KindMotion motionOf(MachineType kind) {
    const auto i = static_cast<std::size_t>(kind);
    return i < kindMotions.size() ? kindMotions[i] : still;
}
} // namespace

// Acts only on the change from off to on, so GenProduct can call it for every product. Without the
// flag, each product would play the clips anew and make the fish grow in from nothing again.
void MachineController::StartProductionEffect() {
    if (isProductionEffectOn) return;
    isProductionEffectOn = true;
    if (const auto move = motionOf(machineType).move) (this->*move)();
    tellWorker(&Worker::ResumeWork);
}

void MachineController::StopProductionEffect() {
    if (!isProductionEffectOn) return;
    isProductionEffectOn = false;
    if (const auto stop = motionOf(machineType).stop) (this->*stop)();
    tellWorker(&Worker::Idle);
}

// The new speed counts from the next wait. A worker who arrives at a running machine is told
// nothing; at a stopped one it is set idle here, since StopProductionEffect does nothing until the
// machine has started again.
void MachineController::WorkerAssigned(ObjectRef worker) {
    assignedWorker = worker;
    speedMult = workerMult;
    if (!isProductionEffectOn) tellWorker(&Worker::Idle);
}

void MachineController::tellWorker(void (Worker::*op)()) {
    GameObject* worker = assignedWorker.get();
    if (worker == nullptr) return;
    if (Worker* c = worker->getComponent<Worker>()) (c->*op)();
}

void MachineController::setScrolling(bool on) {
    if (ScrollingTexture* scrolling = getComponentInChildren<ScrollingTexture>(true)) scrolling->setEnabled(on);
}

void MachineController::playEffects(bool play) {
    for (const ObjectRef& effect : effects) setParticles(effect, play);
}

void MachineController::playClip(bool play) {
    platform::Animation* clip = getComponent<platform::Animation>();
    if (clip == nullptr) return;
    if (play)
        clip->Play("");
    else
        clip->Stop();
}

void MachineController::setFirstRotate(bool on) {
    if (Rotate* rotate = getComponentInChildren<Rotate>(true)) rotate->setEnabled(on);
}

void MachineController::setMovers(bool on, bool firstOnly) {
    // Starting and stopping search in the same order, so with firstOnly the mover switched off is
    // the one that was switched on, as long as the children keep their order.
    for (Mover* mover : gameObject().getComponentsInChildren<Mover>(true)) {
        mover->setEnabled(on);
        if (firstOnly) break;
    }
}

// Searches only below the machine, child by child, so an effect on the machine's own object is
// left alone. The search ends at the first effect found.
void MachineController::setFirstChildParticle(bool play) {
    for (platform::Transform* child : transform().children()) {
        if (auto* effect = child->gameObject().getComponentInChildren<platform::ParticleEffect>(true)) {
            setPlaying(*effect, play);
            return;
        }
    }
}

void MachineController::GreenBeltMove() {
    setScrolling(true);
}
void MachineController::GreenBeltStop() {
    setScrolling(false);
}

void MachineController::YellowPaintMove() {
    playEffects(true);
}
void MachineController::YellowPaintStop() {
    playEffects(false);
}

void MachineController::SawComponentsMove() {
    playClip(true);
    setFirstRotate(true);
    setMovers(true, false);
    playEffects(true);
}
void MachineController::SawComponentsStop() {
    playClip(false);
    setFirstRotate(false);
    setMovers(false, false);
    playEffects(false);
}

void MachineController::MetalMove() {
    playClip(true);
}
void MachineController::MetalStop() {
    playClip(false);
    playEffects(false);
}

void MachineController::LongBeltMove() {
    setScrolling(true);
    playEffects(true);
}
void MachineController::LongBeltStop() {
    setScrolling(false);
    playEffects(false);
}

void MachineController::BlueElecMove() {
    setScrolling(true);
    playClip(true);
    playEffects(true);
}
void MachineController::BlueElecStop() {
    setScrolling(false);
    playClip(false);
    playEffects(false);
    // The sparks are a list of their own, which playEffects does not reach and BlueElecMove does
    // not start.
    for (const ObjectRef& spark : electrics) setParticles(spark, false);
}

void MachineController::BigBottleMove() {
    playClip(true);
    playEffects(true);
}
void MachineController::BigBottleStop() {
    playClip(false);
    playEffects(false);
}

void MachineController::DrillerMove() {
    setMovers(true, true);
    setFirstRotate(true);
    setFirstChildParticle(true);
}
void MachineController::DrillerStop() {
    setMovers(false, true);
    setFirstRotate(false);
    setFirstChildParticle(false);
}

void MachineController::PresserMove() {
    setMovers(true, true);
}
void MachineController::PresserStop() {
    setMovers(false, true);
}

void MachineController::FishPoolMove() {
    // Each entry stands for one fish: callOnFish takes the first one on or below the object and
    // passes over empty references.
    for (const ObjectRef& fish : Fishes) callOnFish(fish, &FishMovement::Appear);
}
void MachineController::FishPoolStop() {
    for (const ObjectRef& fish : Fishes) callOnFish(fish, &FishMovement::Disappear);
}

void MachineController::CokeBlueMove() {
    setScrolling(true);
    // Opening and closing are separate clips, so stopping queues the closing clip where playClip
    // would only halt the current one.
    if (platform::Animation* clip = getComponent<platform::Animation>()) clip->PlayQueued("CokeBlueOpenAni");
}
void MachineController::CokeBlueStop() {
    setScrolling(false);
    if (platform::Animation* clip = getComponent<platform::Animation>()) clip->PlayQueued("CokeBlueCloseAni");
}

} // namespace bw

using bw::MachineController;

// currentLoad, CurrentProductions and finishFirstPro are registered like the settings, so a scene
// can give them a value; finishFirstPro set to true makes even the first loop begin with a wait.
// loopStarted_ is left out and belongs to the running object alone.
BW_REGISTER_COMPONENT(MachineController) {
    r.field("machineType", &MachineController::machineType);
    r.field("outputType", &MachineController::outputType);
    r.field("finishProduct", &MachineController::finishProduct);
    r.field("receiver", &MachineController::receiver);
    r.field("isRequiredInput", &MachineController::isRequiredInput);
    r.field("firstInputType", &MachineController::firstInputType);
    r.field("secondInputType", &MachineController::secondInputType);
    r.field("gameManager", &MachineController::gameManager);
    r.field("capacity", &MachineController::capacity);
    r.field("productionInterval", &MachineController::productionInterval);
    r.field("productMovingSpeed", &MachineController::productMovingSpeed);
    r.field("OutputObject", &MachineController::OutputObject);
    r.field("productFirstAppearPoint", &MachineController::productFirstAppearPoint);
    r.field("currentLoad", &MachineController::currentLoad);
    r.field("CurrentProductions", &MachineController::CurrentProductions);
    r.field("isProductionEffectOn", &MachineController::isProductionEffectOn);
    r.field("shouldVibration", &MachineController::shouldVibration);
    r.field("finishFirstPro", &MachineController::finishFirstPro);
    r.field("effects", &MachineController::effects);
    r.field("electrics", &MachineController::electrics);
    r.field("wheats", &MachineController::wheats);
    r.field("Fishes", &MachineController::Fishes);
    r.field("assignedWorker", &MachineController::assignedWorker);
    r.field("speedMult", &MachineController::speedMult);
    r.field("workerMult", &MachineController::workerMult);
    r.field("isForceOn", &MachineController::isForceOn);
    r.field("isAddPacking", &MachineController::isAddPacking);
    r.field("PackingObj", &MachineController::PackingObj);
    r.field("hasInitalFinishProduct", &MachineController::hasInitalFinishProduct);
    r.field("isPhysic", &MachineController::isPhysic);
    r.field("physicProduct", &MachineController::physicProduct);
    // Operations are registered under these strings, so a method renamed in the code should keep
    // its string here, spelling included.
    r.op("SetReceiver", &MachineController::SetReceiver);
    r.op("SetFinishProduction", &MachineController::SetFinishProduction);
    r.op("SetProduct", &MachineController::SetProduct);
    r.op("SetInitalFinishProduct", &MachineController::SetInitalFinishProduct);
    r.op("GenProduct", &MachineController::GenProduct);
    r.op("GetProductPos", &MachineController::GetProductPos);
    r.op("ProductionFinishPositioning", &MachineController::ProductionFinishPositioning);
    r.op("StartProductionEffect", &MachineController::StartProductionEffect);
    r.op("StopProductionEffect", &MachineController::StopProductionEffect);
    r.op("WorkerAssigned", &MachineController::WorkerAssigned);
    r.op("GreenBeltMove", &MachineController::GreenBeltMove);
    r.op("GreenBeltStop", &MachineController::GreenBeltStop);
    r.op("YellowPaintMove", &MachineController::YellowPaintMove);
    r.op("YellowPaintStop", &MachineController::YellowPaintStop);
    r.op("SawComponentsMove", &MachineController::SawComponentsMove);
    r.op("SawComponentsStop", &MachineController::SawComponentsStop);
    r.op("MetalMove", &MachineController::MetalMove);
    r.op("MetalStop", &MachineController::MetalStop);
    r.op("LongBeltMove", &MachineController::LongBeltMove);
    r.op("LongBeltStop", &MachineController::LongBeltStop);
    r.op("BlueElecMove", &MachineController::BlueElecMove);
    r.op("BlueElecStop", &MachineController::BlueElecStop);
    r.op("BigBottleMove", &MachineController::BigBottleMove);
    r.op("BigBottleStop", &MachineController::BigBottleStop);
    r.op("DrillerMove", &MachineController::DrillerMove);
    r.op("DrillerStop", &MachineController::DrillerStop);
    r.op("PresserMove", &MachineController::PresserMove);
    r.op("PresserStop", &MachineController::PresserStop);
    r.op("FishPoolMove", &MachineController::FishPoolMove);
    r.op("FishPoolStop", &MachineController::FishPoolStop);
    r.op("CokeBlueMove", &MachineController::CokeBlueMove);
    r.op("CokeBlueStop", &MachineController::CokeBlueStop);
}
