/*
 * Follows Worker, the machine operator, in its two roles. A hired one is bought through a BuyZone,
 * walks its way points and on arrival registers with its machine, which then runs 1.2 times as
 * fast. One placed in the scene works on the spot, stands idle or walks between two places, and
 * leaves the machine alone. Both come from one template, whose animator has a state per pose, so
 * the tests read what an operator is doing from the state's name.
 */
#include "HelpersFixture.h"

#include "core/BuyZone.h"
#include "core/MoneyManager.h"
#include "helpers/Worker.h"
#include "platform/Animator.h"
#include "platform/MathUtil.h"

using namespace bw;
using namespace bw::test;
using platform::GameObject;

namespace {

// A machine operator template (a Worker with an animator of its states) and a wallet to hire it with.
class WorkerTest : public HelpersFixture {
protected:
    WorkerTest() {
        // Each state is reached from any other by the trigger of its own name. With a duration of
        // 0 there is no blend, so a test can compare the state name a frame after the change.
        writeContent("animators/op.json", R"({
            "parameters": {"Idle": "trigger", "Walking": "trigger", "Working_1": "trigger",
                           "Working_2": "trigger", "Working_3": "trigger"},
            "defaultState": "Idle",
            "states": [{"name": "Idle"}, {"name": "Walking"}, {"name": "Working_1"}, {"name": "Working_2"},
                       {"name": "Working_3"}],
            "anyState": [{"to": "Idle", "trigger": "Idle", "duration": 0},
                         {"to": "Walking", "trigger": "Walking", "duration": 0},
                         {"to": "Working_1", "trigger": "Working_1", "duration": 0},
                         {"to": "Working_2", "trigger": "Working_2", "duration": 0},
                         {"to": "Working_3", "trigger": "Working_3", "duration": 0}]})");
        // The controller name "op" refers to animators/op.json above. The speed of 4 units a
        // second is what the walking times in the tests are worked out from.
        writeContent("templates/helpers/Op.json", R"({"name": "Operator", "components": [
            {"type": "Worker", "walkingSpeed": 4}, {"type": "Animator", "controller": "op"}]})");
    }

    // Has to run before hire, which adds the wallet to this manager's object.
    void SetUp() override { flow = &makeGameManager({ResourcesType::Robot}); }

    GameObject& operatorTemplate() {
        std::string error;
        GameObject* t = world().getTemplate("helpers/Op", error);
        EXPECT_NE(t, nullptr) << error;
        return *t;
    }

    static std::string stateOf(const Worker& w) { return w.getComponent<platform::Animator>()->CurrentStateName(); }

    /// A paid buy zone at `at` set to hire an operator for `machine` along `points`.
    Worker& hire(MachineController& machine, std::vector<glm::vec3> points, glm::vec3 at = {0.0f, 0.0f, -8.0f}) {
        // Meant for one call per test: each call adds another wallet, player and zone, and the
        // check below expects a single Worker in the world.
        MoneyManager& wallet = flow->gameObject().addComponent<MoneyManager>();
        world().createObject("Player").setTag("Player");
        GameObject& zoneObject = world().createObject("HireZone");
        zoneObject.transform().setPosition(at);
        BuyZone& zone = zoneObject.addComponent<BuyZone>();
        zone.isUnlockWorker = true;
        zone.workerObj = &operatorTemplate();
        for (glm::vec3 p : points) {
            GameObject& point = world().createObject("WayPoint");
            point.transform().setPosition(p);
            // The order of the points is the order in which the operator walks them.
            zone.walkPos.emplace_back(&point);
        }
        zone.workerRotation = {0.0f, 90.0f, 0.0f};
        // Picks the animator state by number: 2 ends up as "Working_2" once the operator works.
        zone.workPose = 2;
        zone.TargetMachine = &machine.gameObject();
        zone.requiredNum_First = 10;
        stepFrames(1);
        // Exactly the price of the zone, so the purchase can just be completed.
        wallet.AddMoney(10);
        // Called directly, so no body has to touch the zone. The payment then runs over several
        // frames until isFull is set.
        zone.PlayerEntered();
        stepUntil([&] { return zone.isFull; }, 60 * 5);
        EXPECT_TRUE(zone.isFull);
        std::vector<Worker*> hired = world().findObjectsOfType<Worker>();
        EXPECT_EQ(hired.size(), 1u);
        return *hired.front();
    }

    GameManager* flow = nullptr;

    // Counts products on the machine and in the output together, so a move from one to the other
    // does not change the sum.
    static int made(const MachineRig& rig) { return rig.machine->currentLoad + rig.output->currentLoad; }
};

