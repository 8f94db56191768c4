#include "app/autopilot/FetchGoals.h"

#include "player/CollectedResources.h"
#include "player/ResourcesItem.h"
#include "production/FinishProduct.h"
#include "production/Receiver.h"
#include "sales/CustomerPoint.h"
#include "support/SceneFixture.h"

using namespace bw;
using namespace bw::app;
using platform::GameObject;

namespace {

constexpr ResourcesType Duck = ResourcesType::Duck;
constexpr ResourcesType Robot = ResourcesType::Robot;

// The fetching family asked alone, in a scene of bare output stacks, machine inputs and a counter.
class FetchGoalsTest : public test::SceneFixture {
protected:
    FinishProduct& output(const char* name, glm::vec3 at, ResourcesType kind, int load, int capacity = 10) {
        FinishProduct& f = spawn<FinishProduct>(name);
        f.transform().setLocalPosition(at);
        f.finishProductType = kind;
        f.currentLoad = load;
        f.Capacity = capacity;
        return f;
    }

    // A machine input taking `kind`, holding `piled` items of it.
    Receiver& input(ResourcesType kind, int piled) {
        Receiver& r = spawn<Receiver>("Input");
        r.firstType = kind;
        for (int i = 0; i < piled; ++i) r.firstInputs.emplace_back(&world().createObject("Piled"));
        return r;
    }

    Choice fetch(glm::vec3 at = glm::vec3(0.0f)) {
        AutopilotContext context(world(), memory, at, &stack, 0, true);
        return family.propose(GoalRank::Fetch, context);
    }

    AutopilotMemory memory;
    FetchGoals family;
    CollectedResources& stack = spawn<CollectedResources>("Stack");
};

// With no order open, the machine closest to running dry is fed first, however far its supply; an open order
// comes before any machine; and the fetch carries no more than the takers want.
TEST_F(FetchGoalsTest, FetchesForOrdersFirstThenForTheSmallestInputPile) {
    const FinishProduct& ducks = output("Ducks", {12.0f, 0.0f, 0.0f}, Duck, 3);
    const FinishProduct& robots = output("Robots", {2.0f, 0.0f, 0.0f}, Robot, 3);
    input(Duck, 1);
    input(Robot, 5);

    const Choice forInputs = fetch();
    EXPECT_EQ(forInputs.goal, AutopilotGoal::TakeProducts);
    EXPECT_EQ(forInputs.target.get(), &ducks.gameObject());
    EXPECT_EQ(forInputs.kind, Duck);
    EXPECT_EQ(forInputs.limit, 7) << "up to the working pile of 8";

    CustomerPoint& counter = spawn<CustomerPoint>("Counter");
    counter.currentCustomer = &world().createObject("Customer");
    counter.isAvailable = true;
    counter.isOnly1Product = true;
    counter.firstType = Robot;
    counter.firstInputCap = 2;
    const Choice forOrder = fetch();
    EXPECT_EQ(forOrder.target.get(), &robots.gameObject());
    EXPECT_EQ(forOrder.kind, Robot);
    EXPECT_EQ(forOrder.limit, 2);
}

// A full output stalls its machine, so it is emptied before a nearer one of the same kind; a fetch has enough
// once it carries its limit or the stack is full.
TEST_F(FetchGoalsTest, EmptiesAFullOutputFirstAndStopsAtItsLimit) {
    output("Near", {1.0f, 0.0f, 0.0f}, Duck, 4);
    const FinishProduct& full = output("Full", {9.0f, 0.0f, 0.0f}, Duck, 10);
    input(Duck, 0);
    const Choice take = fetch();
    ASSERT_EQ(take.target.get(), &full.gameObject());

    stack.capacity = 10;
    EXPECT_FALSE(FetchGoals::hasFetchedEnough(take, stack));
    Choice two = take;
    two.limit = 2;
    for (int i = 0; i < 2; ++i) {
        GameObject& item = world().createObject("Duck");
        item.addComponent<ResourcesItem>().resourcesType = Duck;
        stack.collectedResources.emplace_back(&item);
    }
    EXPECT_TRUE(FetchGoals::hasFetchedEnough(two, stack));
    EXPECT_FALSE(FetchGoals::hasFetchedEnough(take, stack));
    stack.isFull = true;
    EXPECT_TRUE(FetchGoals::hasFetchedEnough(take, stack));
}

} // namespace
