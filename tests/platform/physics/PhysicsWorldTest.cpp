#include "platform/detail/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <string>
#include <vector>

using bw::platform::detail::PhysicsWorld;
using bw::platform::detail::ShapeType;
using Kind = PhysicsWorld::TriggerEventKind;

namespace {

constexpr float dt = 0.02f;
const glm::quat identity{1.0f, 0.0f, 0.0f, 0.0f};

PhysicsWorld::ColliderDesc boxCollider(glm::vec3 half, glm::vec3 at, bool trigger, PhysicsWorld::BodyId body = {}) {
    PhysicsWorld::ColliderDesc d;
    d.shape.type = ShapeType::Box;
    d.shape.halfExtents = half;
    d.position = at;
    d.isTrigger = trigger;
    d.body = body;
    return d;
}

PhysicsWorld::ColliderDesc sphereCollider(float r, glm::vec3 at, bool trigger, PhysicsWorld::BodyId body = {}) {
    PhysicsWorld::ColliderDesc d;
    d.shape.type = ShapeType::Sphere;
    d.shape.radius = r;
    d.position = at;
    d.isTrigger = trigger;
    d.body = body;
    return d;
}

PhysicsWorld::BodyId addBody(PhysicsWorld& w, glm::vec3 at, bool kinematic, bool gravity = true) {
    PhysicsWorld::BodyDesc d;
    d.position = at;
    d.isKinematic = kinematic;
    d.useGravity = gravity;
    d.linearDamping = 0.0f;
    return w.addBody(d);
}

// A floor whose top is at y = 0.
PhysicsWorld::ColliderId addFloor(PhysicsWorld& w) {
    return w.addCollider(boxCollider({20, 0.5f, 20}, {0, -0.5f, 0}, false));
}

std::string kindName(Kind k) {
    return k == Kind::Enter ? "Enter" : k == Kind::Stay ? "Stay" : "Exit";
}

// The events of the last step as text, e.g. "Enter 0-2 Stay 0-2".
std::string eventsText(const PhysicsWorld& w) {
    std::string s;
    for (const PhysicsWorld::TriggerEvent& e : w.triggerEvents()) {
        if (!s.empty()) s += ' ';
        s += kindName(e.kind) + ' ' + std::to_string(e.trigger.index) + '-' + std::to_string(e.other.index);
    }
    return s;
}

std::vector<Kind> kindsFor(const PhysicsWorld& w, PhysicsWorld::ColliderId trigger, PhysicsWorld::ColliderId other) {
    std::vector<Kind> kinds;
    for (const PhysicsWorld::TriggerEvent& e : w.triggerEvents()) {
        if (e.trigger == trigger && e.other == other) kinds.push_back(e.kind);
    }
    return kinds;
}

} // namespace

// A sphere of radius 0.5 crosses a box volume spanning x in [-1, 1], 0.25 per step from x = -3.1: its
// position after step k is -3.1 + 0.25 k, so it touches the volume from step 7 (x = -1.35) through step 18
// (x = 1.4) and is clear of it at step 19 (x = 1.65).
TEST(PhysicsWorld, BodyWalkingThroughVolumeEntersStaysAndExitsOnExactSteps) {
    enum class Drive { KinematicPose, DynamicVelocity };
    for (Drive drive : {Drive::KinematicPose, Drive::DynamicVelocity}) {
        SCOPED_TRACE(drive == Drive::KinematicPose ? "kinematic body moved by pose" : "dynamic body with velocity");
        PhysicsWorld w;
        const auto volume = w.addCollider(boxCollider({1, 1, 1}, {0, 0, 0}, true));
        const glm::vec3 start{-3.1f, 0, 0};
        const auto body = addBody(w, start, drive == Drive::KinematicPose, false);
        const auto walker = w.addCollider(sphereCollider(0.5f, start, false, body));
        if (drive == Drive::DynamicVelocity) w.setLinearVelocity(body, {12.5f, 0, 0});
        for (int k = 1; k <= 22; ++k) {
            SCOPED_TRACE("step " + std::to_string(k));
            if (drive == Drive::KinematicPose) w.setBodyPose(body, start + glm::vec3(0.25f * float(k), 0, 0), identity);
            w.step(dt);
            std::vector<Kind> expected;
            if (k == 7) expected = {Kind::Enter, Kind::Stay};
            if (k > 7 && k <= 18) expected = {Kind::Stay};
            if (k == 19) expected = {Kind::Exit};
            EXPECT_EQ(kindsFor(w, volume, walker), expected);
            EXPECT_EQ(w.triggerEvents().size(), expected.size());
        }
        EXPECT_NEAR(w.bodyPosition(body).x, -3.1f + 0.25f * 22, 1e-4f);
    }
}

