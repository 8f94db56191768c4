// The looks of many customers sent in by one buyer zone: each customer shows exactly one of the twelve
// outfit sets and one of the three skins, and over 200 customers of one scene the draws spread evenly.
// A customer that copied another's generator state (or a generator reseeded per customer) would repeat
// one look and fail the spread by far.

#include "platform/MeshRenderer.h"
#include "platform/World.h"
#include "sales/Customer.h"
#include "sales/SalesLayout.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bw::platform::GameObject;
using bw::platform::World;

const std::filesystem::path contentDir = BW_SOURCE_DIR "/content";

// A shop that sends a customer in about every frame and never calls one to its counter.
constexpr const char* shopScene = R"({
  "name": "LookShop",
  "objects": [
    {"name": "Stack", "components": [{"type": "FinishProduct", "finishProductType": 1, "isSellable": true}]},
    {"name": "Shop", "components": [{"type": "BuyerZone", "customerObj": "@customers/Customer", "genInterval": 0.01,
        "maxCustomers": 1000, "PointA": "/Shop/PointA", "PointB": "/Shop/PointB", "customerPoints_A": "/Shop/Counter"}],
      "children": [
        {"name": "PointA", "position": [0, 0, 12]},
        {"name": "PointB", "position": [0, 0, 6]},
        {"name": "Counter", "components": [{"type": "CustomerPoint", "orderTime": 100000,
            "firstQPoint": "/Shop/Counter", "MoneyZone": "/Pile"}]}]},
    {"name": "Pile", "components": [{"type": "MoneyZone"}]}
  ]
})";

struct Looks {
    std::array<int, bw::outfitLookCount + 1> perLook{}; // index 0: customers whose outfits match no single look
    std::array<int, 3> perSkin{};
    std::vector<int> order; // the look of each customer, in creation order
};

// The look a customer shows: the one set whose parts are exactly the visible outfits, or 0.
int lookOf(const bw::Customer& c) {
    for (int look = 1; look <= bw::outfitLookCount; ++look) {
        bool same = true;
        for (std::size_t i = 0; i < c.Outfits.size() && same; ++i) {
            const GameObject* part = c.Outfits[i].get();
            bool inSet = false;
            for (int index : bw::outfitSet(look)) inSet = inSet || index == static_cast<int>(i);
            same = part != nullptr && part->activeSelf() == inSet;
        }
        if (same) return look;
    }
    return 0;
}

Looks spawnCustomers(std::uint64_t seed, int count, const bw::test::TempDir& dir) {
    World world{bw::platform::WorldConfig{contentDir, seed}};
    const auto scene = dir.write("LookShop.json", shopScene);
    std::string error;
    EXPECT_TRUE(world.loadSceneFileNow(scene, 2, error)) << error;
    // Customers start (and draw their looks) on the frame after the one that creates them.
    for (int frame = 0; frame < 4000 && static_cast<int>(world.findObjectsOfType<bw::Customer>().size()) < count;
         ++frame)
        world.step(1.0 / 60.0);
    world.step(1.0 / 60.0);
    std::vector<bw::Customer*> customers = world.findObjectsOfType<bw::Customer>();
    EXPECT_GE(static_cast<int>(customers.size()), count);
    customers.resize(std::min(customers.size(), static_cast<std::size_t>(count)));
    Looks looks;
    for (const bw::Customer* c : customers) {
        const int look = lookOf(*c);
        ++looks.perLook[static_cast<std::size_t>(look)];
        looks.order.push_back(look);
        const GameObject* head = c->_skinnedMeshRenderer.get();
        const auto* renderer = head != nullptr ? head->getComponent<bw::platform::MeshRenderer>() : nullptr;
        for (std::size_t s = 0; renderer != nullptr && s < c->SkinsMats.size() && s < 3; ++s)
            if (renderer->color == c->SkinsMats[s]) ++looks.perSkin[s];
    }
    return looks;
}

template <std::size_t N> double chiSquare(const std::array<int, N>& counts, std::size_t from, int total) {
    const double expected = static_cast<double>(total) / static_cast<double>(N - from);
    double sum = 0.0;
    for (std::size_t i = from; i < N; ++i) sum += (counts[i] - expected) * (counts[i] - expected) / expected;
    return sum;
}

TEST(CustomerLooks, TwoHundredCustomersOfOneShopSpreadOverAllTwelveLooksAndThreeSkins) {
    constexpr int customers = 200;
    // Chi-square bounds at the 0.1 % level: 11 degrees of freedom (looks), 2 (skins).
    constexpr double lookBound = 31.26;
    constexpr double skinBound = 13.82;
    bw::test::TempDir dir;
    std::vector<std::vector<int>> orders;
    for (std::uint64_t seed : {1u, 2u, 7u, 1234u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Looks looks = spawnCustomers(seed, customers, dir);
        EXPECT_EQ(looks.perLook[0], 0) << "customers showing no single outfit set";
        for (int look = 1; look <= bw::outfitLookCount; ++look)
            EXPECT_GT(looks.perLook[static_cast<std::size_t>(look)], 0) << "look " << look;
        EXPECT_LT(chiSquare(looks.perLook, 1, customers), lookBound);
        EXPECT_EQ(looks.perSkin[0] + looks.perSkin[1] + looks.perSkin[2], customers);
        EXPECT_LT(chiSquare(looks.perSkin, 0, customers), skinBound);
        orders.push_back(looks.order);
    }
    // Different seeds give different crowds.
    for (std::size_t i = 1; i < orders.size(); ++i) EXPECT_NE(orders[i], orders[0]);
}

} // namespace
