/*
 * Checks the drawing of random orders and the rule that decides which part of an order an offered
 * item fills. Both are free functions that work on plain values, so no world or scene is needed.
 * Random draws come from generators with fixed seeds, which makes a run repeatable, and are judged
 * by limits on each order and by shares over thousands of them.
 */
#include "sales/CustomerOrder.h"

#include "platform/Random.h"

#include <gtest/gtest.h>

#include <vector>

using namespace bw;

namespace {

constexpr ResourcesType Duck = ResourcesType::Duck;
constexpr ResourcesType Robot = ResourcesType::Robot;
constexpr ResourcesType Tesla = ResourcesType::Tesla;

TEST(CustomerOrderTest, OneSellableProductAlwaysGivesOneKindOrdersOfOneToTheMaximum) {
    for (int maxProductNum : {1, 2, 5, 8}) {
        SCOPED_TRACE(maxProductNum);
        platform::Random random(7);
        // One extra element lets an order size serve directly as the index; element 0 stays unused
        // because sizes start at 1.
        std::vector<int> seen(static_cast<std::size_t>(maxProductNum) + 1, 0);
        for (int i = 0; i < 2000; ++i) {
            CustomerOrder order;
            ASSERT_TRUE(drawOrder({Robot}, maxProductNum, random, order));
            ASSERT_TRUE(order.isOnly1Product);
            ASSERT_EQ(order.firstType, Robot);
            ASSERT_EQ(order.secondType, ResourcesType::None);
            ASSERT_GE(order.firstInputCap, 1);
            ASSERT_LE(order.firstInputCap, maxProductNum);
            ++seen[static_cast<std::size_t>(order.firstInputCap)];
        }
        for (int n = 1; n <= maxProductNum; ++n) EXPECT_GT(seen[static_cast<std::size_t>(n)], 0) << "size " << n;
    }
}

TEST(CustomerOrderTest, TwoOrMoreProductsGiveAboutOneOneKindOrderInFiveAndTwoKindOrdersNeverOverTheMaximum) {
    struct Case {
        std::vector<ResourcesType> sellable;
        int maxProductNum;
    };
    // A maximum of 2 leaves 1 + 1 as the only two-kind order. The pair of ducks shows that two
    // stacks of the same kind still count as two choices, so it must give the same one-in-five
    // share.
    const Case cases[] = {{{Duck, Robot}, 2}, {{Duck, Robot}, 5}, {{Duck, Robot, Tesla}, 5}, {{Duck, Duck}, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxProductNum);
        for (std::uint64_t seed : {1u, 2u, 3u}) {
            platform::Random random(seed);
            constexpr int draws = 4000;
            int oneKind = 0;
            for (int i = 0; i < draws; ++i) {
                CustomerOrder order;
                ASSERT_TRUE(drawOrder(c.sellable, c.maxProductNum, random, order));
                if (order.isOnly1Product) {
                    ++oneKind;
                    ASSERT_GE(order.firstInputCap, 1);
                    ASSERT_LE(order.firstInputCap, c.maxProductNum);
                    continue;
                }
                ASSERT_GE(order.firstInputCap, 1);
                ASSERT_GE(order.secondInputCap, 1);
                ASSERT_LE(order.firstInputCap + order.secondInputCap, c.maxProductNum);
                ASSERT_NE(order.secondType, ResourcesType::None);
            }
            const double share = static_cast<double>(oneKind) / draws;
            // At 4000 draws a true share of 0.2 has a standard deviation of about 0.006, so 0.03
            // is well beyond normal scatter.
            EXPECT_NEAR(share, 0.2, 0.03) << "seed " << seed;
        }
    }
}

TEST(CustomerOrderTest, TheTwoKindsComeFromDifferentStacksAndNothingIsDrawnWithoutAStack) {
    platform::Random random(11);
    for (int i = 0; i < 500; ++i) {
        CustomerOrder order;
        ASSERT_TRUE(drawOrder({Duck, Robot}, 5, random, order));
        if (!order.isOnly1Product) {
            EXPECT_NE(order.firstType, order.secondType);
        }
    }
    CustomerOrder order;
    // A marker value: if the failing draw wrote to the order, Tesla would be gone afterwards.
    order.firstType = Tesla;
    EXPECT_FALSE(drawOrder({}, 5, random, order));
    EXPECT_EQ(order.firstType, Tesla);
}

TEST(CustomerOrderTest, AnItemFillsTheFirstKindWhileShortThenTheSecond) {
    const CustomerOrder two{Duck, Robot, 2, 1, false};
    const CustomerOrder one{Duck, ResourcesType::None, 2, 0, true};
    struct Case {
        const CustomerOrder* order;
        ResourcesType kind;
        int first, second;
        OrderSlot expected;
    };
    // The two numbers are the items already delivered for the first and second kind. A duck at 2
    // of 2 is refused, since the second kind is Robot. In the last row None equals the unused
    // second type of the one-kind order, yet must not match it.
    const Case cases[] = {
        {&two, Duck, 0, 0, OrderSlot::First},   {&two, Duck, 2, 0, OrderSlot::None},
        {&two, Robot, 0, 0, OrderSlot::Second}, {&two, Robot, 0, 1, OrderSlot::None},
        {&two, Tesla, 0, 0, OrderSlot::None},   {&one, Duck, 1, 0, OrderSlot::First},
        {&one, Robot, 0, 0, OrderSlot::None},   {&one, ResourcesType::None, 0, 0, OrderSlot::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        SCOPED_TRACE(c.first);
        EXPECT_EQ(slotFor(*c.order, c.kind, c.first, c.second), c.expected);
    }
    // Two stacks of the same kind: the second part takes that kind once the first is full.
    const CustomerOrder same{Duck, Duck, 1, 2, false};
    // The first part is full at 1 of 1 and the second stands at 0 of 2, so the duck goes to the
    // second.
    EXPECT_EQ(slotFor(same, Duck, 1, 0), OrderSlot::Second);
}

} // namespace