// An outer volume (x in [-3, 3]) holds an inner one (x in [-1, 1]) and a solid block; only the walker's
// pairs report, outer before inner (ids in creation order), Enter before Stay.
TEST(PhysicsWorld, NestedVolumesReportOnlyPairsWithTheWalker) {
    PhysicsWorld w;
    const auto outer = w.addCollider(boxCollider({3, 1, 3}, {0, 0, 0}, true));
    const auto inner = w.addCollider(boxCollider({1, 1, 1}, {0, 0, 0}, true));
    w.addCollider(boxCollider({0.5f, 0.5f, 0.5f}, {0, 0, 2}, false)); // static block inside the outer volume
    const glm::vec3 start{-5.1f, 0, 0};
    const auto body = addBody(w, start, true);
    const auto walker = w.addCollider(sphereCollider(0.5f, start, false, body));
    ASSERT_LT(outer.index, inner.index);
    const std::string o = std::to_string(outer.index) + '-' + std::to_string(walker.index);
    const std::string i = std::to_string(inner.index) + '-' + std::to_string(walker.index);
    // Outer: touching for -5.1 + 0.25 k in [-3.5, 3.5], steps 7..34; inner for [-1.5, 1.5], steps 15..26.
    for (int k = 1; k <= 36; ++k) {
        SCOPED_TRACE("step " + std::to_string(k));
        w.setBodyPose(body, start + glm::vec3(0.25f * float(k), 0, 0), identity);
        w.step(dt);
        std::string expected;
        auto add = [&](const std::string& kinds, const std::string& pair) {
            std::string text;
            for (std::size_t p = 0; p < kinds.size(); ++p) {
                const std::string name = kinds[p] == 'E' ? "Enter" : kinds[p] == 'S' ? "Stay" : "Exit";
                text += (text.empty() ? "" : " ") + name + ' ' + pair;
            }
            if (!text.empty()) expected += (expected.empty() ? "" : " ") + text;
        };
        add(k == 7 ? "ES" : k > 7 && k <= 34 ? "S" : k == 35 ? "X" : "", o);
        add(k == 15 ? "ES" : k > 15 && k <= 26 ? "S" : k == 27 ? "X" : "", i);
        EXPECT_EQ(eventsText(w), expected);
    }
}

