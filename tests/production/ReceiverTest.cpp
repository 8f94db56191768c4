/*
 * Exercises a Receiver, which takes items off a carried stack into a first and a second pile by
 * kind and later uses them up. SetReceiver names the two kinds, carry loads a stack, and bodyStays
 * or CheckResourcesFromWorker offers that stack and moves at most one item per call.
 * CheckEnoughMatToProduce then removes from the piles. Tests that offer items run a frame after
 * building their objects and before the first offer. What holds an offer off is state on the
 * input: a full pile, a flight, an appearing effect or a pause.
 */
#include "ProductionFixture.h"

#include "platform/Haptics.h"
#include "platform/SpriteRenderer.h"
#include "production/StackLayout.h"

using namespace bw;
using namespace bw::test;
using platform::GameObject;

namespace {

constexpr ResourcesType A = ResourcesType::Duck;
constexpr ResourcesType B = ResourcesType::Hammer;
constexpr ResourcesType C = ResourcesType::Chair;

class ReceiverTest : public ProductionFixture {
protected:
    // Kind A feeds firstInputs and B feeds secondInputs. With fast stacking, bodyStays can be
    // called back to back in one frame; without it, an item in flight holds off the next.
    Receiver& twoInputs(bool fastStacking = true) {
        Receiver& input = makeInput(nullptr, fastStacking);
        input.SetReceiver(A, B);
        return input;
    }
};

TEST_F(ReceiverTest, TakesTheTopmostAcceptedItemOnePerCallInStackOrder) {
    Player& player = makePlayer();
    Receiver& input = twoInputs();
    carry(stackOf(player), {C, A, B, A}); // A on top, a kind the input refuses at the bottom
    stepFrames(1);

    std::vector<ResourcesType> taken;
    // Four calls for four items: the pile that grew tells which kind went. From the top the calls
    // take A, B and A, and the fourth finds only C and takes nothing.
    for (int i = 0; i < 4; ++i) {
        const auto first = input.firstInputs.size();
        const auto second = input.secondInputs.size();
        input.bodyStays(player.gameObject());
        if (input.firstInputs.size() > first) taken.push_back(kindOf(input.firstInputs.back()));
        if (input.secondInputs.size() > second) taken.push_back(kindOf(input.secondInputs.back()));
    }
    ASSERT_EQ(input.firstInputs.size(), 2u);
    ASSERT_EQ(input.secondInputs.size(), 1u);
    EXPECT_EQ(taken, (std::vector<ResourcesType>{A, B, A}));
    // The refused kind stays on the player; taken items now belong to the input.
    ASSERT_EQ(stackOf(player).count(), 1);
    EXPECT_EQ(kindOf(stackOf(player).collectedResources[0]), C);
    EXPECT_EQ(input.firstInputs[0]->transform().parent(), &input.transform());
    // A body that is not the player takes nothing.
    carry(stackOf(player), {A});
    GameObject& customer = world().createObject("Customer");
    customer.setTag("Customer");
    input.bodyStays(customer);
    // The C left over plus the A just added: carry adds to what the stack already holds.
    EXPECT_EQ(stackOf(player).count(), 2);
}

TEST_F(ReceiverTest, PilesStopAtTheirCapsAndUnlimitedInputsAtAThousand) {
    struct Case {
        bool unlimited;
        int preFilled;
        bool acceptsFirst;
    };
    // Each limit is tried from both sides: 7 and 8 around the cap of 8, 999 and 1000 around the
    // unlimited one. The middle row shows that isUnlimited lifts the cap of 8.
    const Case cases[] = {{false, 7, true}, {false, 8, false}, {true, 8, true}, {true, 999, true}, {true, 1000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.unlimited) + " " + std::to_string(c.preFilled));
        Player& player = makePlayer();
        Receiver& input = makeInput();
        input.isUnlimited = c.unlimited;
        input.SetReceiver(A, B);
        GameObject& filler = world().createObject("Filler");
        // Every entry refers to the same object, because only the pile's size decides whether it
        // accepts more.
        input.firstInputs.assign(static_cast<std::size_t>(c.preFilled), &filler);
        stepFrames(1);
        carry(stackOf(player), {B, A}); // A on top
        input.bodyStays(player.gameObject());
        EXPECT_EQ(static_cast<int>(input.firstInputs.size()), c.preFilled + (c.acceptsFirst ? 1 : 0));
        // With the first pile full the second kind still goes in.
        if (!c.acceptsFirst) {
            // A full pile does not end the search: A on top is passed over, B beneath it is taken,
            // and A remains as the last item of the stack.
            EXPECT_EQ(input.secondInputs.size(), 1u);
            EXPECT_EQ(kindOf(stackOf(player).collectedResources.back()), A);
        }
        // Each case builds its own player and input, so both are removed and a frame is run before
        // the next case begins.
        world().destroy(player.gameObject());
        world().destroy(input.gameObject());
        stepFrames(1);
    }
}

