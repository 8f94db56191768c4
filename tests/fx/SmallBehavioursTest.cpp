/*
 * Exercises the small scene behaviours one by one: doors, movers, rotation, pulsing, texture
 * scrolling and random placing. Most tests set public fields, step a known number of frames and
 * compare the result with speed multiplied by time, at 60 frames per second. The door is tested
 * both by calling its enter and leave methods directly and through real trigger volumes. Movers go
 * through a helper because their fields must be set before they are enabled.
 */
#include "support/SceneFixture.h"

#include "fx/BiggerAndSmaller.h"
#include "fx/Door.h"
#include "fx/Mover.h"
#include "fx/RandomPlacing.h"
#include "fx/Rotate.h"
#include "fx/ScrollingTexture.h"
#include "platform/Animation.h"
#include "platform/Collider.h"
#include "platform/MeshRenderer.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

#include <cmath>
#include <functional>
#include <set>

using namespace bw;
using namespace bw::test;
using platform::GameObject;

namespace {

class SmallBehavioursTest : public SceneFixture {
protected:
    /// A Mover configured before it is enabled (it reads its targets then).
    Mover& makeMover(const std::function<void(Mover&)>& configure) {
        GameObject& go = world().createObject("Piston");
        go.transform().setLocalPosition({1.0f, 2.0f, 3.0f});
        go.setActive(false);
        Mover& mover = go.addComponent<Mover>();
        configure(mover);
        go.setActive(true);
        return mover;
    }
    static void expectNearPosition(const platform::Component& c, glm::vec3 expected) {
        const glm::vec3 p = c.transform().localPosition();
        EXPECT_NEAR(p.x, expected.x, 1e-5f);
        EXPECT_NEAR(p.y, expected.y, 1e-5f);
        EXPECT_NEAR(p.z, expected.z, 1e-5f);
    }
};

TEST_F(SmallBehavioursTest, ADoorOpensOnceForTwoCharactersAndClosesAfterTheLast) {
    Door& door = spawn<Door>("Door");
    stepFrames(1);
    GameObject& customer = world().createObject("Customer");
    customer.setTag("Customer");
    GameObject& worker = world().createObject("Worker");
    worker.setTag("Worker");
    GameObject& player = world().createObject("Player");
    player.setTag("Player");

    // The count runs 0 for the player, 1 for the customer, 2 with the worker, then 1 and 0 as
    // those two leave.
    door.bodyEntered(player);
    EXPECT_FALSE(door.isOpened) << "the player does not open doors";
    door.bodyEntered(customer);
    EXPECT_TRUE(door.isOpened);
    door.bodyEntered(worker);
    EXPECT_EQ(door.stayCount, 2);
    door.bodyLeft(customer);
    EXPECT_TRUE(door.isOpened);
    // The player was never counted on entry, so his leaving must not be counted either; otherwise
    // the door would shut on the worker still inside.
    door.bodyLeft(player);
    EXPECT_EQ(door.stayCount, 1);
    door.bodyLeft(worker);
    EXPECT_FALSE(door.isOpened);
    EXPECT_EQ(door.stayCount, 0);
    EXPECT_FALSE(Door::opensFor(world().createObject("Untagged")));
    GameObject& engineer = world().createObject("Engineer");
    engineer.setTag("Engineer");
    EXPECT_TRUE(Door::opensFor(engineer));
}

TEST_F(SmallBehavioursTest, ADoorCountsCharactersThroughItsTriggerVolume) {
    GameObject& doorObject = world().createObject("Door");
    doorObject.addComponent<platform::BoxCollider>().isTrigger = true;
    Door& door = doorObject.addComponent<Door>();
    // A character's collider sits on a child; the body's object carries the tag.
    const auto character = [&](const std::string& tag, float x) -> GameObject& {
        GameObject& go = world().createObject(tag);
        go.setTag(tag);
        go.transform().setPosition({x, 0.0f, 0.0f});
        platform::Rigidbody& body = go.addComponent<platform::Rigidbody>();
        // Kinematic and without gravity, the body stays exactly where the test puts it, so only
        // setPosition moves it in or out of the volume.
        body.isKinematic = true;
        body.useGravity = false;
        world().createObject("Shape", &go.transform()).addComponent<platform::SphereCollider>().radius = 0.3f;
        return go;
    };
    GameObject& first = character("Customer", 5.0f);
    GameObject& second = character("Engineer", -5.0f);
    stepFrames(2);
    first.transform().setPosition({0.2f, 0.0f, 0.0f});
    // Two frames after each move give the physics step time to report the overlap before the door
    // is read.
    stepFrames(2);
    EXPECT_TRUE(door.isOpened);
    second.transform().setPosition({-0.2f, 0.0f, 0.0f});
    stepFrames(2);
    EXPECT_EQ(door.stayCount, 2);
    first.transform().setPosition({5.0f, 0.0f, 0.0f});
    stepFrames(2);
    EXPECT_TRUE(door.isOpened);
    second.transform().setPosition({-5.0f, 0.0f, 0.0f});
    stepFrames(2);
    EXPECT_FALSE(door.isOpened);
    EXPECT_EQ(door.stayCount, 0);
}

TEST_F(SmallBehavioursTest, AMoverWithoutAxesOrWithItsStartDelayRunningStandsStill) {
    // Targets alone do nothing: no axis is switched on here, so both x values are ignored.
    Mover& still = makeMover([](Mover& m) {
        m.tagetX = 5.0f;
        m.targetX_2 = -5.0f;
    });
    Mover& delayed = makeMover([](Mover& m) {
        m.LeftAndRight = true;
        m.targetX_2 = 3.0f;
        m.startDelay = 0.5f;
    });
    // 25 frames are 0.42 s, inside the 0.5 s start delay; the later 10 bring it to 0.58 s, when
    // the second mover has set off.
    stepFrames(25);
    expectNearPosition(still, {1.0f, 2.0f, 3.0f});
    expectNearPosition(delayed, {1.0f, 2.0f, 3.0f});
    stepFrames(10);
    EXPECT_GT(delayed.transform().localPosition().x, 1.0f);
}

TEST_F(SmallBehavioursTest, AMoverGoesToItsSecondTargetFirstWaitsAndComesBack) {
    Mover& mover = makeMover([](Mover& m) {
        m.UpAndDown = true;
        m.tagetY = 2.0f;
        m.tagetY_2 = 1.0f;
        m.pushSpeed = 2.0f;
        m.unPushSpeed = 1.0f;
        m.waitTime = 0.5f;
    });
    expectNearPosition(mover, {1.0f, 2.0f, 3.0f});
    // Only the vertical axis is switched on, so both targets take x and z from the start position
    // 1, 2, 3.
    EXPECT_EQ(mover.targetPos, glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(mover.targetPos_2, glm::vec3(1.0f, 1.0f, 3.0f));
    // The mover starts on its first target, so the opening leg runs to the second one and uses
    // unPushSpeed.
    stepFrames(30); // half a unit at 1 unit per second
    EXPECT_NEAR(mover.transform().localPosition().y, 1.5f, 0.02f);
    // 61 frames in all cover the full unit; the extra frame absorbs rounding in the summed frame
    // times.
    stepFrames(31);
    EXPECT_NEAR(mover.transform().localPosition().y, 1.0f, 1e-5f);
    EXPECT_FALSE(mover.IsPushing);
    // The wait of 0.5 s is 30 frames, and IsPushing flips only when it is over, not on arrival.
    stepFrames(31); // the wait
    EXPECT_TRUE(mover.IsPushing);
    stepFrames(31); // back up at 2 units per second
    EXPECT_NEAR(mover.transform().localPosition().y, 2.0f, 1e-5f);
}

TEST_F(SmallBehavioursTest, AMoverWhoseTargetsCoincideOnlyAlternatesItsWaits) {
    Mover& mover = makeMover([](Mover& m) {
        m.Forward = true;
        // Both targets equal the start's own z of 3, so each leg has zero length and must end
        // without dividing by its distance or moving the object.
        m.tagetZ = 3.0f;
        m.tagetZ_2 = 3.0f;
        m.waitTime = 0.25f;
    });
    std::vector<bool> phases;
    for (int i = 0; i < 60; ++i) {
        stepFrames(1);
        // A value is stored only when it differs from the last one, so the vector holds one entry
        // per phase. A 0.25 s wait is 15 frames, which leaves room for about four phases in 60.
        if (phases.empty() || phases.back() != mover.IsPushing) phases.push_back(mover.IsPushing);
        expectNearPosition(mover, {1.0f, 2.0f, 3.0f});
    }
    EXPECT_GE(phases.size(), 4u);
}

TEST_F(SmallBehavioursTest, RotateTurnsByItsAnglesPerSecond) {
    Rotate& rotate = spawn<Rotate>();
    rotate.eulerAngles = {0.0f, 45.0f, 0.0f};
    rotate.speed = 2.0f;
    stepFrames(30);
    // 45 degrees times speed 2 for half a second gives 45.
    EXPECT_NEAR(rotate.transform().localEulerAngles().y, 45.0f, 0.1f);
}

TEST_F(SmallBehavioursTest, APulseSwingsBetweenItsSmallAndBigScale) {
    GameObject& go = world().createObject("Arrow");
    go.transform().setLocalScale(glm::vec3(2.0f));
    BiggerAndSmaller& pulse = go.addComponent<BiggerAndSmaller>();
    // The limits are already there before any frame has run, taken from the scale the object had
    // when the component was added. Setting the scale later would therefore not move them.
    EXPECT_NEAR(pulse.bigScale.x, 2.1f, 1e-5f);
    EXPECT_NEAR(pulse.smallScale.x, 1.9f, 1e-5f);
    // Both start values lie outside the pulse's range, so the first sample replaces them.
    float lowest = 10.0f;
    float highest = 0.0f;
    for (int i = 0; i < 120; ++i) {
        stepFrames(1);
        lowest = std::min(lowest, go.transform().localScale().x);
        highest = std::max(highest, go.transform().localScale().x);
        if (i == 29) {
            EXPECT_NEAR(go.transform().localScale().x, 2.1f, 0.01f) << "half a second grows";
        }
    }
    // The tight tolerance means the pulse really reaches both limits instead of turning back short
    // of them.
    EXPECT_NEAR(lowest, 1.9f, 1e-4f);
    EXPECT_NEAR(highest, 2.1f, 1e-4f);
}

TEST_F(SmallBehavioursTest, AScrollingTextureAdvancesItsOffsetEveryFrame) {
    GameObject& belt = world().createObject("Belt");
    platform::MeshRenderer& renderer = belt.addComponent<platform::MeshRenderer>();
    ScrollingTexture& scrolling = belt.addComponent<ScrollingTexture>();
    scrolling.materialIndex = 1;
    scrolling.uvAnimationRate = {0.5f, -1.0f};
    // One second, so the offset equals the rate on both axes.
    stepFrames(60);
    EXPECT_NEAR(scrolling.uvOffset.x, 0.5f, 1e-4f);
    EXPECT_NEAR(scrolling.uvOffset.y, -1.0f, 1e-4f);
    EXPECT_NEAR(renderer.GetTextureOffset(1).x, 0.5f, 1e-4f);
    // A switched-off renderer keeps the offset it had.
    renderer.setEnabled(false);
    // Another half second would have carried x from 0.5 to 0.75 had the renderer still been
    // written to.
    stepFrames(30);
    EXPECT_NEAR(renderer.GetTextureOffset(1).x, 0.5f, 1e-4f);
}

TEST_F(SmallBehavioursTest, RandomPlacingDrawsTwoDecimalScalesAndWholeDegreeYaws) {
    // 0.125 is exact in binary and gives a true tie at 12.5 hundredths, which goes to the even 12;
    // rounding half up would give 0.13. The next value, 13.5 hundredths, ends at 14.
    EXPECT_FLOAT_EQ(RandomPlacing::roundToHundredths(0.125), 0.12f);
    EXPECT_FLOAT_EQ(RandomPlacing::roundToHundredths(0.135), 0.14f);
    EXPECT_FLOAT_EQ(RandomPlacing::roundToHundredths(1.0049), 1.0f);

    RandomPlacing& placing = spawn<RandomPlacing>("Rock");
    std::set<int> yaws;
    for (int i = 0; i < 50; ++i) {
        placing.OnValidate();
        const glm::vec3 s = placing.transform().localScale();
        EXPECT_GE(s.x, 0.8f);
        EXPECT_LE(s.x, 1.2f);
        // One factor is drawn for all three axes, so a rock changes size but keeps its shape.
        EXPECT_EQ(s.x, s.y);
        EXPECT_EQ(s.x, s.z);
        EXPECT_NEAR(s.x * 100.0f, std::round(s.x * 100.0f), 1e-3f);
        const RandomPlacing::Placement p = RandomPlacing::draw(world().random(), 0.8f, 1.2f);
        EXPECT_GE(p.yawDegrees, 0);
        EXPECT_LT(p.yawDegrees, 360);
        yaws.insert(p.yawDegrees);
    }
    // 50 even draws from 360 degrees give about 47 different values, so 30 leaves wide room for
    // chance while still catching a stuck or narrow range.
    EXPECT_GT(yaws.size(), 30u);
}

} // namespace
