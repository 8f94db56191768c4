#pragma once

#include "support/SceneFixture.h"

#include "core/GameManager.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "player/Player.h"
#include "player/ResourcesItem.h"
#include "production/FinishProduct.h"
#include "production/MachineController.h"
#include "production/Receiver.h"

#include <glm/glm.hpp>

#include <functional>
#include <string>

namespace bw::test {

/// Stands in for a trigger volume's stay event: runs `onStep` in every fixed step, as physics does for a
/// body inside a volume.
class StayProbe final : public platform::Component {
public:
    std::function<void()> onStep;
    void fixedUpdate() override {
        if (onStep) onStep();
    }
};

/// A machine and its parts, configured before the machine's components wake up.
struct MachineRig {
    MachineController* machine = nullptr;
    Receiver* input = nullptr;
    FinishProduct* output = nullptr;
    platform::GameObject* appearPoint = nullptr;
};

struct MachineCase {
    MachineType kind = MachineType::GreenBelt;
    ResourcesType product = ResourcesType::Robot;
    ResourcesType first = ResourcesType::None; // None: the machine needs no input
    ResourcesType second = ResourcesType::None;
    int capacity = 5;
    float interval = 1.2f; // 1 s between attempts after the start-up reduction
    float movingSpeed = 10.0f;
    int outputCapacity = 20;
    glm::vec3 appearPoint{0.0f, 1.0f, 0.0f};
};

/// A factory floor for production: the game flow object with item templates, a player with its stack,
/// and machines built from a short description.
class ProductionFixture : public SceneFixture {
protected:
    /// The item template of `kind`, written into the content folder and loaded once.
    platform::GameObject& itemTemplate(ResourcesType kind) {
        const std::string name = "items/Kind" + std::to_string(static_cast<int>(kind));
        std::string error;
        if (platform::GameObject* t = world().getTemplate(name, error)) return *t;
        writeContent("templates/" + name + ".json",
                     R"({"name": "Item", "components": [{"type": "ResourcesItem", "resourcesType": )" +
                         std::to_string(static_cast<int>(kind)) + "}]}");
        platform::GameObject* t = world().getTemplate(name, error);
        EXPECT_NE(t, nullptr) << error;
        return *t;
    }

    /// The game flow object tagged "GameManager", its item table filled for `kinds`.
    GameManager& makeGameManager(std::initializer_list<ResourcesType> kinds) {
        platform::GameObject& go = world().createObject("GameManager");
        go.setTag("GameManager");
        go.setActive(false);
        GameManager& gm = go.addComponent<GameManager>();
        gm.Outputs.resize(20);
        gm.BubbleWithoutSpace.resize(20);
        gm.CustomerBubble.resize(20);
        for (ResourcesType k : kinds) {
            const auto i = static_cast<std::size_t>(itemTableIndex(k));
            gm.Outputs[i] = &itemTemplate(k);
            gm.BubbleWithoutSpace[i] = "need_" + std::to_string(static_cast<int>(k));
            gm.CustomerBubble[i] = "bubble_" + std::to_string(static_cast<int>(k));
        }
        go.setActive(true);
        return gm;
    }

    Player& makePlayer(int capacity = 50) {
        platform::GameObject& go = world().createObject("Player");
        go.setTag("Player");
        CollectedResources& stack = go.addComponent<CollectedResources>();
        stack.capacity = capacity;
        stack.isFastStacking = true;
        Player& player = go.addComponent<Player>();
        player.isSkipGrab = true;
        return player;
    }

    CollectedResources& stackOf(Player& player) { return *player.getComponent<CollectedResources>(); }

    /// Puts items of the given kinds on a carrier's stack, bottom first.
    void carry(CollectedResources& stack, std::initializer_list<ResourcesType> kinds) {
        for (ResourcesType k : kinds) {
            platform::GameObject* item = world().instantiate(itemTemplate(k));
            item->getComponent<ResourcesItem>()->isCollected = true;
            stack.AddResouces(item);
        }
    }

    static ResourcesType kindOf(const platform::Handle<platform::GameObject>& item) {
        const platform::GameObject* go = item.get();
        const ResourcesItem* info = go != nullptr ? go->getComponent<ResourcesItem>() : nullptr;
        return info != nullptr ? info->resourcesType : ResourcesType::None;
    }

    /// A machine input with its two pile base points and need bubbles, under `parent` when given.
    Receiver& makeInput(platform::Transform* parent = nullptr, bool fastStacking = true) {
        platform::GameObject& go = world().createObject("Input", parent);
        go.setActive(false);
        go.transform().setLocalPosition({-3.0f, 0.0f, 0.0f});
        Receiver& input = go.addComponent<Receiver>();
        input.isFastStacking = fastStacking;
        platform::GameObject& first = world().createObject("FirstPos", &go.transform());
        first.transform().setLocalPosition({0.0f, 0.0f, 1.0f});
        platform::GameObject& second = world().createObject("SecondPos", &go.transform());
        second.transform().setLocalPosition({0.0f, 0.0f, -1.0f});
        input.firstPos = &first;
        input.SecondPos = &second;
        input.firstBubble = &world().createObject("FirstBubble", &go.transform());
        input.secondBubble = &world().createObject("SecondBubble", &go.transform());
        go.setActive(true);
        return input;
    }

    FinishProduct& makeOutput(platform::Transform* parent = nullptr, int capacity = 20, bool fastStacking = true) {
        platform::GameObject& go = world().createObject("Output", parent);
        go.setActive(false);
        go.transform().setLocalPosition({3.0f, 0.0f, 0.0f});
        FinishProduct& output = go.addComponent<FinishProduct>();
        output.Capacity = capacity;
        output.isFastStacking = fastStacking;
        output.alignType = AlignType::SmallBulk;
        output.DisplayImg = &world().createObject("Bubble", &go.transform());
        output.DisplayImg->setActive(false);
        go.setActive(true);
        return output;
    }

    /// A machine configured by `setup`, switched on (its creation runs, its start comes with the next frame).
    MachineRig makeMachine(const MachineCase& setup, const std::function<void(MachineRig&)>& extra = {}) {
        MachineRig rig;
        platform::GameObject& go = world().createObject("Machine");
        go.setActive(false);
        rig.appearPoint = &world().createObject("AppearPoint", &go.transform());
        rig.appearPoint->transform().setLocalPosition(setup.appearPoint);
        rig.output = &makeOutput(&go.transform(), setup.outputCapacity);
        if (setup.first != ResourcesType::None) rig.input = &makeInput(&go.transform());
        MachineController& m = go.addComponent<MachineController>();
        m.machineType = setup.kind;
        m.outputType = setup.product;
        m.finishProduct = rig.output;
        m.receiver = rig.input;
        m.isRequiredInput = setup.first != ResourcesType::None;
        m.firstInputType = setup.first;
        m.secondInputType = setup.second;
        m.capacity = setup.capacity;
        m.productionInterval = setup.interval;
        m.productMovingSpeed = setup.movingSpeed;
        m.productFirstAppearPoint = rig.appearPoint;
        rig.machine = &m;
        if (extra) extra(rig);
        go.setActive(true);
        return rig;
    }

    /// Runs frames until `done` holds or `maxFrames` have run; returns the frames run.
    int stepUntil(const std::function<bool()>& done, int maxFrames) {
        int n = 0;
        while (n < maxFrames && !done()) {
            stepFrames(1);
            ++n;
        }
        return n;
    }

    static void expectNear(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-4f) {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }
};

} // namespace bw::test
