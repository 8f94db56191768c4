#pragma once

#include "production/ProductionFixture.h"

#include "helpers/Trash.h"
#include "helpers/WorkerAI.h"
#include "platform/NavMeshAgent.h"
#include "platform/NavMeshSurface.h"
#include "sales/Customer.h"
#include "sales/CustomerPoint.h"

namespace bw::test {

/// A walkable floor with a trash bin, helper characters with their own agent and stack, and machine
/// inputs, output stacks and counters placed on it.
class HelpersFixture : public ProductionFixture {
protected:
    HelpersFixture() {
        platform::GameObject& floor = world().createObject("Floor");
        floor.addComponent<platform::NavMeshSurface>().size = {40.0f, 0.0f, 40.0f};
    }

    /// A bin at `position` with its opening 1 above it and its bottom at its foot.
    Trash& makeTrash(glm::vec3 position = {8.0f, 0.0f, 8.0f}) {
        platform::GameObject& go = world().createObject("Trash");
        go.setActive(false);
        go.transform().setPosition(position);
        Trash& bin = go.addComponent<Trash>();
        platform::GameObject& a = world().createObject("PointA", &go.transform());
        a.transform().setLocalPosition({0.0f, 1.0f, 0.0f});
        platform::GameObject& b = world().createObject("PointB", &go.transform());
        b.transform().setLocalPosition({0.0f, 0.2f, 0.0f});
        bin.PointA = &a;
        bin.PointB = &b;
        go.setActive(true);
        return bin;
    }

    WorkerAI& makeHelper(WorkerType type, bool unlocked, glm::vec3 position = {0.0f, 0.0f, -6.0f}, int capacity = 3) {
        platform::GameObject& go = world().createObject(type == WorkerType::Worker ? "Worker" : "Cashier");
        go.setActive(false);
        go.transform().setPosition(position);
        platform::NavMeshAgent& agent = go.addComponent<platform::NavMeshAgent>();
        agent.speed = 6.0f;
        agent.acceleration = 40.0f;
        agent.stoppingDistance = 0.3f;
        CollectedResources& stack = go.addComponent<CollectedResources>();
        stack.capacity = capacity;
        stack.isFastStacking = true;
        WorkerAI& helper = go.addComponent<WorkerAI>();
        helper.workerType = type;
        helper.isUnlocked = unlocked;
        go.setActive(true);
        return helper;
    }

    /// A free-standing output stack of `kind` at `position` holding `count` items.
    FinishProduct& makeStock(ResourcesType kind, int count, glm::vec3 position) {
        FinishProduct& output = makeOutput(nullptr, 40);
        output.transform().setPosition(position);
        output.finishProductType = kind;
        for (int i = 0; i < count; ++i) {
            platform::GameObject* item = world().instantiate(itemTemplate(kind), &output.transform());
            output.ReceiveProduct(item);
        }
        return output;
    }

    /// A machine input of one kind at `position`, its pile holding at most `cap`.
    Receiver& makeFeed(ResourcesType kind, glm::vec3 position, int cap = 8) {
        Receiver& input = makeInput();
        input.transform().setPosition(position);
        input.SetReceiver(kind, ResourcesType::None);
        input.firstInputCap = cap;
        return input;
    }

    /// A counter (started) whose customer waits for `count` items of `kind`.
    CustomerPoint& makeCounterWithOrder(ResourcesType kind, int count, glm::vec3 position) {
        platform::GameObject& go = world().createObject("Counter");
        go.transform().setPosition(position);
        CustomerPoint& point = go.addComponent<CustomerPoint>();
        point.isFastStacking = true;
        stepFrames(1);
        point.stopAllRoutines(); // it would call a customer of its own
        platform::GameObject& shopper = world().createObject("Shopper");
        shopper.setTag("Customer");
        shopper.transform().setPosition(position + glm::vec3(0.0f, 0.0f, 2.0f));
        shopper.addComponent<Customer>();
        point.currentCustomer = &shopper;
        point.firstType = kind;
        point.firstInputCap = count;
        point.isOnly1Product = true;
        point.isAvailable = true;
        return point;
    }

    static int carried(const WorkerAI& helper) { return helper.carriedCount(); }
};

} // namespace bw::test
