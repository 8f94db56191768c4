/*
 * Runs WorkerAI helpers in small scenes of output stacks, inputs, counters and a bin, and follows
 * a job through its flags: isGetting while fetching, isDropping while handing over, isTrashing
 * when the load has to go to the bin. Most tests let the helper act by itself and step frames
 * until a flag or a load changes. The others call the searches directly or start one workTick by
 * hand, to check a single decision.
 */
#include "HelpersFixture.h"

using namespace bw;
using namespace bw::test;
using platform::GameObject;

namespace {

constexpr ResourcesType Wood = ResourcesType::Wood;
constexpr ResourcesType Plastic = ResourcesType::Plastic;
constexpr ResourcesType Chair = ResourcesType::Chair;

class WorkerAITest : public HelpersFixture {
protected:
    // Counted in frames at 60 a second, for use as a step count or as a stepUntil limit.
    static constexpr int tenSeconds = 600;
};

TEST_F(WorkerAITest, AWorkerFeedsTheInputThatNeedsAKindFromThatKindsOutputStack) {
    // Two output stacks: the worker must fetch from the one of the kind the input needs.
    FinishProduct& plastic = makeStock(Plastic, 10, {-6.0f, 0.0f, 4.0f});
    FinishProduct& wood = makeStock(Wood, 10, {6.0f, 0.0f, 4.0f});
    Receiver& input = makeFeed(Wood, {0.0f, 0.0f, 8.0f}, 6);
    WorkerAI& worker = makeHelper(WorkerType::Worker, true);

    const int frames = stepUntil([&] { return input.firstInputs.size() == 6u; }, 4 * tenSeconds);
    EXPECT_LT(frames, 4 * tenSeconds);
    EXPECT_EQ(plastic.currentLoad, 10);
    // Six of the ten pieces are in the input, so the other four are in the stock or on the worker:
    // if it carries 2, the stock holds 2.
    EXPECT_EQ(wood.currentLoad, 4 - carried(worker));
    EXPECT_EQ(worker.selectedReceiver.get(), &input);
    EXPECT_EQ(worker.selectResourcesType, Wood);
    EXPECT_EQ(worker.selectedFinishProduct.get(), &wood);

    // The input is full: the worker finds nothing to do and stays where it is, empty-handed.
    stepFrames(tenSeconds);
    EXPECT_EQ(carried(worker), 0);
    EXPECT_EQ(input.firstInputs.size(), 6u);
    EXPECT_FALSE(worker.isGetting || worker.isDropping || worker.isTrashing);
}

TEST_F(WorkerAITest, AWorkerThatCannotHandOverThrowsEverythingIntoTheBin) {
    Trash& bin = makeTrash({8.0f, 0.0f, -4.0f});
    FinishProduct& wood = makeStock(Wood, 10, {6.0f, 0.0f, 4.0f});
    Receiver& input = makeFeed(Wood, {0.0f, 0.0f, 8.0f});
    WorkerAI& worker = makeHelper(WorkerType::Worker, true);
    // Get the worker to the drop phase with a full stack, then block the input for good.
    stepUntil([&] { return worker.isDropping; }, 4 * tenSeconds);
    ASSERT_TRUE(worker.isDropping);
    // Blocked only after the pick-up, so the worker is already loaded and has nowhere to put its
    // items.
    input.blocking = true;

    stepUntil([&] { return worker.isTrashing; }, 4 * tenSeconds);
    ASSERT_TRUE(worker.isTrashing);
    EXPECT_EQ(carried(worker), 3);
    EXPECT_TRUE(input.firstInputs.empty());
    // At the bin, one item a tick, until the stack is empty; then it is looking for work again.
    stepUntil([&] { return !worker.isTrashing; }, 4 * tenSeconds);
    EXPECT_EQ(carried(worker), 0);
    EXPECT_FALSE(bin.isOpen);
    EXPECT_LT(glm::distance(worker.transform().position(), bin.transform().position()), 1.5f);
    // One load of 3 left the stock, 10 - 3 = 7, so the worker has not fetched again by the time
    // the bin run ends.
    EXPECT_EQ(wood.currentLoad, 7);
}

TEST_F(WorkerAITest, ACashierCompletesACountersOrderFromTheOutputStackOfItsKind) {
    // A stock of the wrong kind, there to show that the cashier goes by the kind of the order.
    makeStock(Plastic, 5, {-6.0f, 0.0f, 4.0f});
    FinishProduct& chairs = makeStock(Chair, 10, {6.0f, 0.0f, 4.0f});
    CustomerPoint& counter = makeCounterWithOrder(Chair, 2, {0.0f, 0.0f, 8.0f});
    // Keeps its own handle, so the customer's status can be read after the order whatever the
    // counter then does with currentCustomer.
    const platform::Handle<GameObject> customer = counter.currentCustomer;
    WorkerAI& cashier = makeHelper(WorkerType::Cashier, true);

    const int frames = stepUntil([&] { return !counter.isAvailable; }, 4 * tenSeconds);
    EXPECT_LT(frames, 4 * tenSeconds);
    // The order was for 2 chairs, 10 - 2 = 8, so the cashier took no more than it needed.
    EXPECT_EQ(chairs.currentLoad, 8);
    EXPECT_EQ(customer->getComponent<Customer>()->customerStatus, CustomerStatus::Done);
    EXPECT_EQ(carried(cashier), 0);
    // The order is gone: the cashier gives up the drop and waits for the next one.
    stepFrames(60);
    EXPECT_FALSE(cashier.isDropping || cashier.isGetting);
}

TEST_F(WorkerAITest, ALockedHelperStaysPutUntilUnlocked) {
    FinishProduct& wood = makeStock(Wood, 10, {6.0f, 0.0f, 4.0f});
    Receiver& input = makeFeed(Wood, {0.0f, 0.0f, 8.0f});
    // The second argument is the lock state: false leaves isUnlocked unset until the test sets it
    // below.
    WorkerAI& worker = makeHelper(WorkerType::Worker, false);
    const glm::vec3 start = worker.transform().position();

    stepFrames(2 * tenSeconds);
    EXPECT_EQ(wood.currentLoad, 10);
    EXPECT_TRUE(input.firstInputs.empty());
    EXPECT_FALSE(worker.isGetting || worker.isDropping || worker.isTrashing || worker.isWalking);
    expectNear(worker.transform().position(), start, 0.05f);

    // Unlocked, it starts work within the next 2 s poll.
    worker.isUnlocked = true;
    // 150 frames are 2.5 s, which covers a full 2 s poll and half a second to begin the job.
    stepFrames(150);
    EXPECT_TRUE(worker.isGetting || worker.isDropping);
}

TEST_F(WorkerAITest, SearchesMissOnInputsWithoutRoomOrWithAnOddNumberOfInputsAndOnEmptyScenes) {
    WorkerAI& worker = makeHelper(WorkerType::Worker, true);
    WorkerAI& cashier = makeHelper(WorkerType::Cashier, true, {2.0f, 0.0f, -6.0f});
    stepFrames(1);
    EXPECT_FALSE(worker.LookingForItem());
    EXPECT_FALSE(cashier.LookingForCustomer());

    makeStock(Wood, 3, {6.0f, 0.0f, 4.0f});
    // With room for 0 items this input is full from the start, so a stock of its kind must not
    // make it a job.
    Receiver& full = makeFeed(Wood, {0.0f, 0.0f, 8.0f}, 0);
    Receiver& odd = makeFeed(Wood, {3.0f, 0.0f, 8.0f});
    // This input has room, so only the odd count can make the search pass over it.
    odd.numOfInput = 3;
    CustomerPoint& idle = makeCounterWithOrder(Chair, 2, {0.0f, 0.0f, -10.0f});
    // An order is set up here, but a counter that is not available must not be found.
    idle.isAvailable = false;
    stepFrames(1);
    // Tried twenty times, so a search that hit only now and then would show up too.
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(worker.LookingForItem());
        EXPECT_FALSE(cashier.LookingForCustomer());
    }
    (void)full;
}

