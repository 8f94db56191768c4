#pragma once

#include "support/SceneFixture.h"

#include "platform/World.h"
#include "player/CollectedResources.h"
#include "player/Player.h"
#include "player/ResourcesItem.h"

#include <glm/glm.hpp>

#include <string>

namespace bw::test {

/// A small factory floor: a player (tagged "Player", steerable at once) with its own stack, loose items
/// and takers made on demand.
class PlayerFixture : public SceneFixture {
protected:
    Player& makePlayer(int capacity = 5, bool fastStacking = false, bool backHolding = false) {
        platform::GameObject& go = world().createObject("Player");
        go.setTag("Player");
        CollectedResources& stack = go.addComponent<CollectedResources>();
        stack.capacity = capacity;
        stack.isFastStacking = fastStacking;
        stack.isBackHoldiing = backHolding;
        Player& player = go.addComponent<Player>();
        player.isSkipGrab = true;
        return player;
    }

    ResourcesItem& makeItem(glm::vec3 position, const std::string& name = "Item") {
        platform::GameObject& go = world().createObject(name);
        go.transform().setPosition(position);
        ResourcesItem& item = go.addComponent<ResourcesItem>();
        item.resourcesType = ResourcesType::Duck;
        return item;
    }

    /// A loose item next to the player that has had its first frame (it finds the player at start), then
    /// touched by the player.
    ResourcesItem& collect(Player& player, glm::vec3 position = {0.0f, 0.0f, 1.0f}) {
        ResourcesItem& item = makeItem(position);
        stepFrames(1);
        item.touchedBy(player.gameObject());
        return item;
    }

    /// Takes the item at `index` as a taker does: it becomes the taker's child and leaves the list; the
    /// player's stack is marked not full and re-placed.
    void take(CollectedResources& stack, std::size_t index, platform::GameObject& taker) {
        platform::GameObject* item = stack.collectedResources[index].get();
        ASSERT_NE(item, nullptr);
        item->transform().setParent(&taker.transform());
        stack.collectedResources.erase(stack.collectedResources.begin() + static_cast<std::ptrdiff_t>(index));
        stack.isFull = false;
        stack.RepositionResource();
    }

    static void expectNear(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-4f) {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }
};

} // namespace bw::test
