/*
 * Drives single machines frame by frame in a simulated world and checks when products appear,
 * where they go and what holds them back. A test describes a machine, lets makeMachine build it
 * and switch it on, then compares the loads of the machine and of its output stack. Sixty frames
 * count as one second, and the start comes with the first frame after switching on, so frame
 * counts have to include that frame. Contact with the player is played by calling the stay and
 * leave handlers directly, without physics.
 */
#include "ProductionFixture.h"

#include "core/Vibration.h"
#include "fx/AppearScript.h"
#include "fx/Mover.h"
#include "fx/Rotate.h"
#include "fx/ScrollingTexture.h"

using namespace bw;
using namespace bw::test;
using platform::GameObject;

namespace {

// Same kind as the default product of MachineCase, so tests that leave the product unset still
// find its template.
constexpr ResourcesType Product = ResourcesType::Robot;
constexpr ResourcesType A = ResourcesType::Duck;
constexpr ResourcesType B = ResourcesType::Hammer;

class MachineControllerTest : public ProductionFixture {
protected:
    // Every kind used here as product or input gets its item table entry before a machine is
    // built.
    void SetUp() override { makeGameManager({Product, A, B}); }

    // Adds what is still on the machine to what has reached the output, so a product in transit
    // counts once and the sum does not change at the handover. Items taken by a player or dropped
    // loose are not included.
    static int made(const MachineRig& rig) { return rig.machine->currentLoad + rig.output->currentLoad; }