// Whether an overlapping pair reports depends on the trigger flags and on whether either side has a body.
TEST(PhysicsWorld, PairReportsWhenOneSideIsATriggerAndOneHasABody) {
    enum class Holder { Static, Kinematic, Dynamic };
    struct Side {
        Holder holder;
        bool trigger;
    };
    struct Case {
        const char* what;
        Side a, b;
        bool reports;
    };
    const Case cases[] = {
        {"static volume, static solid", {Holder::Static, true}, {Holder::Static, false}, false},
        {"static volume, static volume", {Holder::Static, true}, {Holder::Static, true}, false},
        {"static volume, kinematic solid", {Holder::Static, true}, {Holder::Kinematic, false}, true},
        {"static volume, dynamic solid", {Holder::Static, true}, {Holder::Dynamic, false}, true},
        {"kinematic volume, static solid", {Holder::Kinematic, true}, {Holder::Static, false}, true},
        {"kinematic volume, kinematic volume", {Holder::Kinematic, true}, {Holder::Kinematic, true}, true},
        {"static volume, kinematic volume", {Holder::Static, true}, {Holder::Kinematic, true}, true},
        {"dynamic solid, static solid", {Holder::Dynamic, false}, {Holder::Static, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsWorld w;
        auto make = [&](const Side& s, glm::vec3 at) {
            PhysicsWorld::BodyId body;
            if (s.holder != Holder::Static) body = addBody(w, at, s.holder == Holder::Kinematic, false);
            return w.addCollider(sphereCollider(1.0f, at, s.trigger, body));
        };
        const auto a = make(c.a, {0, 0, 0});
        const auto b = make(c.b, {1.5f, 0, 0});
        w.step(dt);
        if (!c.reports) {
            EXPECT_EQ(eventsText(w), "");
            continue;
        }
        // One pair, trigger side first; with two triggers the lower id is the trigger.
        const auto trigger = c.a.trigger ? a : b;
        const auto other = c.a.trigger ? b : a;
        EXPECT_EQ(kindsFor(w, trigger, other), (std::vector<Kind>{Kind::Enter, Kind::Stay}));
        EXPECT_EQ(w.triggerEvents().size(), 2u);
        w.step(dt);
        EXPECT_EQ(kindsFor(w, trigger, other), (std::vector<Kind>{Kind::Stay}));
    }

    // Colliders sharing a body never report against each other.
    PhysicsWorld w;
    const auto body = addBody(w, {0, 0, 0}, false, false);
    w.addCollider(sphereCollider(1.0f, {0, 0, 0}, true, body));
    w.addCollider(sphereCollider(1.0f, {0.5f, 0, 0}, false, body));
    w.step(dt);
    EXPECT_EQ(eventsText(w), "");
}

// A body rests inside a volume; switching either side off reports Exit on the next step, and switching it
// back on reports Enter again.
TEST(PhysicsWorld, SwitchingAColliderOffReportsExitAndBackOnReportsEnter) {
    enum class Off { DisableVolume, DisableWalker, ScaleVolumeToZero, ScaleWalkerToZero, RemoveVolume, RemoveBody };
    struct Case {
        const char* what;
        Off off;
    };
    const Case cases[] = {
        {"volume disabled", Off::DisableVolume},        {"walker disabled", Off::DisableWalker},
        {"volume scaled to 0", Off::ScaleVolumeToZero}, {"walker scaled to 0", Off::ScaleWalkerToZero},
        {"volume removed", Off::RemoveVolume},          {"body removed", Off::RemoveBody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsWorld w;
        auto volumeDesc = boxCollider({1, 1, 1}, {0, 0, 0}, true);
        volumeDesc.user = 11;
        const auto volume = w.addCollider(volumeDesc);
        const auto body = addBody(w, {0, 0, 0}, true);
        auto walkerDesc = sphereCollider(0.5f, {0, 0, 0}, false, body);
        walkerDesc.user = 22;
        const auto walker = w.addCollider(walkerDesc);
        w.step(dt);
        w.step(dt);
        ASSERT_EQ(kindsFor(w, volume, walker), std::vector<Kind>{Kind::Stay});

        switch (c.off) {
        case Off::DisableVolume:
            w.setColliderEnabled(volume, false);
            break;
        case Off::DisableWalker:
            w.setColliderEnabled(walker, false);
            break;
        case Off::ScaleVolumeToZero:
            w.setColliderScale(volume, {0, 0, 0});
            break;
        case Off::ScaleWalkerToZero:
            w.setColliderScale(walker, {1, 0, 1});
            break;
        case Off::RemoveVolume:
            w.removeCollider(volume);
            break;
        case Off::RemoveBody:
            w.removeBody(body);
            break; // the walker stays behind as a static collider
        }
        w.step(dt);
        ASSERT_EQ(w.triggerEvents().size(), 1u);
        const PhysicsWorld::TriggerEvent& exit = w.triggerEvents()[0];
        EXPECT_EQ(exit.kind, Kind::Exit);
        EXPECT_EQ(exit.trigger, volume);
        EXPECT_EQ(exit.other, walker);
        EXPECT_EQ(exit.triggerUser, 11u);
        EXPECT_EQ(exit.otherUser, 22u);
        w.step(dt);
        EXPECT_EQ(eventsText(w), "");

        bool canReturn = true;
        switch (c.off) {
        case Off::DisableVolume:
            w.setColliderEnabled(volume, true);
            break;
        case Off::DisableWalker:
            w.setColliderEnabled(walker, true);
            break;
        case Off::ScaleVolumeToZero:
            w.setColliderScale(volume, {0.1f, 0.1f, 0.1f});
            break; // popping in
        case Off::ScaleWalkerToZero:
            w.setColliderScale(walker, {1, 1, 1});
            break;
        case Off::RemoveVolume:
            canReturn = false;
            break;
        case Off::RemoveBody:
            canReturn = false;
            break;
        }
        if (!canReturn) continue;
        w.step(dt);
        EXPECT_EQ(kindsFor(w, volume, walker), (std::vector<Kind>{Kind::Enter, Kind::Stay}));
    }
}

TEST(PhysicsWorld, KinematicBodyHoldsStillAndDynamicBodyFallsToTheFloor) {
    PhysicsWorld w;
    addFloor(w);
    const auto volume = w.addCollider(boxCollider({1, 1, 1}, {5, 3, 0}, true));
    const auto held = addBody(w, {0, 3, 0}, true);
    w.addCollider(sphereCollider(0.5f, {0, 3, 0}, false, held));

    // Kinematic: no gravity, and velocity changes do nothing.
    for (int k = 0; k < 50; ++k) {
        w.addVelocityChange(held, {0, 5, 0});
        w.step(dt);
    }
    EXPECT_EQ(w.bodyPosition(held), glm::vec3(0, 3, 0));

    const auto faller = addBody(w, {5, 3, 0}, false);
    const auto fallerShape = w.addCollider(sphereCollider(0.5f, {5, 3, 0}, false, faller));

    // Dynamic, 10 steps of free fall, then kinematic: it stops where it is and ignores velocity changes.
    for (int k = 0; k < 10; ++k) w.step(dt);
    const glm::vec3 caught = w.bodyPosition(faller);
    EXPECT_LT(caught.y, 3.0f - 0.15f); // about g t^2 / 2 = 0.2 m after 0.2 s
    w.setKinematic(faller, true);
    for (int k = 0; k < 25; ++k) {
        w.addVelocityChange(faller, {0, -5, 0});
        w.step(dt);
        // Still inside the volume and still reported: a kinematic body keeps its trigger pairs.
        EXPECT_EQ(kindsFor(w, volume, fallerShape), std::vector<Kind>{Kind::Stay});
    }
    EXPECT_EQ(w.bodyPosition(faller), caught);
    EXPECT_EQ(w.linearVelocity(faller), glm::vec3(0.0f));

    // Dynamic again: gravity is back; it falls and comes to rest on the floor top (y = 0) at its radius.
    w.setKinematic(faller, false);
    for (int k = 0; k < 150; ++k) w.step(dt);
    EXPECT_NEAR(w.bodyPosition(faller).y, 0.5f, 0.02f);
    EXPECT_NEAR(glm::length(w.linearVelocity(faller)), 0.0f, 0.05f);
    EXPECT_NEAR(w.bodyPosition(faller).x, 5.0f, 1e-3f);
}

// v' = (v + dv) / (1 + c dt) settles where v = (v + dv) / (1 + c dt), that is v = dv / (c dt).
TEST(PhysicsWorld, ConstantVelocityChangeAgainstDampingReachesTerminalSpeed) {
    struct Case {
        float drag, dv, firstStep, terminal;
    };
    const Case cases[] = {
        {5.0f, 0.2f, 0.2f / 1.1f, 0.2f / (5.0f * 0.02f)},   // 0.1818.., 2
        {1.0f, 0.1f, 0.1f / 1.02f, 0.1f / (1.0f * 0.02f)},  // 0.0980.., 5
        {10.0f, 0.3f, 0.3f / 1.2f, 0.3f / (10.0f * 0.02f)}, // 0.25, 1.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("drag " + std::to_string(c.drag));
        PhysicsWorld w;
        PhysicsWorld::BodyDesc d;
        d.linearDamping = c.drag;
        d.useGravity = false;
        const auto body = w.addBody(d);
        w.addCollider(sphereCollider(0.5f, {0, 0, 0}, false, body));
        w.addVelocityChange(body, {c.dv, 0, 0});
        w.step(dt);
        EXPECT_NEAR(w.linearVelocity(body).x, c.firstStep, 1e-4f);
        for (int k = 1; k < 1500; ++k) {
            w.addVelocityChange(body, {c.dv, 0, 0});
            w.step(dt);
        }
        EXPECT_NEAR(w.linearVelocity(body).x, c.terminal, c.terminal * 1e-3f);
    }
}

// The collider's object sits 1 unit in front of a body at (10, 0, 0) turned 90 degrees about y; the box
// has half extents (1, 0.5, 2) and a local centre offset (0, 0, 1).
TEST(PhysicsWorld, ClosestPointFollowsTheBodyAndTheColliderPose) {
    PhysicsWorld w;
    const glm::quat yaw90 = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    PhysicsWorld::BodyDesc bd;
    bd.position = {10, 0, 0};
    bd.rotation = yaw90;
    bd.isKinematic = true;
    const auto body = w.addBody(bd);
    // Object at body + yaw90 * (0, 0, 1) = (11, 0, 0); centre at object + yaw90 * (0, 0, 1) = (12, 0, 0).
    auto cd = boxCollider({1, 0.5f, 2}, {11, 0, 0}, true, body);
    cd.rotation = yaw90;
    cd.shape.center = {0, 0, 1};
    const auto box = w.addCollider(cd);
    // Turned 90 degrees the box spans x in [10, 14], y in [-0.5, 0.5], z in [-1, 1].
    EXPECT_NEAR(glm::distance(w.closestPoint(box, {20, 0, 0}), glm::vec3(14, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(w.closestPoint(box, {0, 2, -3}), glm::vec3(10, 0.5f, -1)), 0.0f, 1e-5f);
    EXPECT_EQ(w.closestPoint(box, {12.5f, 0.1f, 0.5f}), glm::vec3(12.5f, 0.1f, 0.5f));

    // Moving the body to the origin unturned moves the box with it: centre (0, 0, 2), x in [-1, 1], z in [0, 4].
    w.setBodyPose(body, {0, 0, 0}, identity);
    EXPECT_NEAR(glm::distance(w.closestPoint(box, {0, 0, 10}), glm::vec3(0, 0, 4)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(w.closestPoint(box, {-5, 0, 1}), glm::vec3(-1, 0, 1)), 0.0f, 1e-5f);

    // Without its body the collider stays where it was, now static.
    w.removeBody(body);
    EXPECT_FALSE(w.colliderBody(box).valid());
    EXPECT_NEAR(glm::distance(w.closestPoint(box, {0, 0, 10}), glm::vec3(0, 0, 4)), 0.0f, 1e-5f);
}

// A sphere sliding at 5 m/s (no gravity) passes through a volume untouched and stops at a wall whose face
// is at x = 2.5.
TEST(PhysicsWorld, SolidBodyPassesThroughVolumesAndStopsAtAWall) {
    PhysicsWorld w;
    const auto volume = w.addCollider(boxCollider({0.4f, 1, 1}, {1.2f, 0, 0}, true));
    w.addCollider(boxCollider({0.5f, 2, 2}, {3, 0, 0}, false));
    const auto body = addBody(w, {0, 0, 0}, false, false);
    const auto ball = w.addCollider(sphereCollider(0.5f, {0, 0, 0}, false, body));
    w.setLinearVelocity(body, {5, 0, 0});
    bool entered = false;
    for (int k = 1; k <= 15; ++k) {
        w.step(dt);
        const std::vector<Kind> kinds = kindsFor(w, volume, ball);
        entered = entered || (!kinds.empty() && kinds.front() == Kind::Enter);
    }
    EXPECT_TRUE(entered);
    EXPECT_FLOAT_EQ(w.linearVelocity(body).x, 5.0f); // the volume did not push
    EXPECT_NEAR(w.bodyPosition(body).x, 1.5f, 1e-4f);
    for (int k = 0; k < 60; ++k) w.step(dt);
    EXPECT_NEAR(w.bodyPosition(body).x, 2.0f, 0.05f);
    EXPECT_NEAR(w.linearVelocity(body).x, 0.0f, 0.05f);

    // A kinematic paddle moved into a resting body pushes it along.
    const auto paddle = addBody(w, {-1, 0, 3}, true);
    w.addCollider(boxCollider({0.5f, 1, 1}, {-1, 0, 3}, false, paddle));
    const auto pushed = addBody(w, {1, 0, 3}, false, false);
    w.addCollider(sphereCollider(0.5f, {1, 0, 3}, false, pushed));
    for (int k = 1; k <= 50; ++k) {
        w.setBodyPose(paddle, {-1.0f + 0.04f * float(k), 0, 3}, identity);
        w.step(dt);
    }
    // The paddle's front face reached x = 1.5; the ball is ahead of it.
    EXPECT_GT(w.bodyPosition(pushed).x, 1.9f);
}

// A body asleep inside a volume keeps reporting Stay; taking its support away wakes it.
TEST(PhysicsWorld, SleepingBodyKeepsStayingAndWakesWhenItsSupportGoes) {
    PhysicsWorld w;
    const auto floor = addFloor(w);
    const auto volume = w.addCollider(boxCollider({1, 1, 1}, {0, 0.5f, 0}, true));
    const auto body = addBody(w, {0, 0.5f, 0}, false);
    const auto ball = w.addCollider(sphereCollider(0.5f, {0, 0.5f, 0}, false, body));
    for (int k = 0; k < 200 && !w.isSleeping(body); ++k) w.step(dt);
    ASSERT_TRUE(w.isSleeping(body));
    for (int k = 0; k < 5; ++k) {
        w.step(dt);
        EXPECT_EQ(kindsFor(w, volume, ball), std::vector<Kind>{Kind::Stay});
    }

    // The floor drops by 2 m: the body wakes and falls onto it.
    w.setColliderPose(floor, {0, -2.5f, 0}, identity);
    for (int k = 0; k < 100; ++k) w.step(dt);
    EXPECT_NEAR(w.bodyPosition(body).y, -1.5f, 0.02f);
    EXPECT_TRUE(kindsFor(w, volume, ball).empty());

    // The floor goes away altogether: it falls on.
    for (int k = 0; k < 200 && !w.isSleeping(body); ++k) w.step(dt);
    ASSERT_TRUE(w.isSleeping(body));
    w.setColliderEnabled(floor, false);
    for (int k = 0; k < 10; ++k) w.step(dt);
    EXPECT_LT(w.bodyPosition(body).y, -1.6f);
}

// Bodies made of offset, rotated or several colliders come to rest on the floor (top at y = 0) where their
// shapes say, and stay level: the centre of mass and the pose of the body's object are kept apart.
TEST(PhysicsWorld, BodiesOfOffsetRotatedOrSeveralCollidersRestWhereTheirShapesSay) {
    const glm::quat yaw90 = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    struct Case {
        const char* what;
        std::vector<PhysicsWorld::ColliderDesc> parts; // relative to a body object at (0, 3, 0)
        float restingY;                                // the body object's height at rest
    };
    auto box = [](glm::vec3 half, glm::vec3 at, glm::vec3 center = glm::vec3(0), glm::quat rot = identity) {
        auto d = boxCollider(half, at, false);
        d.shape.center = center;
        d.rotation = rot;
        return d;
    };
    const Case cases[] = {
        {"two boxes side by side", {box({0.5f, 0.5f, 0.5f}, {-1, 3, 0}), box({0.5f, 0.5f, 0.5f}, {1, 3, 0})}, 0.5f},
        // The shape sits 1 above its object: its bottom is at object y + 0.5.
        {"one box with a centre offset", {box({0.5f, 0.5f, 0.5f}, {0, 3, 0}, {0, 1, 0})}, -0.5f},
        {"a long box turned on its object", {box({1, 0.25f, 0.25f}, {0, 3, 0}, glm::vec3(0), yaw90)}, 0.25f},
        // A plank of two boxes, one raised: the body rests on the lower one.
        {"a box and a raised box", {box({1, 0.2f, 1}, {0, 3, 0}), box({0.2f, 0.2f, 0.2f}, {0, 3.6f, 0})}, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsWorld w;
        addFloor(w);
        const auto body = addBody(w, {0, 3, 0}, false);
        for (auto part : c.parts) {
            part.body = body;
            w.addCollider(part);
        }
        for (int k = 0; k < 200; ++k) w.step(dt);
        EXPECT_NEAR(w.bodyPosition(body).y, c.restingY, 0.02f);
        EXPECT_NEAR(w.bodyPosition(body).x, 0.0f, 0.01f);
        EXPECT_NEAR(std::abs(w.bodyRotation(body).w), 1.0f, 1e-3f); // still level, not tipped or spun
    }
}

// The character move: a kinematic capsule under script gravity lands on the floor and stays on it, walks
// exactly the distance its velocity says, slides along a wall it runs into diagonally, and walks through
// dynamic bodies and volumes as if they were not there.
TEST(PhysicsWorld, CharacterMoveStandsOnTheFloorAndSlidesAlongWalls) {
    PhysicsWorld w;
    addFloor(w);
    w.addCollider(boxCollider({0.5f, 2, 10}, {6.5f, 2, 0}, false)); // a wall whose face is at x = 6
    w.addCollider(boxCollider({1, 1, 1}, {2, 1, 0}, true));
    const auto rock = addBody(w, {3, 0.5f, 0}, false);
    w.addCollider(sphereCollider(0.5f, {3, 0.5f, 0}, false, rock));
    const auto walker = addBody(w, {0, 1.0f, 0}, true);
    PhysicsWorld::ColliderDesc capsule;
    capsule.shape.type = ShapeType::Capsule;
    capsule.shape.radius = 0.4f;
    capsule.shape.height = 1.8f;
    capsule.position = {0, 1.0f, 0};
    capsule.body = walker;
    w.addCollider(capsule);

    auto move = [&](glm::vec3& v) {
        v.y -= 9.8f * dt;
        const PhysicsWorld::SlideResult r = w.moveAndSlide(walker, v, dt, {0, 1, 0});
        v = r.velocity;
        w.step(dt);
        return r;
    };
    // Falls 0.1 m onto the floor, then stands with its bottom on the floor top.
    glm::vec3 v{0.0f};
    PhysicsWorld::SlideResult r;
    for (int k = 0; k < 20; ++k) r = move(v);
    EXPECT_TRUE(r.onFloor);
    EXPECT_NEAR(w.bodyPosition(walker).y, 0.9f, 1e-3f);
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);

    // Walks +x at 2.5 m/s through the volume and the ball: 0.05 m a step, nothing in the way.
    for (int k = 0; k < 50; ++k) {
        v.x = 2.5f;
        r = move(v);
        EXPECT_TRUE(r.onFloor);
        EXPECT_NEAR(r.velocity.x, 2.5f, 1e-4f);
    }
    EXPECT_NEAR(w.bodyPosition(walker).x, 2.5f, 1e-3f);

    // Diagonally into the wall: stopped at its face (radius 0.4 before x = 6), sliding on in z.
    for (int k = 0; k < 100; ++k) {
        v.x = 2.0f;
        v.z = 2.0f;
        r = move(v);
    }
    EXPECT_NEAR(w.bodyPosition(walker).x, 5.6f, 0.01f);
    EXPECT_NEAR(w.bodyPosition(walker).z, 4.0f, 1e-3f);
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
    EXPECT_NEAR(v.z, 2.0f, 1e-4f);
    EXPECT_TRUE(r.onFloor);

    // A dynamic body is not moved by it.
    const glm::vec3 before = w.bodyPosition(rock);
    EXPECT_EQ(w.moveAndSlide(rock, {5, 0, 0}, dt, {0, 1, 0}).position, before);
}

// The same landing for shapes met in closed form (a sphere on a box) and through Bullet's contact test (a
// box body, a capsule on a sphere's top): each comes to rest touching, on the floor, with the fall gone.
TEST(PhysicsWorld, CharacterMoveLandsEveryShapePair) {
    struct Case {
        const char* name;
        ShapeType body;
        bool ballFloor; // the support is a big static sphere instead of the box floor
        float restY;    // centre height at rest
    };
    const Case cases[] = {
        {"sphere on box", ShapeType::Sphere, false, 0.5f},
        {"box on box", ShapeType::Box, false, 0.5f},
        {"capsule on sphere", ShapeType::Capsule, true, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        if (c.ballFloor)
            w.addCollider(sphereCollider(10.0f, {0, -10.0f, 0}, false));
        else
            addFloor(w);
        const auto body = addBody(w, {0, c.restY + 0.2f, 0}, true);
        PhysicsWorld::ColliderDesc d;
        d.shape.type = c.body;
        d.shape.halfExtents = glm::vec3(0.5f);
        d.shape.radius = c.body == ShapeType::Capsule ? 0.4f : 0.5f;
        d.shape.height = 1.8f;
        d.position = {0, c.restY + 0.2f, 0};
        d.body = body;
        w.addCollider(d);
        glm::vec3 v{0.0f};
        PhysicsWorld::SlideResult r;
        for (int k = 0; k < 40; ++k) {
            v.y -= 9.8f * dt;
            r = w.moveAndSlide(body, v, dt, {0, 1, 0});
            v = r.velocity;
            w.step(dt);
        }
        EXPECT_TRUE(r.onFloor);
        EXPECT_NEAR(w.bodyPosition(body).y, c.restY, 0.01f);
        EXPECT_NEAR(v.y, 0.0f, 1e-3f);
    }
}

// Statics moved by their objects (items carried along, a door sliding) are met where they are now, by the
// bodies' colliders, a trigger on a body and a character move alike, while the other statics stay put.
TEST(PhysicsWorld, MovedStaticsAreMetWhereTheyAreNow) {
    PhysicsWorld w;
    addFloor(w);
    const auto volume = w.addCollider(boxCollider({0.5f, 0.5f, 0.5f}, {5, 0.5f, 0}, true));
    const auto block = w.addCollider(boxCollider({0.5f, 0.5f, 0.5f}, {-5, 0.5f, 5}, false));
    const auto resting = addBody(w, {0, 0.5f, 0}, true);
    const auto ball = w.addCollider(sphereCollider(0.4f, {0, 0.5f, 0}, false, resting));
    const auto sensorBody = addBody(w, {0, 0.5f, 5}, true);
    const auto sensor = w.addCollider(sphereCollider(0.4f, {0, 0.5f, 5}, true, sensorBody));
    w.step(dt);
    EXPECT_EQ(w.triggerEvents().size(), 0u);

    w.setColliderPose(volume, {0.3f, 0.5f, 0}, identity); // onto the resting ball
    w.setColliderPose(block, {0.5f, 0.5f, 5}, identity);  // into the sensor
    w.step(dt);
    EXPECT_EQ(kindsFor(w, volume, ball), (std::vector<Kind>{Kind::Enter, Kind::Stay}));
    EXPECT_EQ(kindsFor(w, sensor, block), (std::vector<Kind>{Kind::Enter, Kind::Stay}));
    w.step(dt);
    EXPECT_EQ(kindsFor(w, volume, ball), std::vector<Kind>{Kind::Stay});

    w.setColliderPose(volume, {5, 0.5f, 0}, identity);
    w.step(dt);
    EXPECT_EQ(kindsFor(w, volume, ball), std::vector<Kind>{Kind::Exit});
    EXPECT_EQ(kindsFor(w, sensor, block), std::vector<Kind>{Kind::Stay});

    // The block moved across the ball's way: a character move stops at its face (x = -0.5 minus 0.4).
    w.setColliderPose(block, {-1, 0.5f, 0}, identity);
    w.step(dt);
    EXPECT_EQ(kindsFor(w, sensor, block), std::vector<Kind>{Kind::Exit});
    for (int k = 0; k < 30; ++k) {
        w.moveAndSlide(resting, {-3, 0, 0}, dt, {0, 1, 0});
        w.step(dt);
    }
    EXPECT_NEAR(w.bodyPosition(resting).x, -0.1f, 0.01f);
}

// A body standing still keeps its pairs with the statics from step to step; a static coming, a change of
// its own shape and a collider made anew in a freed slot are each seen at once.
TEST(PhysicsWorld, AStillBodysPairsFollowChangesAroundItAndToItsOwnShape) {
    PhysicsWorld w;
    const auto a = w.addCollider(boxCollider({1, 1, 1}, {0, 0, 0}, true));
    const auto body = addBody(w, {0, 0, 0}, true, false);
    auto ball = w.addCollider(sphereCollider(0.5f, {0, 0, 0}, false, body));
    w.step(dt);
    EXPECT_EQ(kindsFor(w, a, ball), (std::vector<Kind>{Kind::Enter, Kind::Stay}));
    for (int k = 0; k < 3; ++k) {
        w.step(dt);
        EXPECT_EQ(kindsFor(w, a, ball), std::vector<Kind>{Kind::Stay});
    }

    // A second volume whose edge is 0.4 from the ball's centre: touched at radius 0.5, not at 0.3.
    const auto b = w.addCollider(boxCollider({1, 1, 1}, {1.4f, 0, 0}, true));
    w.step(dt);
    EXPECT_EQ(kindsFor(w, b, ball), (std::vector<Kind>{Kind::Enter, Kind::Stay}));
    EXPECT_EQ(kindsFor(w, a, ball), std::vector<Kind>{Kind::Stay});
    PhysicsWorld::ColliderShape smaller = sphereCollider(0.3f, {}, false).shape;
    w.setColliderShape(ball, smaller);
    w.step(dt);
    EXPECT_EQ(kindsFor(w, b, ball), std::vector<Kind>{Kind::Exit});
    EXPECT_EQ(kindsFor(w, a, ball), std::vector<Kind>{Kind::Stay});

    // The same shape in the same slot is another collider: its pairs are its own.
    w.removeCollider(ball);
    const auto again = w.addCollider(sphereCollider(0.3f, {0, 0, 0}, false, body));
    ASSERT_EQ(again.index, ball.index);
    w.step(dt);
    EXPECT_EQ(kindsFor(w, a, ball), std::vector<Kind>{Kind::Exit});
    EXPECT_EQ(kindsFor(w, a, again), (std::vector<Kind>{Kind::Enter, Kind::Stay}));
}
