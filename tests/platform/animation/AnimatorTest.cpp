#include "platform/Animator.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "platform/detail/AnimSystem.h"
#include "platform/detail/AnimatorGraph.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace bw::platform;
using bw::test::SceneFixture;

namespace {

// Counts the step events a walking clip sends to its object.
class StepCounter final : public Component {
public:
    int left = 0;
    int right = 0;
    void AddLeftStep() { ++left; }
    void AddRightStep() { ++right; }
};

BW_REGISTER_COMPONENT(StepCounter) {
    r.op("AddLeftStep", &StepCounter::AddLeftStep);
    r.op("AddRightStep", &StepCounter::AddRightStep);
}

// Walking swings the leg to 30 degrees forward and back in 1 s; holding raises the arm; the rest pose of the
// leg is a 10 degree turn the model was built with.
const char* walkerJson = R"({
    "parameters": {"Idle": "trigger", "Walking": "trigger", "Holding": "trigger", "WalkingSpeed": "float"},
    "states": [
        {"name": "Idle"},
        {"name": "Walking", "clip": "Walk"},
        {"name": "Holidng", "clip": "Hold"}
    ],
    "anyState": [{"to": "Idle", "trigger": "Idle"}, {"to": "Walking", "trigger": "Walking"},
                 {"to": "Holidng", "trigger": "Holding"}],
    "clips": {
        "Walk": {"wrap": "loop", "length": 1,
                 "tracks": [{"path": "Body/Leg", "property": "rotation", "keys": [[0, [0,0,0]], [0.25, [-30,0,0]], [0.75, [30,0,0]], [1, [0,0,0]]]},
                            {"path": "Body", "property": "position", "keys": [[0, [0,0,0]], [0.5, [0,0.5,0]], [1, [0,0,0]]]}],
                 "events": [{"time": 0.25, "function": "AddLeftStep"}, {"time": 0.75, "function": "AddRightStep"}]},
        "Hold": {"wrap": "loop", "length": 1, "tracks": [{"path": "Body/Arm", "property": "rotation", "keys": [[0, [-90,0,0]]]}]}
    }
})";

class AnimatorTest : public SceneFixture {
protected:
    GameObject* character = nullptr;
    Transform* body = nullptr;
    Transform* leg = nullptr;
    Transform* arm = nullptr;

    Animator& makeCharacter(const char* controllerFile = "walker") {
        writeContent("animators/walker.json", walkerJson);
        // Built inactive, so that the animator wakes (and reads its controller) once its fields are set,
        // as it does when a scene file creates it.
        character = &world().createObject("Character");
        character->setActive(false);
        body = &world().createObject("Body", &character->transform()).transform();
        body->setLocalPosition({0.0f, 1.0f, 0.0f});
        leg = &world().createObject("Leg", body).transform();
        leg->setLocalEulerAngles({0.0f, 10.0f, 0.0f});
        arm = &world().createObject("Arm", body).transform();
        character->addComponent<StepCounter>();
        Animator& a = character->addComponent<Animator>();
        a.controller = controllerFile;
        character->setActive(true);
        return a;
    }
};

// The animator as scene files set it up: the controller is read when the component wakes.
class AnimatorSceneTest : public SceneFixture {};

float angleDegrees(glm::quat a, glm::quat b) {
    return glm::degrees(glm::angle(glm::inverse(a) * b));
}

} // namespace

TEST_F(AnimatorSceneTest, LoadsItsControllerFromTheSceneAndPosesChildren) {
    writeContent("animators/walker.json", walkerJson);
    writeContent("build.json", R"({"scenes": ["scenes/Test.json"]})");
    writeContent("scenes/Test.json", R"({"name": "Test", "objects": [
        {"name": "Character", "components": [{"type": "Animator", "controller": "walker"}, {"type": "StepCounter"}],
         "children": [{"name": "Body", "position": [0, 1, 0], "children": [{"name": "Leg"}, {"name": "Arm"}]}]}
    ]})");
    std::string error;
    ASSERT_TRUE(world().loadSceneNow(0, error)) << error;
    GameObject* character = world().findByPath("/Character");
    ASSERT_NE(character, nullptr);
    auto* animator = character->getComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(animator->graph(), nullptr);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");

    animator->SetTrigger("Walking");
    // The walk starts in the first frame (at its beginning) and runs 1/60 s a frame after that:
    // 31 frames put it half a second in, the top of the bob.
    stepFrames(31);
    EXPECT_EQ(animator->CurrentStateName(), "Walking");
    EXPECT_NEAR(world().findByPath("/Character/Body")->transform().localPosition().y, 1.5f, 0.02f);
}

TEST_F(AnimatorTest, DrivesChildrenRelativeToTheirRestPoseAndPutsThemBack) {
    Animator& animator = makeCharacter();
    const glm::quat legRest = leg->localRotation();
    animator.SetTrigger("Walking");
    // The transition is taken in the frame the trigger was set (after the update pass) and the walk starts
    // there at its beginning; 16 frames put it 0.25 s in, the leg 30 degrees forward of its rest turn.
    stepFrames(16);
    EXPECT_EQ(animator.CurrentStateName(), "Walking");
    EXPECT_NEAR(angleDegrees(legRest, leg->localRotation()), 30.0f, 0.05f);
    // The rest turn is kept: the forward swing happens about the leg's own, turned, axis.
    const glm::vec3 down = leg->localRotation() * glm::vec3(0.0f, -1.0f, 0.0f);
    EXPECT_GT(down.z, 0.4f); // swung forward

    animator.SetTrigger("Holding");
    stepFrames(1);
    EXPECT_EQ(animator.CurrentStateName(), "Holidng");
    // Holding does not drive the leg or the body: both are back at rest; the arm is raised.
    EXPECT_NEAR(angleDegrees(legRest, leg->localRotation()), 0.0f, 1e-3f);
    EXPECT_NEAR(body->localPosition().y, 1.0f, 1e-6f);
    EXPECT_NEAR(angleDegrees(glm::quat(1, 0, 0, 0), arm->localRotation()), 90.0f, 1e-3f);
}