TEST_F(WorkerAITest, ACashierCarryingOneItemTakesAnOrderButTwoOrMoreGoToTheBin) {
    makeTrash({8.0f, 0.0f, -4.0f});
    makeStock(Chair, 10, {6.0f, 0.0f, 4.0f});
    makeCounterWithOrder(Chair, 3, {0.0f, 0.0f, 8.0f});
    struct Case {
        int carriedItems;
        bool trashing;
    };
    for (const Case& c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.carriedItems);
        WorkerAI& cashier = makeHelper(WorkerType::Cashier, true, {-2.0f, 0.0f, -6.0f});
        stepFrames(1);
        // Plastic is not what the counter ordered, so the choice rests on the number of items
        // carried and not on a match with the order.
        for (int i = 0; i < c.carriedItems; ++i) carry(*cashier.collectedResources, {Plastic});
        // Starts the tick directly instead of waiting for the poll. The flags are read with no
        // frame in between, so the tick must decide before its first wait.
        cashier.startRoutine(cashier.workTick());
        EXPECT_EQ(cashier.isTrashing, c.trashing);
        EXPECT_EQ(cashier.isGetting, !c.trashing);
        // The cashier is removed and a frame stepped, so the next case does not share the scene
        // with it.
        world().destroy(cashier.gameObject());
        stepFrames(1);
    }
}

} // namespace
