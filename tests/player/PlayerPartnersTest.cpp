#include "PlayerFixture.h"

#include "core/DataManager.h"
#include "player/StackSlots.h"

using namespace bw;
using namespace bw::test;
using platform::GameObject;

namespace {

// The player's calls into the save data and the machines, with the real partners.
class PlayerPartnersTest : public PlayerFixture {};

TEST_F(PlayerPartnersTest, SpeedCapacityAndLandingDustComeFromTheSaveData) {
    DataManager& data = spawn<DataManager>("DataManager");
    GameObject& dust = world().createObject("ItemDust");
    data.ItemDust = &dust;
    Player& player = makePlayer(2, true);
    CollectedResources& stack = *player.getComponent<CollectedResources>();
    stepFrames(1);
    data.walkingSpeed = 312;
    data.capacity = 9;
    player.UpdateSpeed();
    EXPECT_FLOAT_EQ(player.speed, 312.0f);

    collect(player);
    collect(player);
    ASSERT_TRUE(stack.isFull);
    player.UpdateCapacity();
    EXPECT_EQ(stack.capacity, 9);
    EXPECT_FALSE(stack.isFull);

    // Each landing leaves a dust puff under the player, 0.1 above the slot, for 3 s.
    int puffs = 0;
    for (int i = 0; i < player.transform().childCount(); ++i) {
        const platform::Transform& child = *player.transform().child(i);
        if (child.gameObject().name() != "ItemDust") continue;
        ++puffs;
        EXPECT_NEAR(child.localPosition().y, frontSlot(puffs, true, PlayerOutlook::Normal).y + 0.1f, 1e-4f);
    }
    EXPECT_EQ(puffs, 2);
    stepFrames(200);
    EXPECT_EQ(player.transform().childCount(), 2);
}

TEST_F(PlayerPartnersTest, MachinesPlaceItemsStraightOrGrowThem) {
    GameObject& machine = world().createObject("Machine");
    ResourcesItem& moved = makeItem({0.0f, 0.0f, 0.0f}, "Moved");
    moved.transform().setParent(&machine.transform());
    ResourcesItem& grown = makeItem({0.0f, 0.0f, 0.0f}, "Grown");
    stepFrames(1);

    // 2 units at 5 units per second: 0.4 s, in physics steps.
    moved.MoveToPosition(5.0f, {2.0f, 0.0f, 0.0f});
    EXPECT_TRUE(moved.isMoving);
    stepFrames(12);
    EXPECT_TRUE(moved.isMoving);
    EXPECT_NEAR(moved.transform().localPosition().x, 1.0f, 0.15f);
    stepFrames(15);
    EXPECT_FALSE(moved.isMoving);
    expectNear(moved.transform().localPosition(), {2.0f, 0.0f, 0.0f});

    // A new placement replaces the running one.
    moved.MoveToPosition(5.0f, {2.0f, 0.0f, 2.0f});
    moved.MoveToPosition(5.0f, {0.0f, 0.0f, 0.0f});
    stepFrames(40);
    expectNear(moved.transform().localPosition(), {0.0f, 0.0f, 0.0f});

    // Growth over 0.5 s stops at half size.
    grown.StartScaleOne(0.5f, &grown.gameObject());
    EXPECT_LT(grown.transform().localScale().x, 0.05f);
    stepFrames(40);
    EXPECT_FALSE(grown.isMoving);
    EXPECT_NEAR(grown.transform().localScale().x, 0.5f, 0.02f);
    grown.StartScaleOne(1.0f, &grown.gameObject());
    stepFrames(70);
    EXPECT_FLOAT_EQ(grown.transform().localScale().y, 1.0f);
}

} // namespace
