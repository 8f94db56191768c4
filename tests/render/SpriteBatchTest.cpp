/*
 * Checks on small layouts that quads of one mode are gathered together, a quad moving ahead of
 * earlier ones only when it overlaps none of those it passes. Overlapping quads keep their order,
 * since swapping them would change which one shows on top.
 */
#include "render/SpriteBatch.h"

#include <gtest/gtest.h>

#include <vector>

using namespace bw::render;
using Mode = SpriteBatch::Mode;

TEST(SpriteBatchTest, GroupsKindsOnlyWhereNothingBetweenOverlaps) {
    struct Case {
        const char* what;
        std::vector<glm::vec4> boxes;
        std::vector<Mode> modes;
        // Indices into boxes in drawing order: 0, 2, 4, 1, 3, 5 draws three plates, then their
        // three labels.
        std::vector<std::uint32_t> order;
    };
    // Boxes are two opposite corners, not a corner and a size: b spans x 20 to 30, and under
    // covers all three.
    const glm::vec4 a{0, 0, 10, 10}, b{20, 0, 30, 10}, c{40, 0, 50, 10}, under{0, 0, 50, 10};
    const Case cases[] = {
        {"buttons side by side, each a plate and a label: plates together, labels together",
         {a, a, b, b, c, c},
         {Mode::Solid, Mode::Text, Mode::Solid, Mode::Text, Mode::Solid, Mode::Text},
         {0, 2, 4, 1, 3, 5}},
        {"a panel over a label: the plate under the label does not join it, the label after it stays after",
         {a, a, under, b},
         {Mode::Solid, Mode::Text, Mode::Solid, Mode::Text},
         {0, 1, 2, 3}},
        {"a label beside a panel joins the label before the panel",
         {a, a, c, b},
         {Mode::Solid, Mode::Text, Mode::Solid, Mode::Text},
         {0, 2, 1, 3}},
        {"a label drawn over a plate drawn over a label: nothing moves",
         {a, a, a},
         {Mode::Text, Mode::Solid, Mode::Text},
         {0, 1, 2}},
        {"an icon jumps back over quads it does not touch, not over one it does",
         {a, b, c, b},
         {Mode::Icon, Mode::Solid, Mode::Text, Mode::Icon},
         {0, 1, 2, 3}},
        {"one kind only", {a, b, c}, {Mode::Sprite, Mode::Sprite, Mode::Sprite}, {0, 1, 2}},
    };
    for (const Case& k : cases) EXPECT_EQ(SpriteBatch::modeGroupedOrder(k.boxes, k.modes), k.order) << k.what;
}
