/*
 * Drives the bin through its two entrances: the contact calls bodyStays and bodyLeft for a player,
 * and TrashFromWorker for a helper. A test loads a CollectedResources stack, offers it to the bin
 * and steps frames until the flying item's handle no longer exists. The bin's isCollecting flag
 * links the tests: while it is set, a new offer takes nothing, so a stack empties one item at a
 * time.
 */
#include "HelpersFixture.h"

#include "platform/Haptics.h"

using namespace bw;
using namespace bw::test;
using platform::GameObject;
using platform::Handle;

namespace {

class TrashTest : public HelpersFixture {};

TEST_F(TrashTest, ThePlayerLosesItsStackTopFirstOneItemPerMoveWhateverTheKind) {
    Trash& bin = makeTrash({0.0f, 0.0f, 0.0f});
    Player& player = makePlayer(3);
    CollectedResources& stack = stackOf(player);
    carry(stack, {ResourcesType::Wood, ResourcesType::Chair, ResourcesType::Plastic});
    ASSERT_TRUE(stack.isFull);
    // Copies the handles while the stack is still whole, since an item that was taken can no
    // longer be reached through the stack. Plastic was carried last, so items[2] is the top.
    std::vector<Handle<GameObject>> items = stack.collectedResources;
    StayProbe& stay = spawn<StayProbe>();
    stay.onStep = [&] { bin.bodyStays(player.gameObject()); };

    stepUntil([&] { return stack.count() < 3; }, 3);
    // The top item went first, and the stack is no longer full: the player can pick up again.
    ASSERT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.collectedResources.back(), items[1]);
    EXPECT_FALSE(stack.isFull);
    EXPECT_TRUE(bin.isOpen);
    EXPECT_TRUE(bin.isCollecting);
    // The item in flight is a child of the bin, so its local position is measured from the bin.
    EXPECT_EQ(&items[2]->transform().parent()->gameObject(), &bin.gameObject());

    // Every physics step offers the stack again, but nothing more is taken while an item is in flight.
    for (int frames = 0; frames < 600 && items[2].exists(); ++frames) {
        // Checked before the step, because the step that ends this flight may already let the next
        // item go.
        EXPECT_EQ(stack.count(), 2);
        stepFrames(1);
    }
    EXPECT_FALSE(items[2].exists());

    // An empty stack alone is not the end: the last item has left it but is still flying until
    // isCollecting drops.
    const int untilEmpty = stepUntil([&] { return stack.count() == 0 && !bin.isCollecting; }, 600);
    EXPECT_LT(untilEmpty, 600);
    for (const auto& item : items) EXPECT_FALSE(item.exists());

    bin.bodyLeft(player.gameObject());
    EXPECT_FALSE(bin.isOpen);
}

TEST_F(TrashTest, AnItemFliesToTheOpeningThenSinksShrinkingToTheBottom) {
    Trash& bin = makeTrash({0.0f, 0.0f, 0.0f});
    GameObject& carrier = world().createObject("Carrier");
    carrier.transform().setPosition({3.0f, 0.0f, 0.0f});
    CollectedResources& stack = carrier.addComponent<CollectedResources>();
    stack.isFastStacking = true;
    carry(stack, {ResourcesType::Metal});
    Handle<GameObject> item = stack.collectedResources.back();
    const glm::vec3 scale = item->transform().localScale();
    bin.TrashFromWorker(&carrier);
    // No frame has run since the call, so the item leaves the stack within TrashFromWorker itself.
    ASSERT_EQ(stack.count(), 0);

    // 15 units a second: the opening (about 3 units away) is reached within 0.25 s, the scale still whole.
    stepUntil([&] { return item->transform().localPosition() == glm::vec3(0.0f, 1.0f, 0.0f); }, 30);
    expectNear(item->transform().localPosition(), {0.0f, 1.0f, 0.0f});
    expectNear(item->transform().localScale(), scale);
    float lastScale = scale.x;
    while (item.exists()) {
        stepFrames(1);
        // The step may have destroyed the item, so the handle is tested again before it is
        // dereferenced.
        if (!item.exists()) break;
        const glm::vec3 p = item->transform().localPosition();
        EXPECT_NEAR(p.x, 0.0f, 1e-4f);
        EXPECT_LE(item->transform().localScale().x, lastScale + 1e-6f);
        lastScale = item->transform().localScale().x;
    }
    EXPECT_FALSE(bin.isCollecting);
}

TEST_F(TrashTest, AHelperTickDuringAFlightTakesNothingAndAnEmptyStackOnlyOpensTheBin) {
    Trash& bin = makeTrash({0.0f, 0.0f, 0.0f});
    GameObject& carrier = world().createObject("Carrier");
    CollectedResources& stack = carrier.addComponent<CollectedResources>();
    stack.isFastStacking = true;
    carry(stack, {ResourcesType::Metal, ResourcesType::Wood});
    bin.TrashFromWorker(&carrier);
    // The second call comes in the same frame, with the first item in flight, so the count goes
    // from 2 to 1 and stays there.
    bin.TrashFromWorker(&carrier);
    EXPECT_EQ(stack.count(), 1);
    stepUntil([&] { return !bin.isCollecting; }, 600);
    bin.TrashFromWorker(&carrier);
    EXPECT_EQ(stack.count(), 0);
    stepUntil([&] { return !bin.isCollecting; }, 600);

    // Closed by hand, so that only the call with the empty stack can have opened it again.
    bin.isOpen = false;
    bin.TrashFromWorker(&carrier);
    EXPECT_TRUE(bin.isOpen);
    EXPECT_FALSE(bin.isCollecting);
}

} // namespace
