/*
 * Drives a Customer through its walks frame by frame and checks where it ends up, how long that
 * takes and which status it then has. The tests build a customer with makeCustomer and step one
 * frame so that its set-up is over. They then start a walk, either with a coroutine passed to
 * startRoutine or with a method such as MoveForward or Leave. Time is counted in frames of 1/60 s.
 * Tests that loop destroy their customer before the next pass, and the last test covers the random
 * look drawn during set-up.
 */
#include "SalesFixture.h"

#include "platform/MathUtil.h"
#include "platform/MeshRenderer.h"
#include "sales/CustomerPoint.h"

#include <algorithm>
#include <functional>

using namespace bw;
using namespace bw::test;
using platform::GameObject;

namespace {

class CustomerTest : public SalesFixture {};

TEST_F(CustomerTest, EveryWalkTakesItsTimeAndEndsWithItsStatus) {
    // The flag passed to the two entry coroutines picks the end point: true stops at a, false at
    // b. The time does not follow from the distance, since the two straight-line cases cover the
    // same 5 units to a, one in 3 seconds and the other in 1.
    const glm::vec3 a{0.0f, 0.0f, 5.0f};
    const glm::vec3 b{4.0f, 0.0f, 8.0f};
    struct Case {
        const char* walk;
        std::function<void(Customer&)> begin;
        double seconds;
        CustomerStatus status;
        glm::vec3 end;
    };
    const Case cases[] = {
        {"enter, straight line", [&](Customer& c) { c.startRoutine(c.EnterFactoryCoro(a, b, true)); }, 3.0,
         CustomerStatus::Ready, a},
        {"enter, crowd", [&](Customer& c) { c.startRoutine(c.EnterFactoryCoro(a, b, false)); }, 5.0,
         CustomerStatus::Ready, b},
        {"first customer, straight line", [&](Customer& c) { c.startRoutine(c.EnterFactoryCoroFirst(a, b, true)); },
         1.0, CustomerStatus::Ready, a},
        {"first customer, crowd", [&](Customer& c) { c.startRoutine(c.EnterFactoryCoroFirst(a, b, false)); }, 3.0,
         CustomerStatus::Ready, b},
        {"line up", [&](Customer& c) { c.startRoutine(c.LineUpCoro(a)); }, 2.5, CustomerStatus::LinningUp, a},
        // The walk to a counter takes the 3 units per second step once per frame: 3.6 units per second at 60.
        {"to the counter",
         [&](Customer& c) {
             // The step is 3 units per second times the 0.02 s physics step, so 0.06 units per
             // frame, and 3.6 units take 60 frames.
             c.startRoutine(c.AssignToCustomerPointCoro({0.0f, 0.0f, 3.6f}, nullptr));
         },
         1.0,
         CustomerStatus::Taking,
         {0.0f, 0.0f, 3.6f}},
        {"step forward", [&](Customer& c) { c.MoveForward(); }, 0.25, CustomerStatus::Ready, {0.0f, 0.0f, -0.75f}},
        {"walk to a place",
         [&](Customer& c) {
             // These 3 units are expected to take a full second, so the 9 cannot be read as units
             // per second.
             c.MoveTo({3.0f, 0.0f, 0.0f}, 9.0f);
         },
         1.0,
         CustomerStatus::Ready,
         {3.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.walk);
        // Each case needs a new customer at the origin, because the expected times and the end of
        // the forward step are measured from there.
        Customer& customer = makeCustomer();
        // The forward step and MoveTo are expected to end with this same status, so for them it is
        // the position that tells when the walk is over.
        customer.customerStatus = CustomerStatus::Ready;
        stepFrames(1);
        c.begin(customer);
        // Both conditions must hold in the same frame, so a status that changes after the arrival
        // adds to the measured time. A walk that never gets there stops at the 2000 frame limit,
        // about 33 seconds, and fails the time check.
        const int frames = framesUntil(
            [&] { return customer.transform().position() == c.end && customer.customerStatus == c.status; });
        // The tolerance lets the count be one frame off (0.0167 s) but not two (0.033 s).
        EXPECT_NEAR(frames / 60.0, c.seconds, 0.021);
        EXPECT_EQ(customer.customerStatus, c.status);
        // Nothing moves once the walk is over, and the status stays.
        stepFrames(30);
        // With a tolerance of zero the walk has to land exactly on its target, not just close to
        // it.
        expectNear(customer.transform().position(), c.end, 0.0f);
        EXPECT_EQ(customer.customerStatus, c.status);
        world().destroy(customer.gameObject());
    }
}

TEST_F(CustomerTest, AnEntryWalkBecomesReadyInTheFirstFrameWithThreeSecondsElapsed) {
    Customer& customer = makeCustomer({0.0f, 0.0f, -10.0f});
    stepFrames(1);
    customer.startRoutine(customer.EnterFactoryCoro({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 4.0f}, true));
    // No frame has passed since startRoutine, so the door is stored as soon as the routine starts.
    // It is the first target, not the starting place at z -10. Leave later walks back to this
    // point.
    EXPECT_EQ(customer.doorPos, glm::vec3(0.0f));
    // 179 frames are 2.98 seconds, so the customer must still be entering. The next frame
    // completes the 3 seconds.
    stepFrames(179);
    EXPECT_EQ(customer.customerStatus, CustomerStatus::Entering);
    stepFrames(1);
    EXPECT_EQ(customer.customerStatus, CustomerStatus::Ready);
}

TEST_F(CustomerTest, StepForwardIsAlways075TowardsMinusZ) {
    const float yaws[] = {0.0f, 90.0f, 180.0f, -135.0f};
    // The step is along the world's z axis, so the customer's own rotation must not change it:
    // from z 2.0 it ends at 1.25 with x still 1.5, whatever the yaw.
    for (float yaw : yaws) {
        SCOPED_TRACE(yaw);
        const glm::vec3 start{1.5f, 0.0f, 2.0f};
        Customer& customer = makeCustomer(start);
        customer.transform().setRotation(platform::quatFromEuler({0.0f, yaw, 0.0f}));
        stepFrames(1);
        customer.MoveForward();
        stepFrames(30);
        expectNear(customer.transform().position(), start + glm::vec3{0.0f, 0.0f, -0.75f}, 0.0f);
        world().destroy(customer.gameObject());
    }
}

TEST_F(CustomerTest, AWalkerTurnsTowardsItsTargetAtOneRadianPerSecondAndEndsFacingTheShopFloor) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        Customer& customer = makeCustomer();
        customer.isReverse = reverse;
        stepFrames(1);
        // The target lies straight behind: after one second the customer has turned one radian.
        customer.startRoutine(customer.EnterFactoryCoro({0.0f, 0.0f, -6.0f}, {}, true));
        stepFrames(60);
        // One radian is 57.2958 degrees. A frame of turning is about 0.95 degrees, so the
        // tolerance allows for roughly one frame and a half.
        EXPECT_NEAR(platform::quatAngle(customer.transform().rotation(), platform::quatIdentity), 57.2958f, 1.5f);
        // 190 frames in all take the customer past the end of the 3 second walk. By then it has
        // turned about 172 degrees, so without isReverse the final facing cannot come from turning
        // on at the same speed: the end of the walk has to set it.
        stepFrames(130);
        const glm::quat facing = reverse ? platform::quatFromEuler({0.0f, 180.0f, 0.0f}) : platform::quatIdentity;
        EXPECT_NEAR(platform::quatAngle(customer.transform().rotation(), facing), 0.0f, 1e-3f);
        world().destroy(customer.gameObject());
    }
}

