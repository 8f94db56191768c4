/*
 * Tests an output stack: items enter through ReceiveProduct, settle into slots, and leave from the
 * top on a player's stay event or a helper's check. Tests either call bodyStays by hand for one
 * exact transfer or use a probe that repeats it every physics step. When a player takes the last
 * item, a wait for the bubble begins, and a new product cancels it. The later tests check which
 * items of a tall pile are drawn.
 */
#include "ProductionFixture.h"

#include "platform/MeshRenderer.h"
#include "platform/SpriteRenderer.h"
#include "production/BulkResources.h"
#include "production/PileDrawing.h"
#include "production/StackLayout.h"

using namespace bw;
using namespace bw::test;
using platform::GameObject;

namespace {

constexpr ResourcesType Kind = ResourcesType::Robot;

class FinishProductTest : public ProductionFixture {
protected:
    // Items are copies of the template and go in through ReceiveProduct, so the load is counted as
    // for real products. Keep n within the output's capacity.
    void fill(FinishProduct& output, int n) {
        for (int i = 0; i < n; ++i) output.ReceiveProduct(world().instantiate(itemTemplate(Kind)));
    }
    /// The player standing in `output`'s volume, one stay event per fixed step.
    StayProbe& standIn(FinishProduct& output, Player& player) {
        StayProbe& probe = spawn<StayProbe>("Volume");
        // The lambda holds references to both objects, so destroy the probe before the output or
        // the player, or a later step would reach a dead object.
        probe.onStep = [&output, &player] { output.bodyStays(player.gameObject()); };
        return probe;
    }
};

TEST_F(FinishProductTest, GivesOneItemPerPhysicsStepOrOnePerInterval) {
    struct Case {
        bool withInterval;
        int expectedInOneSecond;
    };
    // 50 physics steps in a second; with the 0.3 s pause items go at 0, 0.3, 0.6 and 0.9 s.
    for (const Case c : {Case{false, 50}, Case{true, 4}}) {
        SCOPED_TRACE(c.withInterval);
        Player& player = makePlayer(200);
        FinishProduct& output = makeOutput(nullptr, 100);
        output.withInterval = c.withInterval;
        // 60 items outlast the 50 that one second can move, so an empty stack never limits the
        // count.
        fill(output, 60);
        stepFrames(1);
        StayProbe& probe = standIn(output, player);
        stepFrames(60);
        EXPECT_NEAR(stackOf(player).count(), c.expectedInOneSecond, 1);
        EXPECT_EQ(output.currentLoad, 60 - stackOf(player).count());
        EXPECT_EQ(static_cast<int>(output.Outputs.size()), output.currentLoad);
        world().destroy(probe.gameObject());
        world().destroy(player.gameObject());
        world().destroy(output.gameObject());
        stepFrames(1);
    }
}

TEST_F(FinishProductTest, AFullPlayerSeesTheMaxMarkerUntilLeavingAndTheTopItemGoesFirst) {
    Player& player = makePlayer(2);
    stackOf(player).MaxObj = &world().createObject("MaxMarkerTemplate");
    FinishProduct& output = makeOutput();
    fill(output, 4);
    GameObject* top = output.Outputs.back().get();
    stepFrames(1);
    output.bodyStays(player.gameObject());
    ASSERT_EQ(stackOf(player).count(), 1);
    EXPECT_EQ(stackOf(player).collectedResources[0].get(), top);
    output.bodyStays(player.gameObject());
    ASSERT_TRUE(stackOf(player).isFull);
    // The third event finds the player full at 2, so nothing moves and 2 of the 4 items remain,
    // but the marker appears.
    output.bodyStays(player.gameObject());
    EXPECT_EQ(output.currentLoad, 2);
    EXPECT_TRUE(stackOf(player).IsMaxShown);
    output.bodyLeft(player.gameObject());
    EXPECT_FALSE(stackOf(player).IsMaxShown);
}

TEST_F(FinishProductTest, TheBubbleComesFourSecondsAfterRunningEmptyUnlessAProductArrives) {
    Player& player = makePlayer();
    FinishProduct& output = makeOutput();
    fill(output, 1);
    stepFrames(1);
    output.bodyStays(player.gameObject());
    ASSERT_EQ(output.currentLoad, 0);
    // The flag rises as soon as the last item is taken, while the picture waits: 230 frames are
    // 3.83 s, too early, and 15 more make 4.08 s.
    EXPECT_TRUE(output.shouldShowDisplay);
    stepFrames(230);
    EXPECT_FALSE(output.DisplayImg->activeSelf());
    stepFrames(15);
    EXPECT_TRUE(output.DisplayImg->activeSelf());

    // A product arriving within the 4 s hides it for good.
    output.ReceiveProduct(world().instantiate(itemTemplate(Kind)));
    EXPECT_FALSE(output.DisplayImg->activeSelf());
    // Empties the stack again to start a second wait. The product comes after 1 s, and the next
    // 240 frames run past the 4 s mark, where a wait left running would show the picture.
    output.bodyStays(player.gameObject());
    stepFrames(60);
    output.ReceiveProduct(world().instantiate(itemTemplate(Kind)));
    stepFrames(240);
    EXPECT_FALSE(output.DisplayImg->activeSelf());
}

TEST_F(FinishProductTest, AMachineWithoutInputsNeverShowsTheBubbleAndTheKindsPictureComesFromTheGameManager) {
    makeGameManager({Kind});
    Player& player = makePlayer();
    MachineCase setup;
    setup.kind = MachineType::FishPool;
    // The long interval keeps a second product away, so the stack stays empty for the 5 s watched
    // at the end.
    MachineRig rig = makeMachine(setup, [](MachineRig& r) { r.machine->productionInterval = 1000.0f; });
    auto& sprite = rig.output->DisplayImg->addComponent<platform::SpriteRenderer>();
    rig.output->SetFinishProduct(Kind);
    EXPECT_EQ(sprite.sprite, "bubble_5");
    stepFrames(1);
    EXPECT_TRUE(rig.output->notRequiredInput);
    stepFrames(60); // the fish pool's first product reaches the output stack
    ASSERT_EQ(rig.output->currentLoad, 1);
    rig.output->bodyStays(player.gameObject());
    EXPECT_EQ(rig.output->currentLoad, 0);
    stepFrames(300);
    EXPECT_FALSE(rig.output->DisplayImg->activeSelf());
    EXPECT_FALSE(rig.output->shouldShowDisplay);
}

TEST_F(FinishProductTest, PlacementRisesOverTheStackThenDropsIntoTheSlot) {
    FinishProduct& output = makeOutput(nullptr, 20, false);
    output.alignType = AlignType::Ver;
    output.alignSpeed = 10.0f;
    GameObject* item = world().instantiate(itemTemplate(Kind));
    item->transform().setLocalPosition({3.0f, 0.0f, -4.0f});
    output.ReceiveProduct(item);
    const glm::vec3 slot{2.5f, 0.0f, -0.7f};
    // The peak is brief, so the greatest height is gathered over every frame. Matching 1.5 within
    // 1e-4 means some frame must end right at the top.
    float highest = 0.0f;
    for (int i = 0; i < 120; ++i) {
        stepFrames(1);
        highest = std::max(highest, item->transform().localPosition().y);
    }
    EXPECT_NEAR(highest, 1.5f, 1e-4f);
    expectNear(item->transform().localPosition(), slot);
}

TEST_F(FinishProductTest, AHelperTakesTheTopItemWithoutTheBubble) {
    FinishProduct& output = makeOutput();
    GameObject& helper = world().createObject("Worker");
    CollectedResources& stack = helper.addComponent<CollectedResources>();
    stack.isFastStacking = true;
    fill(output, 1);
    stepFrames(1);
    EXPECT_TRUE(output.CheckResourcesFromWorker(&helper));
    EXPECT_EQ(stack.count(), 1);
    // A player emptying the stack would raise this flag; a helper must not. The next call returns
    // false because nothing is left.
    EXPECT_FALSE(output.shouldShowDisplay);
    EXPECT_FALSE(output.CheckResourcesFromWorker(&helper));
}

TEST_F(FinishProductTest, AReadyMadePileStartsFullAndRefillsOnlyWithARefillInterval) {
    makeGameManager({Kind});
    for (const float refill : {0.0f, 0.5f}) {
        SCOPED_TRACE(refill);
        Player& player = makePlayer(30);
        GameObject& pileObject = world().createObject("Pile");
        // Inactive while its fields are filled in, so the pile starts with its type, amount and
        // interval already set.
        pileObject.setActive(false);
        FinishProduct& output = makeOutput(&pileObject.transform(), 3);
        BulkResources& pile = pileObject.addComponent<BulkResources>();
        pile.outputType = Kind;
        pile.amount = 10;
        pile.refillInterval = refill;
        pile.finishProduct = &output;
        pileObject.setActive(true);
        stepFrames(1);
        EXPECT_EQ(output.Capacity, 10);
        EXPECT_EQ(output.currentLoad, 10);
        EXPECT_TRUE(output.isFull());
        EXPECT_EQ(output.finishProductType, Kind);
        for (const auto& item : output.Outputs) {
            EXPECT_EQ(item->transform().parent(), &pileObject.transform());
            EXPECT_FALSE(item->getComponent<ResourcesItem>()->enabled());
        }
        StayProbe& probe = standIn(output, player);
        // A third of a second is about 16 physics steps: enough for ten items, yet shorter than
        // the 0.5 s refill, so the player gets exactly 10.
        stepFrames(20);
        EXPECT_EQ(stackOf(player).count(), 10);
        EXPECT_EQ(output.currentLoad, 0);
        world().destroy(probe.gameObject());
        stepFrames(150); // 2.5 s: five items at one per half second
        EXPECT_EQ(output.currentLoad, refill > 0.0f ? 5 : 0);
        // 10 s would allow twenty refills, but the load has to stop at 10.
        stepFrames(600); // never above its amount
        EXPECT_EQ(output.currentLoad, refill > 0.0f ? 10 : 0);
        world().destroy(player.gameObject());
        world().destroy(pileObject);
        stepFrames(1);
    }
}

} // namespace

