#pragma once

#include "support/SceneFixture.h"

#include "platform/World.h"
#include "player/CollectedResources.h"
#include "player/Player.h"
#include "player/ResourcesItem.h"
#include "sales/Customer.h"

#include <glm/glm.hpp>

#include <initializer_list>
#include <string>

namespace bw::test {

/// A small shop floor: a player (tagged "Player") with a fast-stacking carried stack, items of chosen kinds
/// in it, and a customer template read from the content folder.
class SalesFixture : public SceneFixture {
protected:
    Player& makePlayer(int capacity = 20) {
        platform::GameObject& go = world().createObject("Player");
        go.setTag("Player");
        CollectedResources& stack = go.addComponent<CollectedResources>();
        stack.capacity = capacity;
        stack.isFastStacking = true;
        Player& player = go.addComponent<Player>();
        player.isSkipGrab = true;
        player.collectedResources = &stack;
        return player;
    }

    static CollectedResources& stackOf(Player& player) { return *player.getComponent<CollectedResources>(); }

    /// Puts one item of each kind on the stack, bottom first.
    void carry(Player& player, std::initializer_list<ResourcesType> kinds) {
        for (ResourcesType kind : kinds) {
            platform::GameObject& go = world().createObject("Item");
            go.addComponent<ResourcesItem>().resourcesType = kind;
            stackOf(player).AddResouces(&go);
        }
    }

    static std::vector<ResourcesType> kindsOf(const CollectedResources& stack) {
        std::vector<ResourcesType> out;
        for (const auto& ref : stack.collectedResources)
            out.push_back(ref->getComponent<ResourcesItem>()->resourcesType);
        return out;
    }

    /// The customer template ("customers/Shopper"): a tagged object with a Customer and nothing else.
    platform::GameObject& customerTemplate() {
        writeContent("templates/customers/Shopper.json",
                     R"({"name": "Shopper", "tag": "Customer", "components": [{"type": "Customer"}]})");
        std::string error;
        platform::GameObject* t = world().getTemplate("customers/Shopper", error);
        EXPECT_NE(t, nullptr) << error;
        return *t;
    }

    Customer& makeCustomer(glm::vec3 position = {0.0f, 0.0f, 0.0f}) {
        platform::GameObject& go = world().createObject("Shopper");
        go.setTag("Customer");
        go.transform().setPosition(position);
        return go.addComponent<Customer>();
    }

    /// Steps frames until `done` holds (at most `limit`); the number of frames stepped.
    template <class Pred> int framesUntil(Pred done, int limit = 2000) {
        int n = 0;
        while (!done() && n < limit) {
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
