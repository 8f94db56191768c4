#pragma once
// One production machine: on its interval it consumes a set of inputs from its Receiver (when it needs
// any) and makes a product of its output kind, which travels along the machine or grows in place and is
// then handed to its output stack. It stalls, with its moving parts stopped, while the output stack (batch
// kinds) or the belt (belt kinds) is full or its inputs are missing, and resumes by itself. Field and
// operation names are part of the scene format (OutputObject, Fishes, hasInitalFinishProduct,
// SetInitalFinishProduct are spelled so); keep them.

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace bw::platform {
class GameObject;
}

namespace bw {

class FinishProduct;
class GameManager;
class Receiver;
class Worker;

class MachineController final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    MachineType machineType = MachineType::GreenBelt;
    ResourcesType outputType = ResourcesType::None;
    platform::Handle<FinishProduct> finishProduct;
    platform::Handle<Receiver> receiver;
    bool isRequiredInput = false;
    ResourcesType firstInputType = ResourcesType::None;
    ResourcesType secondInputType = ResourcesType::None; // None: one input
    platform::Handle<GameManager> gameManager;           // found by tag "GameManager" at creation
    std::int32_t capacity = 5;                           // belt kinds: the most products on the machine
    float productionInterval = 3.0f;                     // seconds between attempts (divided by 1.2 at start)
    float productMovingSpeed = 2.0f;                     // units per second (multiplied by 1.2 at start)
    ObjectRef OutputObject;                              // product template, from the game manager at start
    ObjectRef productFirstAppearPoint;
    std::int32_t currentLoad = 0;
    std::vector<ObjectRef> CurrentProductions; // products on the machine, oldest first
    bool isProductionEffectOn = false;
    bool shouldVibration = false; // batch kinds: shake and wait 1 s before each product
    bool finishFirstPro = false;
    std::vector<ObjectRef> effects;   // particle effects played while producing
    std::vector<ObjectRef> electrics; // BlueElec: stopped with the moving parts
    std::vector<ObjectRef> wheats;    // field plants
    std::vector<ObjectRef> Fishes;    // fish of a fish pool
    ObjectRef assignedWorker;         // the operator working here
    float speedMult = 1.0f;
    float workerMult = 1.2f;
    bool isForceOn = false;    // produces without consuming inputs
    bool isAddPacking = false; // each product is packed into a copy of PackingObj
    ObjectRef PackingObj;
    bool hasInitalFinishProduct = false;
    bool isPhysic = false; // products are dropped loose into the world
    ObjectRef physicProduct;

    void SetReceiver();
    void SetFinishProduction();
    void SetProduct();
    void SetInitalFinishProduct(std::int32_t amount);
    void GenProduct();
    glm::vec3 GetProductPos(std::int32_t productIndex);
    void ProductionFinishPositioning();
    void StartProductionEffect();
    void StopProductionEffect();
    void WorkerAssigned(ObjectRef worker);

    // The moving parts of each kind.
    void GreenBeltMove();
    void GreenBeltStop();
    void YellowPaintMove();
    void YellowPaintStop();
    void SawComponentsMove();
    void SawComponentsStop();
    void MetalMove();
    void MetalStop();
    void LongBeltMove();
    void LongBeltStop();
    void BlueElecMove();
    void BlueElecStop();
    void BigBottleMove();
    void BigBottleStop();
    void DrillerMove();
    void DrillerStop();
    void PresserMove();
    void PresserStop();
    void FishPoolMove();
    void FishPoolStop();
    void CokeBlueMove();
    void CokeBlueStop();

    /// Seconds between two attempts: productionInterval / speedMult.
    float waitSeconds() const;

    void awake() override;
    void start() override;
    void onEnable() override;

private:
    platform::Routine productionLoop();
    platform::Routine attempt();
    platform::Routine showPlantLater(ObjectRef plant, float delay);
    void tellWorker(void (Worker::*op)());
    void setScrolling(bool on);
    void playEffects(bool play);
    void playClip(bool play);
    void setFirstRotate(bool on);
    void setMovers(bool on, bool firstOnly);
    void setFirstChildParticle(bool play);
    void prepareProduct(platform::GameObject& product);

    bool loopStarted_ = false;
};

} // namespace bw