TEST_F(ReceiverTest, BulkAlignedFastPileFillsLayersAndAColumnPileRisesByHalfUnits) {
    Player& player = makePlayer(30);
    Receiver& bulk = makeInput();
    bulk.isBulkAlign = true;
    // Needed here because eleven items would not fit under the normal cap of 8.
    bulk.isUnlimited = true;
    bulk.SetReceiver(A, ResourcesType::None);
    stepFrames(1);
    carry(stackOf(player), std::initializer_list<ResourcesType>{A, A, A, A, A, A, A, A, A, A, A});
    for (int i = 0; i < 11; ++i) bulk.bodyStays(player.gameObject());
    ASSERT_EQ(bulk.firstInputs.size(), 11u);
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        expectNear(bulk.firstInputs[static_cast<std::size_t>(i)]->transform().localPosition(),
                   stack_layout::bulkInputSlot(i));
        expectNear(bulk.firstInputs[static_cast<std::size_t>(i)]->transform().localEulerAngles(), {0.0f, 180.0f, 0.0f},
                   1e-3f);
    }
    // The loop compares against the layout function itself, so this literal pins one slot
    // independently: the tenth item lies one level up, at half a unit.
    expectNear(bulk.firstInputs[9]->transform().localPosition(), {0.0f, 0.5f, 0.0f});

    Receiver& column = makeInput();
    column.SetReceiver(A, ResourcesType::None);
    stepFrames(1);
    carry(stackOf(player), {A, A, A});
    for (int i = 0; i < 3; ++i) column.bodyStays(player.gameObject());
    // Index 2 rises by 2 x 0.5 = 1.0; z stays at 1, where the single column stands.
    expectNear(column.firstInputs[2]->transform().localPosition(), {0.0f, 1.0f, 1.0f});
}

