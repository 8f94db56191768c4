/*
 * Checks the arithmetic that places customers and goods and picks outfit parts. No world is
 * needed: the functions get plain values, and randomness comes from a seeded generator or as a
 * number passed in.
 */
#include "sales/SalesLayout.h"

#include "platform/Random.h"

#include <gtest/gtest.h>

#include <set>

using namespace bw;

namespace {

void expectNear(glm::vec3 actual, glm::vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST(SalesLayoutTest, QueuePlacesAre125ApartBehindTheServedCustomer) {
    const glm::vec3 counter{2.0f, 0.0f, 3.0f};
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        // Reversing mirrors the queue: with the counter at z 3, place 2 is at z 0.5, or at 5.5
        // when reversed.
        const float side = reverse ? 1.0f : -1.0f;
        for (int i = 0; i <= 4; ++i)
            expectNear(queuePosition(counter, i, reverse), counter + glm::vec3{0, 0, side * 1.25f * i});
    }
}

TEST(SalesLayoutTest, GoodsPileUpInTheArmsAtTheirOwnHeights) {
    struct Case {
        int n;
        float counterHeight, sellingHeight;
    };
    // Counter items sit at 0.6 + 0.57 n and selling items at 1 + 0.5 n, so the third is at 2.31 or
    // 2.5.
    const Case cases[] = {{1, 1.17f, 1.5f}, {3, 2.31f, 2.5f}, {9, 5.73f, 5.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        expectNear(counterItemPosition(c.n), {0.0f, c.counterHeight, 0.5f});
        expectNear(sellingItemPosition(c.n), {0.0f, c.sellingHeight, 0.5f});
    }
}

TEST(SalesLayoutTest, ASellingLineRunsAlongPlusZAndACrowdSpreadsBehindTowardsMinusZ) {
    const glm::vec3 head{1.0f, 0.0f, 1.0f};
    expectNear(sellingLinePosition(head, 0, 0.75f), head);
    expectNear(sellingLinePosition(head, 3, 1.5f), head + glm::vec3{0.0f, 0.0f, 4.5f});
    platform::Random random(5);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // The spread grows with the index: for i = 4, m is 3, so x stays within 3 and the distance
        // behind lies between 1.5 and 3.75. For i = 0 it shrinks to the head itself.
        const float m = 0.75f * static_cast<float>(i);
        for (int k = 0; k < 50; ++k) {
            const glm::vec3 p = sellingCrowdPosition(head, i, 0.75f, random) - head;
            EXPECT_LE(std::abs(p.x), m + 1e-5f);
            EXPECT_GE(-p.z, 0.5f * m - 1e-5f);
            EXPECT_LE(-p.z, 1.25f * m + 1e-5f);
            EXPECT_EQ(p.y, 0.0f);
        }
    }
}

TEST(SalesLayoutTest, TheFarPointOfLeavingLiesAHundredUnitsAwayAlongZ) {
    const glm::vec3 door{3.0f, 0.0f, -4.0f};
    expectNear(leavingFarPoint(door, false, 1.0f), door + glm::vec3{-100.5f, 0.0f, -100.0f});
    // The last argument scales only the sideways offset: -100.5 times -0.5 is 50.25.
    expectNear(leavingFarPoint(door, false, -0.5f), door + glm::vec3{50.25f, 0.0f, -100.0f});
    expectNear(leavingFarPoint(door, true, 1.0f), door + glm::vec3{100.5f, 0.0f, 100.0f});
}

TEST(SalesLayoutTest, TheTwelveLooksShowTwoToFourPartsAndCoverEveryPartOnce) {
    std::set<int> parts;
    for (int look = 1; look <= 12; ++look) {
        SCOPED_TRACE(look);
        const auto set = outfitSet(look);
        const bool four = look == 5 || look == 7 || look == 8 || look == 10 || look == 11;
        // The sizes add up to 2 + 5 * 4 + 6 * 3 = 40, one for each part from 0 to 39.
        EXPECT_EQ(set.size(), look == 1 ? 2u : four ? 4u : 3u);
        for (int p : set) EXPECT_TRUE(parts.insert(p).second) << "part " << p << " twice";
    }
    EXPECT_EQ(parts.size(), 40u);
    EXPECT_EQ(*parts.begin(), 0);
    EXPECT_EQ(*parts.rbegin(), 39);
    EXPECT_TRUE(outfitSet(0).empty());
    EXPECT_TRUE(outfitSet(13).empty());
}

} // namespace