TEST_F(CustomerTest, ALeavingCustomerWalksToItsDoorThenFarAwayAndIsDestroyedWithItsGoodsFiveSecondsLater) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        Customer& customer = makeCustomer({0.0f, 0.0f, 0.0f});
        customer.isReverse = reverse;
        // Set by hand because no entry walk has run here to store it.
        customer.doorPos = {0.0f, 0.0f, -3.0f};
        GameObject& goods = world().createObject("Goods", &customer.transform());
        // Handles can still be asked whether their object exists after it is destroyed, which the
        // plain references cannot.
        const platform::Handle<GameObject> self(&customer.gameObject());
        const platform::Handle<GameObject> held(&goods);
        stepFrames(1);

        customer.Leave();
        EXPECT_EQ(customer.customerStatus, CustomerStatus::Done);
        // 3 units at 3 units per second of physics time.
        const int toDoor = framesUntil([&] { return customer.transform().position() == customer.doorPos; });
        EXPECT_NEAR(toDoor / 60.0, 1.0, 0.05);

        glm::vec3 last = customer.transform().position();
        int still = 0;
        int frames = 0;
        // Walking advances in physics steps of 0.02 s, so some 1/60 s frames contain no step and
        // leave the position unchanged. Three still frames in a row are therefore needed to tell
        // the end of the walk.
        while (still < 3 && frames < 60 * 120) {
            stepFrames(1);
            ++frames;
            const glm::vec3 now = customer.transform().position();
            still = now == last ? still + 1 : 0;
            last = now;
        }
        const float away = reverse ? 100.0f : -100.0f;
        EXPECT_NEAR(last.z, -3.0f + away, 1e-3f);
        EXPECT_LE(std::abs(last.x), 100.5f);
        EXPECT_TRUE(self.exists());
        // Three still frames have already passed, so this makes 293 since the last movement, just
        // under five seconds. The 12 frames after it bring the count to 305, just over.
        stepFrames(5 * 60 - 10);
        EXPECT_TRUE(self.exists());
        stepFrames(12);
        EXPECT_FALSE(self.exists());
        EXPECT_FALSE(held.exists());
    }
}

TEST_F(CustomerTest, ALookShowsOneOutfitSetAndTheBodyGetsOneOfTheSkins) {
    std::vector<GameObject*> parts;
    Customer& customer = makeCustomer();
    GameObject& body = world().createObject("Body", &customer.transform());
    auto& renderer = body.addComponent<platform::MeshRenderer>();
    const std::vector<glm::vec4> skins = {{1.0f, 0.8f, 0.7f, 1.0f}, {0.6f, 0.4f, 0.3f, 1.0f}, {0.3f, 0.2f, 0.1f, 1.0f}};
    // Skins, body and outfits must be in place before the first frame, because the look is drawn
    // then.
    customer.SkinsMats = skins;
    customer._skinnedMeshRenderer = &body;
    for (int i = 0; i < 40; ++i) {
        GameObject& part = world().createObject("Part", &customer.transform());
        // Parts start hidden, so a part found active below was switched on by the look.
        part.setActive(false);
        parts.push_back(&part);
        customer.Outfits.emplace_back(&part);
    }
    stepFrames(1); // set-up draws the look
    int shown = 0;
    int firstShown = -1;
    for (int i = 0; i < 40; ++i) {
        if (!parts[static_cast<std::size_t>(i)]->activeSelf()) continue;
        if (firstShown < 0) firstShown = i;
        ++shown;
    }
    ASSERT_GE(firstShown, 0);
    EXPECT_GE(shown, 2);
    EXPECT_LE(shown, 4);
    // The shown parts are consecutive: one set, not a scatter.
    for (int i = firstShown; i < firstShown + shown; ++i) EXPECT_TRUE(parts[static_cast<std::size_t>(i)]->activeSelf());
    EXPECT_NE(std::find(skins.begin(), skins.end(), renderer.color), skins.end());
}

} // namespace