namespace {

// Every item needs a MeshRenderer, as the pointer is used unchecked; the bulk test adds one to the
// template before filling.
int drawnCount(const FinishProduct& output) {
    int drawn = 0;
    for (const auto& item : output.Outputs)
        if (item->getComponent<platform::MeshRenderer>()->enabled()) ++drawn;
    return drawn;
}

TEST(PileDrawingTest, ATallPileDrawsItsLowerLayersAndNothingBoxedIn) {
    using pile_drawing::bulkOutput;
    // Indices start at 0 with 25 to a layer, so item i carries item i + 25. On 7 stands 32, which
    // exists once the count is 33. Item 137 is covered by 162 in a pile of 400 but still drawn,
    // because the seventh layer is hidden.
    struct Case {
        int index, count;
        bool drawn;
    };
    // 5 x 5 a layer, 6 layers drawn. Slot 12 is the middle of a layer, 0 a corner, 7 inside the ring.
    for (const Case c : {Case{0, 400, true},        // a corner of the bottom layer: on the outside
                         Case{12, 400, false},      // the middle of the bottom layer under five more layers
                         Case{7, 32, true},         // inside the ring, but nothing stands on it
                         Case{7, 33, false},        // now one does
                         Case{125 + 12, 400, true}, // the middle of the sixth layer: the top drawn one
                         Case{150, 400, false},     // the seventh layer is never drawn
                         Case{399, 400, false}, Case{149, 150, true}}) {
        SCOPED_TRACE(testing::Message() << "item " << c.index << " of " << c.count);
        EXPECT_EQ(pile_drawing::isDrawn(bulkOutput, c.index, c.count), c.drawn);
    }
    // A column draws its bottom eight.
    EXPECT_TRUE(pile_drawing::isDrawn(pile_drawing::columnInput, 7, 1000));
    EXPECT_FALSE(pile_drawing::isDrawn(pile_drawing::columnInput, 8, 1000));
}

TEST_F(FinishProductTest, ABulkPileShowsFullUntilItIsLowerThanTheCapAndEveryTakenItemIsDrawn) {
    // The player needs room for all 400 items, or the loop below would never see an empty pile.
    Player& player = makePlayer(400);
    FinishProduct& output = makeOutput(nullptr, 400);
    output.alignType = AlignType::Bulk;
    platform::GameObject& item = itemTemplate(Kind);
    if (item.getComponent<platform::MeshRenderer>() == nullptr) item.addComponent<platform::MeshRenderer>();
    fill(output, 400);
    stepFrames(1);
    // Six layers of 25, less the 3 x 3 inside each of the five layers under the top drawn one.
    EXPECT_EQ(drawnCount(output), 150 - 5 * 9);
    StayProbe& probe = standIn(output, player);
    bool everyTakenItemDrawn = true;
    // No real count is -1, so the check after the loop fails if a load of 151 was never seen.
    int shownWhileFullish = -1;
    while (output.currentLoad > 0) {
        // A frame (1/60 s) is shorter than a physics step (1/50 s), so at most one item leaves per
        // pass and no load is skipped. A removal can uncover the item one layer down: once 137
        // goes, 112 has to be drawn.
        stepFrames(1);
        for (const auto& taken : stackOf(player).collectedResources)
            everyTakenItemDrawn = everyTakenItemDrawn && taken->getComponent<platform::MeshRenderer>()->enabled();
        if (output.currentLoad == 151) shownWhileFullish = drawnCount(output);
        // What stays in the pile is drawn exactly as a pile of that size would be.
        for (int i = 0; i < output.currentLoad; ++i)
            ASSERT_EQ(output.Outputs[static_cast<std::size_t>(i)]->getComponent<platform::MeshRenderer>()->enabled(),
                      pile_drawing::isDrawn(pile_drawing::bulkOutput, i, output.currentLoad))
                << "item " << i << " of " << output.currentLoad;
    }
    // At 151 the six drawn layers are still complete, so the pile looks as it did with 400: 25 on
    // top plus 5 * 16 around the edges, 105.
    EXPECT_EQ(shownWhileFullish, 150 - 5 * 9);
    EXPECT_TRUE(everyTakenItemDrawn);
    EXPECT_EQ(stackOf(player).count(), 400);
    world().destroy(probe.gameObject());
}

} // namespace