    // Puts items into an input the way a player would: each round loads one item on the stack and
    // sends one stay event, so three rounds leave three items in the input.
    void feed(Receiver& input, ResourcesType kind, int n) {
        // Reuses the player if one exists, because tests call this repeatedly in the same world
        // and should not end up with several objects tagged "Player".
        Player* player = world().findWithTag("Player") != nullptr
                             ? world().findWithTag("Player")->getComponent<Player>()
                             : &makePlayer(100);
        // This frame also counts for the machine: one that has just been switched on starts here,
        // before the first item arrives.
        stepFrames(1);
        for (int i = 0; i < n; ++i) {
            carry(stackOf(*player), {kind});
            input.bodyStays(player->gameObject());
        }
    }
};

TEST_F(MachineControllerTest, TheFirstProductComesAtOnceThenOnePerReducedInterval) {
    // One row per machine kind; a firstAfter of zero means that the product must be there after
    // the starting frame.
    struct Case {
        MachineType kind;
        bool vibration;
        float firstAfter; // seconds after the start
        float period;
    };
    // interval 1.2 / 1.2 at start = 1 s; a shaken batch product takes 1 s more.
    const Case cases[] = {{MachineType::Saw, false, 0.0f, 1.0f},
                          {MachineType::GreenBelt, false, 0.0f, 1.0f},
                          {MachineType::WheatField, false, 0.0f, 1.0f},
                          {MachineType::Presser, true, 1.0f, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        MachineCase setup;
        setup.kind = c.kind;
        // Leaves ample room above the four products counted below, so capacity cannot disturb the
        // timing.
        setup.capacity = 20;
        // The callback runs while the machine object is still inactive, so the Vibration component
        // is in place when the machine wakes.
        MachineRig rig = makeMachine(setup, [&](MachineRig& r) {
            r.machine->shouldVibration = c.vibration;
            if (c.vibration) r.machine->gameObject().addComponent<Vibration>();
        });
        stepFrames(1); // the machine starts
        EXPECT_FLOAT_EQ(rig.machine->productionInterval, 1.0f);
        // The start also raises the speed by the factor that shortens the interval: 10 x 1.2 = 12.
        EXPECT_FLOAT_EQ(rig.machine->productMovingSpeed, 12.0f);
        // Holds after the starting frame for the Presser too, although its first product is only
        // counted a second later.
        EXPECT_TRUE(rig.machine->finishFirstPro);
        EXPECT_EQ(made(rig), c.firstAfter == 0.0f ? 1 : 0);
        // The extra 0.1 s keeps the checks clear of the exact moment of production. For the
        // Presser this is 1.1 s, and three periods of 2 s later the products of 1, 3, 5 and 7 s
        // are there.
        stepFrames(static_cast<int>((c.firstAfter + 0.1f) * 60.0f));
        EXPECT_EQ(made(rig), 1);
        stepFrames(static_cast<int>(3.0f * c.period * 60.0f));
        EXPECT_EQ(made(rig), 4);
        world().destroy(rig.machine->gameObject());
        stepFrames(1);
    }
}

// Covers both ways a product gets finished: on the belt it travels to the output, on the saw it
// grows in place at the appear point.
TEST_F(MachineControllerTest, ProductsMoveOrGrowThenReachTheOutputSwitchedOff) {
    MachineCase belt;
    belt.kind = MachineType::GreenBelt;
    MachineRig rig = makeMachine(belt);
    stepFrames(1);
    ASSERT_EQ(rig.machine->CurrentProductions.size(), 1u);
    GameObject* moving = rig.machine->CurrentProductions[0].get();
    EXPECT_EQ(moving->transform().parent(), &rig.machine->transform());
    EXPECT_TRUE(moving->getComponent<ResourcesItem>()->isMoving);
    // 0.55 x 5 = 2.75 units at 12 units per second: 0.23 s.
    stepFrames(20);
    EXPECT_EQ(rig.machine->currentLoad, 0);
    ASSERT_EQ(rig.output->currentLoad, 1);
    const GameObject* handed = rig.output->Outputs[0].get();
    EXPECT_FALSE(handed->getComponent<ResourcesItem>()->enabled());
    // The handover to the output does not change the parent: the item still hangs under the
    // machine, not under the output stack.
    EXPECT_EQ(handed->transform().parent(), &rig.machine->transform());

    MachineCase saw;
    saw.kind = MachineType::Saw;
    MachineRig grower = makeMachine(saw);
    stepFrames(1);
    ASSERT_EQ(grower.machine->CurrentProductions.size(), 1u);
    GameObject* growing = grower.machine->CurrentProductions[0].get();
    expectNear(growing->transform().position(), grower.appearPoint->transform().position());
    // About half of the 1 s interval has passed, so the scale is about half; the tolerance absorbs
    // the starting frame.
    stepFrames(30);
    EXPECT_NEAR(growing->transform().localScale().x, 0.5f, 0.05f);
    // Brings the total to 63 frames, just past the interval, so the grown product has moved to the
    // output.
    stepFrames(32);
    EXPECT_EQ(grower.output->currentLoad, 1);
}

// Follows a belt from full to flowing again, with two places in the output stack and five on the
// belt.
TEST_F(MachineControllerTest, ABeltStallsAtItsCapacityAndHandsOnOneAtATimeWhenThePlayerLeaves) {
    MachineCase setup;
    setup.kind = MachineType::GreenBelt;
    setup.capacity = 5;
    setup.outputCapacity = 2;
    setup.first = A;
    // A belt with inputs queues products on the belt once its output stack is full (one without inputs
    // stops at the full output stack instead); forced, so that it needs no feeding here.
    MachineRig rig = makeMachine(setup, [](MachineRig& r) { r.machine->isForceOn = true; });
    Player& player = makePlayer();
    // One product per second fills the two output places and then the five belt places with the
    // attempts at 0 to 6 s; the attempt at 7 s finds no room.
    stepFrames(60 * 8);
    EXPECT_EQ(rig.output->currentLoad, 2);
    EXPECT_EQ(rig.machine->currentLoad, 5);
    EXPECT_FALSE(rig.machine->isProductionEffectOn) << "the sixth attempt stops the belt";
    stepFrames(60 * 3);
    EXPECT_EQ(rig.machine->currentLoad, 5);

    // Each stay event takes one item, so two calls empty the stack of two.
    rig.output->bodyStays(player.gameObject());
    rig.output->bodyStays(player.gameObject());
    ASSERT_EQ(rig.output->currentLoad, 0);
    // Nothing moves on while the player stands there.
    stepFrames(10);
    EXPECT_EQ(rig.machine->currentLoad, 5);
    // Leaving is what restarts the flow: one product moves over within the call, which is why the
    // loads change from 0 and 5 to 1 and 4 without a frame in between.
    rig.output->bodyLeft(player.gameObject());
    EXPECT_EQ(rig.output->currentLoad, 1) << "the oldest waiting product is handed on at once";
    EXPECT_EQ(rig.machine->currentLoad, 4);
    EXPECT_TRUE(rig.machine->CurrentProductions[0]->getComponent<ResourcesItem>()->isMoving);
    // One step of 0.55 units at 12 units per second.
    stepFrames(4);
    EXPECT_EQ(rig.output->currentLoad, 2);
    EXPECT_EQ(rig.machine->currentLoad, 3);
    // With room on the belt again the next attempt makes a product.
    stepFrames(60);
    // The output is full again with two items, so the new product stays on the belt and raises its
    // load from 3 to 4.
    EXPECT_EQ(rig.machine->currentLoad, 4);
    EXPECT_TRUE(rig.machine->isProductionEffectOn);
}

// A product needs one item of each kind. With only one kind present the machine must leave that
// supply untouched instead of using up half a set.
TEST_F(MachineControllerTest, ATwoInputMachineWithOneKindExhaustedConsumesNothing) {
    for (MachineType kind : {MachineType::GreenBelt, MachineType::Metal}) {
        SCOPED_TRACE(static_cast<int>(kind));
        MachineCase setup;
        setup.kind = kind;
        setup.first = A;
        setup.second = B;
        MachineRig rig = makeMachine(setup);
        feed(*rig.input, A, 3);
        ASSERT_EQ(rig.input->firstInputs.size(), 3u);
        stepFrames(60 * 3);
        EXPECT_EQ(rig.input->firstInputs.size(), 3u);
        EXPECT_EQ(made(rig), 0);
        EXPECT_FALSE(rig.machine->isProductionEffectOn);

        feed(*rig.input, B, 1);
        // One interval is 60 frames, so an attempt falls into these 61 wherever the wait stood.
        // The single B allows just one product, which also takes one of the three A items.
        stepFrames(61);
        EXPECT_EQ(rig.input->firstInputs.size(), 2u);
        EXPECT_TRUE(rig.input->secondInputs.empty());
        EXPECT_EQ(made(rig), 1);
        world().destroy(rig.machine->gameObject());
        stepFrames(1);
    }
}

// Four products come from attempts at 0, 1, 2 and 3 s while both fed items stay in the input. The
// first attempt already happens in the frame that feed runs.
TEST_F(MachineControllerTest, AForcedMachineNeverConsumes) {
    for (MachineType kind : {MachineType::GreenBelt, MachineType::Saw}) {
        SCOPED_TRACE(static_cast<int>(kind));
        MachineCase setup;
        setup.kind = kind;
        setup.first = A;
        MachineRig rig = makeMachine(setup, [](MachineRig& r) { r.machine->isForceOn = true; });
        feed(*rig.input, A, 2);
        stepFrames(60 * 3);
        EXPECT_EQ(rig.input->firstInputs.size(), 2u);
        EXPECT_EQ(made(rig), 4);
        world().destroy(rig.machine->gameObject());
        stepFrames(1);
    }
}

TEST_F(MachineControllerTest, ALoosePhysicMachineDropsProductsThePlayerCanPickUp) {
    MachineCase setup;
    setup.kind = MachineType::Saw;
    setup.outputCapacity = 1;
    // Set before the machine wakes; the appear point is its child, so moving the machine to (5, 0,
    // 5) puts new products at (5, 1, 5).
    MachineRig rig = makeMachine(setup, [&](MachineRig& r) {
        r.machine->isPhysic = true;
        r.machine->physicProduct = &itemTemplate(Product);
        r.machine->transform().setPosition({5.0f, 0.0f, 5.0f});
    });
    Player& player = makePlayer();
    // In 2.5 s the attempts at 0, 1 and 2 s fall due, hence three loose items.
    stepFrames(60 * 2 + 30);
    std::vector<ResourcesItem*> loose;
    // Loose products are not parented to the machine, so they are looked for among the root
    // objects, and isPhysic tells them from other items.
    for (GameObject* go : world().rootObjects()) {
        if (ResourcesItem* item = go->getComponent<ResourcesItem>(); item != nullptr && item->isPhysic)
            loose.push_back(item);
    }
    ASSERT_EQ(loose.size(), 3u) << "one per attempt, even with a one-item output stack";
    EXPECT_EQ(rig.output->currentLoad, 0);
    EXPECT_EQ(rig.machine->currentLoad, 0);
    expectNear(loose[0]->transform().position(), {5.0f, 1.0f, 5.0f});
    loose[0]->touchedBy(player.gameObject());
    EXPECT_TRUE(loose[0]->isCollected);
    EXPECT_EQ(stackOf(player).count(), 1);
}

// With an interval of 1 s the plant is gone for 0.5 s, or 30 frames. The checks sit on both sides
// of that moment, after 28 and after 34 frames.
TEST_F(MachineControllerTest, AFieldHidesTheHarvestedPlantForHalfAnInterval) {
    MachineCase setup;
    setup.kind = MachineType::WheatField;
    GameObject* plant = nullptr;
    MachineRig rig = makeMachine(setup, [&](MachineRig& r) {
        // The only plant in the list, so the test knows which one the harvest hides.
        plant = &world().createObject("Wheat", &r.machine->transform());
        plant->transform().setLocalPosition({2.0f, 0.0f, 2.0f});
        r.machine->wheats.emplace_back(plant);
    });
    stepFrames(1);
    ASSERT_EQ(rig.machine->CurrentProductions.size(), 1u);
    EXPECT_FALSE(plant->activeSelf());
    // The product starts at the plant and moves to the appear point.
    const glm::vec3 start = rig.machine->CurrentProductions[0]->transform().localPosition();
    // The product may have moved for a frame already, at most 12 / 60 = 0.2 units, which the
    // tolerance allows.
    EXPECT_NEAR(start.x, 2.0f, 0.25f);
    stepFrames(27); // 0.45 s
    EXPECT_FALSE(plant->activeSelf());
    stepFrames(6);
    EXPECT_TRUE(plant->activeSelf());
}

TEST_F(MachineControllerTest, AnOperatorShortensTheIntervalByItsFactor) {
    MachineCase setup;
    setup.kind = MachineType::Saw;
    setup.capacity = 20;
    MachineRig rig = makeMachine(setup);
    GameObject& worker = world().createObject("Operator");
    stepFrames(1);
    // Assigned after the start on purpose: the first wait of 1 s is under way and keeps its
    // length, and only later waits shrink to 1 / 1.2 = 0.83 s. A fifth attempt would come at 3.5
    // s, after the run has ended.
    rig.machine->WorkerAssigned(&worker);
    EXPECT_FLOAT_EQ(rig.machine->speedMult, 1.2f);
    EXPECT_NEAR(rig.machine->waitSeconds(), 1.0f / 1.2f, 1e-6f);
    EXPECT_EQ(rig.machine->assignedWorker.get(), &worker);
    stepFrames(60 * 3); // attempts at 0, 1 (the wait already running), 1.83, 2.67
    EXPECT_EQ(made(rig), 4);
}

// The number of initial products may be one or two, so several runs check the range instead of one
// value.
TEST_F(MachineControllerTest, StartsWithOneOrTwoFinishedProductsWhenRestored) {
    for (int run = 0; run < 6; ++run) {
        MachineCase setup;
        setup.kind = MachineType::Metal;
        // The machine needs an input that nobody feeds, so whatever lies in the output was put
        // there by the restore and not produced.
        setup.first = A;
        MachineRig rig = makeMachine(setup, [](MachineRig& r) { r.machine->hasInitalFinishProduct = true; });
        stepFrames(1);
        EXPECT_GE(rig.output->currentLoad, 1);
        EXPECT_LE(rig.output->currentLoad, 2);
        for (const auto& item : rig.output->Outputs) EXPECT_FALSE(item->getComponent<ResourcesItem>()->enabled());
        world().destroy(rig.machine->gameObject());
    }
}

TEST_F(MachineControllerTest, PackedProductsAreHalfSizeInsideABox) {
    GameObject& box = world().createObject("Box");
    box.transform().setLocalScale(glm::vec3(2.0f));
    MachineCase setup;
    setup.kind = MachineType::GreenBelt;
    MachineRig rig = makeMachine(setup, [&](MachineRig& r) {
        r.machine->isAddPacking = true;
        r.machine->PackingObj = &box;
    });
    stepFrames(1);
    GameObject* product = rig.machine->CurrentProductions.at(0).get();
    // Product scale 0.5 times child scale 2.2 gives 1.1, so the packing ends up slightly larger
    // than a full-size unit even though the product is halved.
    expectNear(product->transform().localScale(), glm::vec3(0.5f));
    ASSERT_EQ(product->transform().childCount(), 1);
    expectNear(product->transform().child(0)->localScale(), glm::vec3(2.2f));
    expectNear(product->transform().child(0)->localPosition(), glm::vec3(0.0f));
}

TEST_F(MachineControllerTest, MovingPartsFollowTheKindsTable) {
    // The flags say which parts the effect must switch on for a kind; the others have to stay off.
    struct Case {
        MachineType kind;
        bool scroll, rotate, firstMover, secondMover;
    };
    const Case cases[] = {
        {MachineType::GreenBelt, true, false, false, false},   {MachineType::LongBelt, true, false, false, false},
        {MachineType::BlueElec, true, false, false, false},    {MachineType::CokeBlue, true, false, false, false},
        {MachineType::Saw, false, true, true, true},           {MachineType::Driller, false, true, true, false},
        {MachineType::Presser, false, false, true, false},     {MachineType::YellowPaint, false, false, false, false},
        {MachineType::WheatField, false, false, false, false}, {MachineType::Spinner, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        MachineCase setup;
        setup.kind = c.kind;
        ScrollingTexture* scroll = nullptr;
        Rotate* rotate = nullptr;
        Mover* movers[2] = {nullptr, nullptr};
        // The parts are only placed under the machine and never handed to it. Arm is created
        // before Arm2, and that order decides which one counts as the first mover.
        MachineRig rig = makeMachine(setup, [&](MachineRig& r) {
            platform::Transform* parent = &r.machine->transform();
            scroll = &world().createObject("Belt", parent).addComponent<ScrollingTexture>();
            rotate = &world().createObject("Blade", parent).addComponent<Rotate>();
            movers[0] = &world().createObject("Arm", parent).addComponent<Mover>();
            movers[1] = &world().createObject("Arm2", parent).addComponent<Mover>();
            for (platform::Component* part :
                 std::initializer_list<platform::Component*>{scroll, rotate, movers[0], movers[1]})
                part->setEnabled(false);
        });
        // Called directly and without running a frame, so the production loop plays no role in the
        // result.
        rig.machine->StartProductionEffect();
        EXPECT_TRUE(rig.machine->isProductionEffectOn);
        EXPECT_EQ(scroll->enabled(), c.scroll);
        EXPECT_EQ(rotate->enabled(), c.rotate);
        EXPECT_EQ(movers[0]->enabled(), c.firstMover);
        EXPECT_EQ(movers[1]->enabled(), c.secondMover);
        rig.machine->StopProductionEffect();
        EXPECT_FALSE(rig.machine->isProductionEffectOn);
        EXPECT_FALSE(scroll->enabled() || rotate->enabled() || movers[0]->enabled() || movers[1]->enabled());
        world().destroy(rig.machine->gameObject());
    }
}

// Separates creation from start: a disabled machine sets up its stacks but makes no attempt until
// it is enabled.
TEST_F(MachineControllerTest, NothingRunsBeforeTheMachineIsSwitchedOn) {
    MachineCase setup;
    setup.kind = MachineType::Saw;
    MachineRig rig = makeMachine(setup, [](MachineRig& r) { r.machine->setEnabled(false); });
    // Its creation already configured the input and the output stack.
    EXPECT_EQ(rig.output->finishProductType, Product);
    stepFrames(60 * 3);
    EXPECT_EQ(made(rig), 0);
    EXPECT_FALSE(rig.machine->finishFirstPro);
    rig.machine->setEnabled(true);
    stepFrames(1);
    EXPECT_EQ(made(rig), 1) << "the first attempt comes at once when switched on";
    // Off and on again: the loop goes on with a wait, no extra product.
    rig.machine->setEnabled(false);
    // No frame runs between off and on, and the pending wait must survive this; a restarted loop
    // would make a second product in the next frame.
    rig.machine->setEnabled(true);
    stepFrames(1);
    EXPECT_EQ(made(rig), 1);
    stepFrames(60);
    EXPECT_EQ(made(rig), 2);
}

TEST_F(MachineControllerTest, AMachinePoppingInRefusesItemsAndMakesNothingUntilThePopEnds) {
    MachineCase setup;
    setup.kind = MachineType::Metal;
    setup.first = A;
    // Nothing in the test enables the machine again, so the end of the pop has to do it.
    MachineRig rig = makeMachine(setup, [](MachineRig& r) {
        r.machine->setEnabled(false);
        r.machine->gameObject().addComponent<AppearScript>();
    });
    Player& player = makePlayer();
    carry(stackOf(player), {A, A});
    stepFrames(1);
    EXPECT_TRUE(rig.input->inEffect);
    int frames = 0;
    // The limit of 120 frames ends the loop if the pop never finishes; the assertion after it then
    // reports the failure.
    while (!rig.machine->enabled() && frames < 120) {
        rig.input->bodyStays(player.gameObject());
        EXPECT_TRUE(rig.input->firstInputs.empty());
        stepFrames(1);
        ++frames;
    }
    ASSERT_TRUE(rig.machine->enabled());
    EXPECT_FALSE(rig.input->inEffect);
    EXPECT_EQ(made(rig), 0);
    // The same call that was refused during the pop now moves one of the two carried items.
    rig.input->bodyStays(player.gameObject());
    EXPECT_EQ(rig.input->firstInputs.size(), 1u);
    stepFrames(1);
    EXPECT_EQ(rig.machine->currentLoad, 1) << "the first attempt as soon as it runs";
}

} // namespace