TEST_F(ReceiverTest, AFlightTakesTwoShortHalvesAndHoldsOffTheNextItem) {
    platform::Haptics haptics;
    world().services().haptics = &haptics;
    Player& player = makePlayer(2);
    Receiver& input = makeInput(nullptr, false);
    input.SetReceiver(A, ResourcesType::None);
    stepFrames(1);
    carry(stackOf(player), {A, A});
    // Two items fill a capacity of 2; without the flag set here, the later check that it clears
    // would prove nothing.
    ASSERT_TRUE(stackOf(player).isFull);
    const int feltBefore = haptics.playedCount(platform::HapticPreset::Selection); // the pick-ups
    input.bodyStays(player.gameObject());
    // The item counts in the pile as soon as it is taken, before it lands, so isCollecting is what
    // tells whether it has arrived.
    ASSERT_EQ(input.firstInputs.size(), 1u);
    EXPECT_TRUE(input.isCollecting);
    EXPECT_FALSE(stackOf(player).isFull) << "taking from the player clears its full flag";
    input.bodyStays(player.gameObject());
    EXPECT_EQ(input.firstInputs.size(), 1u) << "a second item while the first flies";
    // Each half lasts 0.7 / 15 s: under three frames each, six frames in all.
    const int frames = stepUntil([&] { return !input.isCollecting; }, 60);
    // 0.7 / 15 s is about 2.8 frames at 60 a second, so two halves take about 5.6; the bounds
    // leave one frame either side of six.
    EXPECT_LE(frames, 7);
    EXPECT_GE(frames, 5);
    expectNear(input.firstInputs[0]->transform().localPosition(), {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(haptics.playedCount(platform::HapticPreset::Selection), feltBefore + 1)
        << "the landing of an item from the player";
    input.bodyStays(player.gameObject());
    EXPECT_EQ(input.firstInputs.size(), 2u);
    // Longer than the six frames of a flight, so the second item has landed, half a unit above the
    // first.
    stepFrames(8);
    expectNear(input.firstInputs[1]->transform().localPosition(), {0.0f, 0.5f, 1.0f});
}

TEST_F(ReceiverTest, NothingIsAcceptedWhileAppearingOrDuringThePause) {
    Player& player = makePlayer();
    Receiver& input = twoInputs();
    input.withInterval = true;
    input.interval = 0.1f;
    stepFrames(1);
    carry(stackOf(player), {A, A, A});
    input.inEffect = true;
    input.bodyStays(player.gameObject());
    EXPECT_TRUE(input.firstInputs.empty());
    input.inEffect = false;
    input.bodyStays(player.gameObject());
    // This input stacks fast, so it is the pause begun by the first item, not a flight, that
    // refuses this one.
    input.bodyStays(player.gameObject());
    EXPECT_EQ(input.firstInputs.size(), 1u);
    EXPECT_TRUE(input.blocking);
    // The 0.1 s pause is six frames long; the seventh makes sure it has run out.
    stepFrames(7); // 0.117 s
    EXPECT_FALSE(input.blocking);
    input.bodyStays(player.gameObject());
    EXPECT_EQ(input.firstInputs.size(), 2u);
}

TEST_F(ReceiverTest, AHelperOffersItsOwnStackWhichIsNeitherReplacedNorUnflagged) {
    Receiver& input = twoInputs();
    GameObject& helper = world().createObject("Worker");
    helper.setTag("Worker");
    CollectedResources& stack = helper.addComponent<CollectedResources>();
    stack.isFastStacking = true;
    stack.capacity = 2;
    // C is on top and refused, so the B below it must be the one taken.
    carry(stack, {B, C});
    ASSERT_TRUE(stack.isFull);
    stepFrames(1);
    EXPECT_TRUE(input.CheckResourcesFromWorker(&helper));
    EXPECT_EQ(input.secondInputs.size(), 1u);
    // The count has fallen below the capacity of 2, yet the flag stays set, whereas taking from a
    // player clears it.
    EXPECT_TRUE(stack.isFull);
    EXPECT_FALSE(input.CheckResourcesFromWorker(&helper)) << "only a refused kind is left";
}

TEST_F(ReceiverTest, ConsumingTakesOneOfEachKindAndShowsTheBubbleOfAnEmptiedPile) {
    Player& player = makePlayer();
    Receiver& input = twoInputs();
    stepFrames(1);
    EXPECT_TRUE(input.firstBubble->activeSelf());
    EXPECT_TRUE(input.secondBubble->activeSelf());
    carry(stackOf(player), {A, A, A});
    for (int i = 0; i < 3; ++i) input.bodyStays(player.gameObject());
    EXPECT_FALSE(input.firstBubble->activeSelf());

    // One kind exhausted: nothing is consumed, however much of the other there is.
    EXPECT_FALSE(input.CheckEnoughMatToProduce());
    // Both kinds are checked before either is removed, so a failed call leaves the three A items
    // untouched.
    EXPECT_EQ(input.firstInputs.size(), 3u);

    carry(stackOf(player), {B});
    input.bodyStays(player.gameObject());
    EXPECT_FALSE(input.secondBubble->activeSelf());
    // Consumption takes from the back of the pile, so the item has to be noted before the call
    // removes it.
    GameObject* usedA = input.firstInputs.back().get();
    EXPECT_TRUE(input.CheckEnoughMatToProduce());
    EXPECT_EQ(input.firstInputs.size(), 2u);
    EXPECT_TRUE(input.secondInputs.empty());
    EXPECT_TRUE(input.secondBubble->activeSelf());
    EXPECT_FALSE(input.firstBubble->activeSelf());
    // The consumed item is hidden at once and gone 3 s later.
    EXPECT_FALSE(usedA->activeSelf());
    // A handle can still be asked whether its object exists after the object is destroyed; the raw
    // pointer cannot.
    platform::Handle<GameObject> used = usedA;
    // 170 frames are about 2.83 s, just short of the 3 s; the 15 after them bring it to about 3.08
    // s.
    stepFrames(170);
    EXPECT_TRUE(used.exists());
    stepFrames(15);
    EXPECT_FALSE(used.exists());

    // An input never configured consumes nothing.
    Receiver& bare = makeInput();
    EXPECT_FALSE(bare.CheckEnoughMatToProduce());
}

TEST_F(ReceiverTest, BubblesShowTheGameManagersNeedPictures) {
    makeGameManager({A, B});
    Receiver& input = makeInput();
    // The renderers must be on the bubbles before SetReceiver runs, since that call sets their
    // pictures.
    auto& first = input.firstBubble->addComponent<platform::SpriteRenderer>();
    auto& second = input.secondBubble->addComponent<platform::SpriteRenderer>();
    input.SetReceiver(A, B);
    EXPECT_EQ(first.sprite, "need_1");
    EXPECT_EQ(second.sprite, "need_3");
    // An empty pile normally shows its bubble, but a pile with no kind assigned keeps it hidden.
    input.SetReceiver(A, ResourcesType::None);
    EXPECT_FALSE(input.secondBubble->activeSelf());
}

} // namespace