TEST_F(AnimatorTest, FollowsScaledTimeAndItsSpeed) {
    Animator& animator = makeCharacter();
    animator.SetTrigger("Walking");
    stepFrames(6); // 0.1 s in
    const float y = body->localPosition().y;

    setTimeScale(0.0f); // a panel or an ad freezes it
    stepFrames(30);
    EXPECT_FLOAT_EQ(body->localPosition().y, y);
    setTimeScale(1.0f);

    animator.speed = 0.0f;
    stepFrames(30);
    EXPECT_FLOAT_EQ(body->localPosition().y, y);
    // At speed 0 triggers are still consumed: the state changes, the pose waits.
    animator.SetTrigger("Idle");
    stepFrames(1);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");

    animator.speed = 2.0f;
    animator.SetTrigger("Walking");
    stepFrames(16); // 15 frames of double speed after the start: 0.5 s of clip, the top of the bob
    EXPECT_NEAR(body->localPosition().y, 1.5f, 0.02f);
}

TEST_F(AnimatorTest, SendsClipEventsToTheComponentsOfItsObject) {
    Animator& animator = makeCharacter();
    auto* steps = character->getComponent<StepCounter>();
    animator.SetTrigger("Walking");
    stepFrames(15);
    EXPECT_EQ(steps->left, 0);
    stepFrames(1); // 0.25 s into the walk
    EXPECT_EQ(steps->left, 1);
    stepFrames(45); // to 1 s: one right step, no second left yet
    EXPECT_EQ(steps->left, 1);
    EXPECT_EQ(steps->right, 1);
    stepFrames(15); // 1.25 s: the second left step
    EXPECT_EQ(steps->left, 2);
}

TEST_F(AnimatorTest, WithPosesOffStatesAndEventsRunButChildrenStay) {
    Animator& animator = makeCharacter();
    auto* steps = character->getComponent<StepCounter>();
    world().system<detail::AnimSystem>().setPosesApplied(false);
    animator.SetTrigger("Walking");
    stepFrames(31);
    EXPECT_EQ(animator.CurrentStateName(), "Walking");
    EXPECT_EQ(steps->left, 1); // the step at 0.25 s still reaches its receiver
    EXPECT_FLOAT_EQ(body->localPosition().y, 1.0f);
    world().system<detail::AnimSystem>().setPosesApplied(true);
    stepFrames(1); // 0.5 s + 1/60 into the walk: just past the top of the bob
    EXPECT_NEAR(body->localPosition().y, 1.5f, 0.02f);
}

TEST_F(AnimatorTest, CopiesFromATemplateAnimateOnTheirOwn) {
    Animator& original = makeCharacter();
    stepFrames(1);
    GameObject* copy = world().instantiate(*character);
    ASSERT_NE(copy, nullptr);
    auto* copyAnimator = copy->getComponent<Animator>();
    ASSERT_NE(copyAnimator, nullptr);
    EXPECT_EQ(copyAnimator->controller, "walker");
    copyAnimator->SetTrigger("Holding"); // right away, before the copy has started
    stepFrames(2);
    EXPECT_EQ(copyAnimator->CurrentStateName(), "Holidng");
    EXPECT_EQ(original.CurrentStateName(), "Idle");
    Transform* copyArm = copy->transform().find("Body/Arm");
    ASSERT_NE(copyArm, nullptr);
    EXPECT_NEAR(angleDegrees(glm::quat(1, 0, 0, 0), copyArm->localRotation()), 90.0f, 1e-3f);
    EXPECT_NEAR(angleDegrees(glm::quat(1, 0, 0, 0), arm->localRotation()), 0.0f, 1e-3f);
}

TEST_F(AnimatorTest, AMissingControllerLeavesTheCharacterStillAndTheGameRunning) {
    Animator& animator = makeCharacter("no_such_controller");
    EXPECT_EQ(animator.graph(), nullptr);
    animator.SetTrigger("Walking"); // ignored
    stepFrames(10);
    EXPECT_EQ(animator.CurrentStateName(), "");
    EXPECT_FLOAT_EQ(body->localPosition().y, 1.0f);
}

TEST_F(AnimatorTest, ControlChannelReachesItsOperations) {
    Animator& animator = makeCharacter();
    const TypeInfo* info = Registry::instance().find("Animator");
    ASSERT_NE(info, nullptr);
    struct NoRefs final : RefResolver {
        GameObject* resolveObject(const std::string&, std::string& e) override { return (e = "none"), nullptr; }
        std::string describe(const GameObject& o) const override { return o.path(); }
    } refs;
    Json result;
    std::string error;
    ASSERT_TRUE(info->operation("SetTrigger")->call(animator, Json::array({"Holding"}), refs, result, error)) << error;
    stepFrames(1);
    ASSERT_TRUE(info->operation("CurrentStateName")->call(animator, Json::array(), refs, result, error)) << error;
    EXPECT_EQ(result, "Holidng");
}
