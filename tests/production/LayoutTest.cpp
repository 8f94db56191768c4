#include "production/MachineLayout.h"
#include "production/StackLayout.h"

#include <gtest/gtest.h>

#include <string>

using namespace bw;

namespace {

void expectNear(glm::vec3 actual, glm::vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(StackLayoutTest, EveryLayoutAtItsBoundaries) {
    const glm::vec3 s{10.0f, 2.0f, 20.0f};
    const stack_layout::Margins m{0.7f, 0.65f, 0.65f};
    struct Case {
        AlignType align;
        int item; // 1-based; the load before it is item - 1
        glm::vec3 expected;
    };
    const Case cases[] = {
        // Ver: columns of three along z, stepping in x; the tenth and later on the stack itself.
        {AlignType::Ver, 1, {9.5f, 2.0f, 19.3f}},
        {AlignType::Ver, 2, {9.5f, 2.0f, 20.0f}},
        {AlignType::Ver, 3, {9.5f, 2.0f, 20.7f}},
        {AlignType::Ver, 4, {10.2f, 2.0f, 19.3f}},
        {AlignType::Ver, 9, {10.9f, 2.0f, 20.7f}},
        {AlignType::Ver, 10, s},
        {AlignType::Ver, 30, s},
        // Hori: rows of three along x, stepping back in z.
        {AlignType::Hori, 1, {9.6f, 2.0f, 20.0f}},
        {AlignType::Hori, 3, {11.0f, 2.0f, 20.0f}},
        {AlignType::Hori, 4, {9.6f, 2.0f, 19.3f}},
        {AlignType::Hori, 9, {11.0f, 2.0f, 18.6f}},
        {AlignType::Hori, 10, s},
        // Bulk: 5 x 5 layers from the parent's origin.
        {AlignType::Bulk, 1, {0.0f, 0.0f, 0.0f}},
        {AlignType::Bulk, 5, {0.0f, 0.0f, 2.6f}},
        {AlignType::Bulk, 6, {0.65f, 0.0f, 0.0f}},
        {AlignType::Bulk, 25, {2.6f, 0.0f, 2.6f}},
        {AlignType::Bulk, 26, {0.0f, 0.65f, 0.0f}},
        // Flat: rows of 15 from the parent's origin, one layer.
        {AlignType::Flat, 15, {0.0f, 0.0f, 9.1f}},
        {AlignType::Flat, 16, {0.65f, 0.0f, 0.0f}},
        {AlignType::Flat, 46, {1.95f, 0.0f, 0.0f}},
        // SmallBulk: 3 x 3 layers from the stack's position.
        {AlignType::SmallBulk, 1, s},
        {AlignType::SmallBulk, 3, {10.0f, 2.0f, 21.3f}},
        {AlignType::SmallBulk, 4, {10.65f, 2.0f, 20.0f}},
        {AlignType::SmallBulk, 9, {11.3f, 2.0f, 21.3f}},
        {AlignType::SmallBulk, 10, {10.0f, 2.65f, 20.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("align " + std::to_string(static_cast<int>(c.align)) + " item " + std::to_string(c.item));
        expectNear(stack_layout::outputSlot(c.align, s, c.item - 1, c.item - 1, m), c.expected);
    }
}

TEST(StackLayoutTest, BulkInputPileFillsThreeByThreeLayers) {
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        expectNear(stack_layout::bulkInputSlot(i),
                   {0.65f * static_cast<float>(i / 3), 0.0f, 0.65f * static_cast<float>(i % 3)});
    }
    expectNear(stack_layout::bulkInputSlot(9), {0.0f, 0.5f, 0.0f});
    expectNear(stack_layout::bulkInputSlot(19), {0.0f, 1.0f, 0.65f});
    expectNear(stack_layout::columnInputSlot({1.0f, 0.25f, 2.0f}, 3), {1.0f, 1.25f, 2.0f});
}

TEST(MachineLayoutTest, FamiliesAndPaths) {
    int belts = 0;
    int growing = 0;
    for (int k = 0; k < machineTypeCount; ++k) {
        const auto kind = static_cast<MachineType>(k);
        belts += machine_layout::isBeltFamily(kind) ? 1 : 0;
        growing += machine_layout::growsInPlace(kind) ? 1 : 0;
        // Growing kinds are all batch kinds; the batch field kinds move.
        if (machine_layout::growsInPlace(kind)) {
            EXPECT_FALSE(machine_layout::isBeltFamily(kind)) << k;
        }
    }
    EXPECT_EQ(belts, 9);
    EXPECT_EQ(growing, 7);
    EXPECT_FALSE(machine_layout::isBeltFamily(MachineType::WheatField));
    EXPECT_FALSE(machine_layout::growsInPlace(MachineType::WheatField));
    EXPECT_TRUE(machine_layout::isFieldKind(MachineType::CowField));
    EXPECT_FALSE(machine_layout::isFieldKind(MachineType::FishPool));
}

TEST(MachineLayoutTest, ProductPositionsOfEveryKind) {
    const glm::vec3 p{1.0f, 2.0f, 3.0f};
    // capacity 5, index 3: k = 2 steps from the appear point.
    struct Case {
        MachineType kind;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {MachineType::GreenBelt, {2.1f, 2.0f, 3.0f}},
        {MachineType::Creative, {2.1f, 2.0f, 3.0f}},
        {MachineType::InOut, {2.1f, 2.0f, 3.0f}},
        {MachineType::BlueElec, {-0.4f, 2.0f, 3.0f}},
        {MachineType::CokeBlue, {2.4f, 2.0f, 3.0f}},
        {MachineType::LongBelt, {1.0f, 1.935f, 1.7f}},
        {MachineType::BigPurpleBelt, {1.0f, 1.935f, 1.7f}},
        {MachineType::BigBottle, {1.5f, 1.725f, 3.0f}},
        {MachineType::SloperBelt, {2.3f, 1.675f, 3.0f}},
        {MachineType::WheatField, p},
        {MachineType::FishPool, p},
        {MachineType::GrassField, p},
        {MachineType::CowField, p},
        {MachineType::Saw, {0.0f, 0.0f, 0.0f}},
        {MachineType::Metal, {0.0f, 0.0f, 0.0f}},
        {MachineType::Driller, {0.0f, 0.0f, 0.0f}},
        {MachineType::Spinner, {0.0f, 0.0f, 0.0f}},
        {MachineType::Presser, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        expectNear(machine_layout::productPos(c.kind, p, 5, 3, 1), c.expected);
    }
    // The oldest product is farthest along; the newest of a full belt one step from the appear point.
    expectNear(machine_layout::productPos(MachineType::GreenBelt, p, 5, 0, 0), {3.75f, 2.0f, 3.0f});
    expectNear(machine_layout::productPos(MachineType::GreenBelt, p, 5, 4, 0), {1.55f, 2.0f, 3.0f});

    // The paint kinds place by load: two columns of three, then the machine's origin.
    const glm::vec3 byLoad[] = {{2.18f, 0.0f, -0.7f}, {2.18f, 0.0f, 0.0f}, {2.18f, 0.0f, 0.7f}, {2.88f, 0.0f, -0.7f},
                                {2.88f, 0.0f, 0.0f},  {2.88f, 0.0f, 0.7f}, {0.0f, 0.0f, 0.0f}};
    for (int load = 0; load < 7; ++load) {
        SCOPED_TRACE(load);
        expectNear(machine_layout::productPos(MachineType::YellowPaint, p, 5, 0, load), byLoad[load]);
        expectNear(machine_layout::productPos(MachineType::CokeRed, p, 5, 4, load), byLoad[load]);
    }
}

} // namespace