TEST_F(WorkerTest, AHiredOperatorWalksItsWayPointsAndThenTheMachineWaitsItsIntervalOverOnePointTwo) {
    MachineCase setup;
    setup.kind = MachineType::Saw;
    // Both limits lie far above the twenty or so products made in this test, so a full machine or
    // output cannot slow the count.
    setup.capacity = 100;
    setup.outputCapacity = 100;
    MachineRig rig = makeMachine(setup);
    Worker& op = hire(*rig.machine, {{0.0f, 0.0f, -4.0f}, {2.0f, 0.0f, -4.0f}});
    EXPECT_FALSE(op.isArrive);
    EXPECT_EQ(stateOf(op), "Walking");
    // At 4 units a second a frame covers about 0.07 units, so the tolerance of 0.2 allows for
    // about three frames of walking since the hire.
    expectNear(op.transform().position(), {0.0f, 0.0f, -8.0f}, 0.2f);

    // Before the operator works, one product per interval (1 s).
    EXPECT_NEAR(rig.machine->waitSeconds(), 1.0f, 1e-6f);
    stepFrames(60 * 1);
    EXPECT_FALSE(op.isArrive); // 6 units at 4 per second
    stepUntil([&] { return op.isArrive; }, 60 * 5);
    ASSERT_TRUE(op.isArrive);
    expectNear(op.transform().position(), {2.0f, 0.0f, -4.0f});
    EXPECT_LT(platform::quatAngle(op.transform().rotation(), platform::quatFromEuler({0.0f, 90.0f, 0.0f})), 0.1f);
    EXPECT_EQ(rig.machine->assignedWorker.get(), &op.gameObject());
    EXPECT_FLOAT_EQ(rig.machine->speedMult, 1.2f);
    EXPECT_NEAR(rig.machine->waitSeconds(), 1.0f / 1.2f, 1e-6f);

    // Working, 12 products in 10 s instead of 10.
    stepFrames(60 * 2);
    // Only the difference is used, so products made during the walk and the two seconds after it
    // do not count.
    const int before = made(rig);
    stepFrames(60 * 10);
    // A wait of 1 / 1.2 = 0.83 s gives 12 products in 10 s. One more or less depends on where in
    // an interval the window starts; the 10 of an unattended machine would still fail.
    EXPECT_NEAR(made(rig) - before, 12, 1);
    EXPECT_EQ(stateOf(op), "Working_2");
}

TEST_F(WorkerTest, WithNoWayPointsTheOperatorArrivesAtOnceAndIdlesUntilItsMachineRuns) {
    MachineCase setup;
    setup.kind = MachineType::Metal;
    setup.first = ResourcesType::Metal; // nothing to work on yet
    MachineRig rig = makeMachine(setup);
    Worker& op = hire(*rig.machine, {});
    stepFrames(2);
    EXPECT_TRUE(op.isArrive);
    expectNear(op.transform().position(), {0.0f, 0.0f, -8.0f});
    EXPECT_EQ(stateOf(op), "Idle");
    // Switched by hand, since the machine has nothing to process. The operator follows the
    // machine's running state both ways, within a frame.
    rig.machine->StartProductionEffect();
    stepFrames(1);
    EXPECT_EQ(stateOf(op), "Working_2");
    rig.machine->StopProductionEffect();
    stepFrames(1);
    EXPECT_EQ(stateOf(op), "Idle");
}

TEST_F(WorkerTest, SceneOperatorsWorkInPlaceWalkBackAndForthOrStandStillAndNeverTouchAMachine) {
    MachineCase setup;
    setup.kind = MachineType::Saw;
    MachineRig rig = makeMachine(setup);
    // Sets the fields right after instantiating and before any frame runs, so the operator starts
    // with them. No buy zone is involved.
    auto placed = [&](const char* name, bool forceOn, bool fakeMove) -> Worker& {
        GameObject* go = world().instantiate(operatorTemplate());
        go->setName(name);
        Worker& w = *go->getComponent<Worker>();
        w.forceOn = forceOn;
        w.aniIndex = 3;
        w.isFakeMove = fakeMove;
        // Even a scene operator gets a target machine, so the checks at the end show that it
        // leaves the machine alone despite having one.
        w.TargetMachine = &rig.machine->gameObject();
        return w;
    };
    Worker& inPlace = placed("InPlace", true, false);
    Worker& still = placed("Still", false, false);
    Worker& walker = placed("Walker", false, true);
    // Made a child of the walker on purpose: a place that kept moving with the operator could
    // never be reached.
    GameObject& one = world().createObject("One", &walker.transform());
    one.transform().setPosition({4.0f, 0.0f, 0.0f});
    GameObject& two = world().createObject("Two", &walker.transform());
    two.transform().setPosition({-4.0f, 0.0f, 0.0f});
    walker.point_1 = &one;
    walker.point_2 = &two;
    walker.rotation_1 = {0.0f, 90.0f, 0.0f};
    stepFrames(2);

    EXPECT_EQ(stateOf(inPlace), "Working_3");
    EXPECT_EQ(stateOf(still), "Idle");
    EXPECT_TRUE(still.isArrive);
    EXPECT_EQ(stateOf(walker), "Walking");
    // The places no longer move with the operator.
    stepUntil([&] { return glm::distance(walker.transform().position(), {4.0f, 0.0f, 0.0f}) < 1e-4f; }, 60 * 3);
    expectNear(one.transform().position(), {4.0f, 0.0f, 0.0f});
    expectNear(walker.transform().position(), {4.0f, 0.0f, 0.0f});
    stepFrames(3);
    // rfind with position 0 tests for a prefix, so any of the working poses will do.
    EXPECT_EQ(stateOf(walker).rfind("Working_", 0), 0u);
    // It works there 4 to 9 s, then heads for the other place.
    const int pause = stepUntil([&] { return stateOf(walker) == "Walking"; }, 60 * 12);
    // Three frames of the pause were stepped before counting began, so 4 s or 240 frames may show
    // up as 237.
    EXPECT_GE(pause, 60 * 4 - 3);
    EXPECT_LE(pause, 60 * 9 + 3);
    // The places are 8 units apart, which takes 2 s at 4 units a second; the limit allows twice
    // that.
    stepUntil([&] { return glm::distance(walker.transform().position(), {-4.0f, 0.0f, 0.0f}) < 1e-4f; }, 60 * 4);
    expectNear(walker.transform().position(), {-4.0f, 0.0f, 0.0f});
    EXPECT_FALSE(rig.machine->assignedWorker.exists());
    EXPECT_FLOAT_EQ(rig.machine->speedMult, 1.0f);
}

} // namespace
